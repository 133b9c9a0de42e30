#!/usr/bin/python3
"""Reads the calculator's window over the real AT-SPI bus, as a screen reader does.

Starts the binary in a private X session with a session D-Bus and the accessibility bus, then
checks through pyatspi what a screen reader announces: each input field by the text of its
caption label (and the labelled-by relation to that label), the lookups of a field's text by
character, word, sentence and line at every offset answered (at the end of the text too) with
the field taking keys afterwards, the check box and the button by their captions with their
roles and states, no keyboard shortcut on any control, the two result labels by their new texts
after a press, with the name-change events a screen reader is told of and the two sentences
told as description changes of the focused control, and the notice "Ошибка" with its button
when a field is empty.

    PYTHONPATH=tests/support tests/a11y/atspi_screen_reader.py \
        --binary build/release/src/app/poezdka

Exits 77 (skipped) where the machine cannot run an accessibility bus.
"""

import sys

import harness
from checks import Failure, SessionError, expect, wait_until

EDIT_NAMES = ["Расстояние, км", "Цена бензина (руб/литр)",
              "Потребление бензина (литров на 100 км )"]
ROUND_TRIP = "туда и обратно"
BUTTON = "Вычислить"
HEADING = "Расход топлива в литрах составит:"
COST = "Поездка в город  и обратно обойдется в 873,6 руб."
FUEL = "расход топлива составит  19,2 л."
COST_ONE_WAY = "Поездка в город обойдется в 436,8 руб."
FUEL_ONE_WAY = "расход топлива составит  9,6 л."
NOTICE = "Ошибка"
NEEDS = ("Xvfb", "dbus-daemon", "dbus-send", "openbox", "xprop",
         "/usr/share/dbus-1/services/org.a11y.Bus.service",
         "/usr/lib/python3/dist-packages/pyatspi")


class Reader:
    """The program as a screen reader sees it: the accessible tree and the events it is sent.
    Objects that vanish while they are read are gone (see accessible.py), never an error."""

    def __init__(self):
        import accessible
        from gi.repository import GLib

        self.tree = accessible
        self.pyatspi = accessible.pyatspi
        self.context = GLib.MainContext.default()
        self.name_changes = []
        self.description_changes = []
        self.insertions = []
        self.selection_changes = []
        self.caret_moves = []
        self.app = None
        # Before the program starts: Qt asks the registry once, as it starts, which events
        # have listeners, and only then follows new registrations; a listener registered
        # in between would never be sent an event.
        self.pyatspi.Registry.registerEventListener(self._on_name_change,
                                                    "object:property-change:accessible-name")
        self.pyatspi.Registry.registerEventListener(
            lambda event: self.description_changes.append(
                (self.tree.role_name(event.source), event.any_data)),
            "object:property-change:accessible-description")
        self.pyatspi.Registry.registerEventListener(self._on_insertion,
                                                    "object:text-changed:insert")
        self.pyatspi.Registry.registerEventListener(
            lambda event: self.selection_changes.append(self.tree.role_name(event.source)),
            "object:text-selection-changed")
        self.pyatspi.Registry.registerEventListener(
            lambda event: self.caret_moves.append(event.detail1), "object:text-caret-moved")

    def attach(self, pid):
        """Finds the program `pid` on the bus."""
        self.app = self.wait(lambda: self.tree.application(pid),
                             "the program on the accessibility bus", 30)

    def _on_name_change(self, event):
        # Qt sends the changed object along; its name is read as a screen reader does, at once.
        self.name_changes.append((self.tree.role_name(event.source),
                                  self.tree.name(event.source)))

    def _on_insertion(self, event):
        self.insertions.append((event.detail1, event.any_data))

    def pump(self):
        while self.context.iteration(False):
            pass

    def wait(self, probe, what, timeout=10):
        def pumped():
            self.pump()
            return probe()

        return wait_until(what, pumped, timeout, interval=0.1)

    def nodes(self, root=None, depth_limit=12):
        """root (the application by default) and everything below it, depth first."""
        return self.tree.walk(self.app if root is None else root, depth_limit)

    def by_role(self, role, nodes=None):
        return [n for n in (nodes if nodes is not None else self.nodes())
                if self.tree.role(n) == role]

    def name(self, node):
        return self.tree.name(node)

    def has(self, node, state):
        return self.tree.has(node, state)

    def shortcuts(self, node):
        """The key bindings a screen reader would read out for the node's actions."""
        def bindings():
            try:
                action = node.queryAction()
            except NotImplementedError:
                return []
            return [action.getKeyBinding(i) for i in range(action.nActions)
                    if action.getKeyBinding(i)]

        return self.tree.read(bindings, gone=[])

    def press(self, node, wanted=("press", "click")):
        def do():
            action = node.queryAction()
            names = [action.getName(i) for i in range(action.nActions)]
            index = next((i for i, n in enumerate(names) if n.lower() in wanted), None)
            if index is None:
                raise Failure(f"{self.name(node)!r} has no {'/'.join(wanted)} action, only "
                              f"{names}")
            action.doAction(index)
            return True

        if not self.tree.read(do, gone=False):
            raise Failure(f"the control to press ({'/'.join(wanted)}) left the accessible tree")

    def set_text(self, edit, text):
        if not self.tree.read(lambda: edit.queryEditableText().setTextContents(text) or True,
                              gone=False):
            raise Failure(f"the field to receive {text!r} left the accessible tree")


