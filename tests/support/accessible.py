"""The program's accessible tree over the AT-SPI bus, read as a screen reader reads it.

Objects come and go while a test looks at them (a notice closes, a window is rebuilt). An
object that vanished between being listed and being read is gone: the walk leaves it and its
children out, and a read of one answers None (or False for a state). Any other error of the bus
is raised. Import this module only once the session's buses are in the environment: pyatspi
connects to them when it is first imported."""

import pyatspi
from gi.repository import GLib

# What the bus answers for an object that no longer exists: Qt's reply for a path it no longer
# serves, the bus's reply for an application that has left it (also while it was asked),
# libatspi's own report of that.
_GONE_MARKERS = ("No such object path", "UnknownObject", "UnknownMethod", "ServiceUnknown",
                 "The application no longer exists", "was not provided by any .service files",
                 "Unknown object", "disconnected from message bus without replying")


def vanished(error):
    """Whether `error`, raised by a read of an accessible object, says that the object is gone."""
    return isinstance(error, GLib.GError) and any(m in str(error) for m in _GONE_MARKERS)


def read(call, gone=None):
    """call() or, when the object it reads has vanished, `gone`."""
    try:
        return call()
    except GLib.GError as error:
        if vanished(error):
            return gone
        raise


def name(node):
    """The node's accessible name as it is now (not from the cache), None when it is gone."""
    def fresh():
        node.clear_cache()
        return node.name

    found = read(fresh)
    # libatspi answers "" for the name of an object that is gone; its role tells the two apart.
    return None if found == "" and role(node) is None else found


def role(node):
    """The node's role (pyatspi.ROLE_...), None when it is gone."""
    return read(node.getRole)


def role_name(node):
    return read(node.getRoleName)


def has(node, state):
    """Whether the node has the state (pyatspi.STATE_...) now; a vanished node has none."""
    def fresh():
        node.clear_cache()
        return node.getState().contains(state)

    return read(fresh, gone=False)


def children(node):
    """The node's children that still exist."""
    count = read(lambda: node.childCount, gone=0)
    found = []
    for i in range(count):
        child = read(lambda i=i: node.getChildAtIndex(i))
        if child is not None:
            found.append(child)
    return found


def walk(root, depth_limit=12):
    """root and everything below it that still exists, depth first."""
    found = []

    def visit(node, depth):
        if depth > depth_limit or role(node) is None:
            return
        found.append(node)
        for child in children(node):
            visit(child, depth + 1)

    visit(root, 0)
    return found


def application(pid):
    """The accessible application of process `pid` on the bus, or None while it is not there."""
    for app in children(pyatspi.Registry.getDesktop(0)):
        if read(app.get_process_id) == pid:
            return app
    return None