def read_window(reader):
    pyatspi = reader.pyatspi
    controls = reader.wait(
        lambda: (lambda ns: ns if len(reader.by_role(pyatspi.ROLE_TEXT, ns)) == 3 and
                 len(reader.by_role(pyatspi.ROLE_PUSH_BUTTON, ns)) == 1 else None)(
                     reader.nodes()),
        "the window's controls on the accessibility bus", 30)
    edits = reader.by_role(pyatspi.ROLE_TEXT, controls)
    labels = reader.by_role(pyatspi.ROLE_LABEL, controls)

    windows = reader.tree.children(reader.app)
    expect("top-level windows read by their titles", ["Поездка в город"],
           [reader.name(w) for w in windows])
    expect("the window's role", ["frame"], [reader.tree.role_name(w) for w in windows])

    # Edit1 has the focus at start; the fields in tab order are Edit1, Edit2, Edit3.
    reader.wait(lambda: any(reader.has(e, pyatspi.STATE_FOCUSED) for e in edits),
                "a field to have the focus")
    focused = [reader.name(e) for e in edits if reader.has(e, pyatspi.STATE_FOCUSED)]
    expect("name of the field focused at start (Edit1)", [EDIT_NAMES[0]], focused)
    by_name = {}
    for edit in edits:
        by_name.setdefault(reader.name(edit), []).append(edit)
    expect("names of the three fields", sorted(EDIT_NAMES), sorted(by_name))
    for name in EDIT_NAMES:
        edit = by_name[name][0]
        targets = reader.tree.read(lambda e=edit: [
            t for r in e.getRelationSet() if r.getRelationType() == pyatspi.RELATION_LABELLED_BY
            for t in (r.getTarget(i) for i in range(r.getNTargets()))], gone=[])
        expect(f"label read for the field {name!r}", [name],
               [reader.name(t) for t in targets])
        expect(f"field {name!r} is editable", True, reader.has(edit, pyatspi.STATE_EDITABLE))

    boxes = reader.by_role(pyatspi.ROLE_CHECK_BOX, controls)
    expect("check box name", [ROUND_TRIP], [reader.name(b) for b in boxes])
    expect("check box ticked at start", True, reader.has(boxes[0], pyatspi.STATE_CHECKED))
    buttons = reader.by_role(pyatspi.ROLE_PUSH_BUTTON, controls)
    expect("button name", [BUTTON], [reader.name(b) for b in buttons])
    expect("keyboard shortcuts announced on any control", [],
           [(reader.name(n), s) for n in edits + boxes + buttons for s in reader.shortcuts(n)])

    names = [reader.name(label) for label in labels]
    for caption in EDIT_NAMES + [HEADING]:
        expect(f"labels named {caption!r}", 1, names.count(caption))
    empty = [label for label in labels if reader.name(label) == ""]
    expect("labels without text at start (Label4)", 1, len(empty))
    heading = next(label for label in labels if reader.name(label) == HEADING)
    return by_name, buttons[0], boxes[0], empty[0], heading


# What a screen reader is told at the end of a field's text: the last word or sentence, no
# character. One lookup that never answers leaves the program unable to take any input.
BOUNDARY_ROWS = [
    ("120", 3, "WORD_START", ("120", 0, 3)),
    ("120", 3, "WORD_END", ("120", 0, 3)),
    ("120", 3, "CHAR", ("", 3, 3)),
    ("abc def. Ghi", 12, "WORD_START", ("Ghi", 9, 12)),
    ("abc def. Ghi", 12, "WORD_END", ("Ghi", 9, 12)),
    ("abc def. Ghi", 12, "SENTENCE_START", ("Ghi", 9, 12)),
    ("abc def. Ghi", 12, "SENTENCE_END", ("Ghi", 9, 12)),
    ("abc def. Ghi", 12, "LINE_START", ("abc def. Ghi", 0, 12)),
    ("abc def. Ghi", 5, "WORD_START", ("def", 4, 7)),
]
BOUNDARIES = ("CHAR", "WORD_START", "WORD_END", "SENTENCE_START", "SENTENCE_END", "LINE_START",
              "LINE_END")


def lookup_road(reader, session, edits):
    """The text of the focused field looked up as a screen reader does, by every boundary at
    every offset, then a key typed into it."""
    pyatspi = reader.pyatspi
    edit = edits[EDIT_NAMES[0]][0]

    def at(offset, boundary):
        kind = getattr(pyatspi, "TEXT_BOUNDARY_" + boundary)
        text, start, end = reader.tree.read(
            lambda: edit.queryText().getTextAtOffset(offset, kind), gone=(None, -1, -1))
        return text, start, end

    for text in ("120", "abc def. Ghi"):
        reader.set_text(edit, text)
        reader.wait(lambda t=text: reader.tree.read(lambda: edit.queryText().getText(0, -1)) == t,
                    f"the field to hold {text!r}")
        for offset in range(-1, len(text) + 2):
            for boundary in BOUNDARIES:
                at(offset, boundary)
    for text, offset, boundary, wanted in BOUNDARY_ROWS:
        reader.set_text(edit, text)
        expect(f"GetTextAtOffset({offset}, {boundary}) on {text!r}", wanted, at(offset, boundary))
    # A long text put in is announced by its beginning, not sent whole.
    long_text = "".join(str(i % 10) for i in range(100_000))
    reader.pump()
    reader.insertions.clear()
    reader.set_text(edit, long_text)
    announced = reader.wait(lambda: reader.insertions, "the insertion of a long text announced")
    expect("the insertion of 100000 characters as announced (position, length, beginning)",
           (0, 2048, long_text[:20]),
           (announced[0][0], len(announced[0][1]), announced[0][1][:20]))
    reader.set_text(edit, "abc def. Ghi")
    session.run(["xdotool", "type", "--delay", "40", "5"])
    reader.wait(lambda: reader.tree.read(lambda: edit.queryText().getText(0, -1)) ==
                "abc def. Ghi5", "the key typed after the lookups in Edit1")
    print("ok: every lookup answered, the field took a key afterwards")

    # A selection that goes away under a caret move or a typed character is announced as a
    # selection change, besides the caret's move.
    def announced(what, command, caret):
        reader.pump()
        reader.selection_changes.clear()
        reader.caret_moves.clear()
        session.run(["xdotool", *command])
        try:
            reader.wait(lambda: "text" in reader.selection_changes and
                        (caret is None or caret in reader.caret_moves),
                        f"{what}: the selection change and the caret's move to {caret}")
        except SessionError as error:
            raise Failure(f"{error}; selection changes from {reader.selection_changes}, caret "
                          f"moves to {reader.caret_moves}") from None
        moved = "" if caret is None else f" and the caret's move to {caret}"
        print(f"ok: {what}: a selection change{moved} announced")

    announced("Ctrl+A, the caret already at the end", ["key", "ctrl+a"], None)
    announced("End with all selected, the caret at the end", ["key", "End"], None)
    announced("Shift+Home", ["key", "shift+Home"], 0)
    announced("Right with a selection", ["key", "Right"], 13)
    announced("Shift+Home again", ["key", "shift+Home"], 0)
    announced("a character typed over the selection", ["type", "7"], 1)


def notice_road(reader, edits, button):
    """A field without a number: the notice is read out and closed as a screen reader user would."""
    pyatspi = reader.pyatspi
    # A distance and a consumption but no price: the focus goes to the price field afterwards.
    edit2 = edits[EDIT_NAMES[1]][0]
    reader.set_text(edits[EDIT_NAMES[0]][0], "12")
    reader.set_text(edits[EDIT_NAMES[2]][0], "8")
    reader.press(button)

    def notice():
        for node in reader.nodes():
            if reader.tree.role(node) in (pyatspi.ROLE_ALERT, pyatspi.ROLE_DIALOG) and \
                    reader.has(node, pyatspi.STATE_SHOWING):
                return node
        return None

    dialog = reader.wait(notice, "the notice on the accessibility bus")
    print(f"   (the notice's role: {reader.tree.role_name(dialog)}, name {reader.name(dialog)!r})")
    inner = reader.nodes(dialog, depth_limit=6)
    texts = [reader.name(n) for n in inner if reader.tree.role(n) == pyatspi.ROLE_LABEL]
    expect("text of the notice", True, NOTICE in texts)
    ok = [n for n in inner if reader.tree.role(n) == pyatspi.ROLE_PUSH_BUTTON]
    expect("button of the notice", ["OK"], [reader.name(n) for n in ok])
    reader.press(ok[0])
    reader.wait(lambda: notice() is None, "the notice to close")
    reader.wait(lambda: reader.has(edit2, pyatspi.STATE_FOCUSED),
                "the focus in Edit2 after the notice")
    print("ok: the notice was read and closed, the focus is in Edit2")


def result_road(reader, edits, button, check_box, label4, label5):
    """Two presses, there and back and then one way: after each the labels are read anew."""
    for name, text in zip(EDIT_NAMES, ["120", "45,5", "8"]):
        reader.set_text(edits[name][0], text)
    for cost, fuel, what in ((COST, FUEL, "there and back"),
                             (COST_ONE_WAY, FUEL_ONE_WAY, "one way")):
        if what == "one way":
            reader.press(check_box, ("toggle", "press", "click"))
            reader.wait(lambda: not reader.has(check_box, reader.pyatspi.STATE_CHECKED),
                        "the check box to be cleared")
        reader.pump()
        reader.name_changes.clear()
        reader.description_changes.clear()
        reader.press(button)
        reader.wait(lambda: reader.name(label5) == fuel, f"Label5 to read {fuel!r}")
        expect(f"Label4 after the press ({what})", cost, reader.name(label4))
        expect(f"Label5 after the press ({what})", fuel, reader.name(label5))
        try:
            reader.wait(lambda: {("label", cost), ("label", fuel)} <= set(reader.name_changes),
                        "the name-change events of Label4 and Label5")
        except SessionError as error:
            raise Failure(f"{error}; the events seen: {reader.name_changes}") from None
        print(f"ok: name-change events announced: {reader.name_changes}")
        # The sentences told as descriptions of the focused control (Edit2 since the notice),
        # which a screen reader speaks, then its own empty description again.
        wanted = [("text", cost), ("text", fuel), ("text", "")]
        try:
            reader.wait(lambda: len(reader.description_changes) >= len(wanted),
                        "the description-change events of the focused control")
        except SessionError as error:
            raise Failure(f"{error}; the events seen: {reader.description_changes}") from None
        expect(f"description changes after the press ({what})", wanted,
               reader.description_changes)


def main():
    args = harness.arguments(__doc__, timeout=120).parse_args()

    def body(session):
        reader = Reader()
        with session.program([args.binary]) as program:
            reader.attach(program.pid)
            edits, button, check_box, label4, label5 = read_window(reader)
            lookup_road(reader, session, edits)
            notice_road(reader, edits, button)
            result_road(reader, edits, button, check_box, label4, label5)

    return harness.run(body, timeout=args.timeout, skip_without=NEEDS)


if __name__ == "__main__":
    sys.exit(main())
