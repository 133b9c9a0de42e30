// A field's undo history, kept by the page alike in every browser (Firefox makes each character a
// script inserts a step of its own). Every change of the text is recorded with the selection
// before and after, and merged as a plain field merges typing: characters typed one after
// another (the page's insertions among them) are one step, a Backspace or Delete run with the
// typing right after it is one; a paste, a cut, a drop, a deletion after typing, a moved caret
// or a field left begin a new one:
//   type "45.5" (the page inserts "," for "."), undo  -> "", the caret where it was
//   type "12", Backspace, undo                        -> "12"; undo -> ""; redo -> "12"
// Undo and redo put back the text and the selection and fire an input event of type
// historyUndo or historyRedo, as the browser's own do.
class FieldHistory {
  // The units the steps keep: at most this many, or twice the field's text where that is more;
  // the oldest steps go first.
  static kKept = 1 << 21;
  // The kinds of step that a change of each kind carries on.
  static follows = { typing: ['typing', 'erase', 'delete'], erase: ['erase'], delete: ['delete'] };

  // own() tells whether a change is the page's insertion of what typing decided; insert(text)
  // puts a text in place of the focused field's selection as the page inserts typing.
  constructor(edit, own, insert) {
    Object.assign(this, { edit, insert, steps: [], done: 0, open: false, text: edit.value,
      applying: false, echoes: 0, before: null });
    edit.addEventListener('beforeinput', (e) => {
      if (this.applying) return;
      if (e.inputType.startsWith('history')) {
        e.preventDefault();
        this.go(e.inputType === 'historyRedo');
        return;
      }
      this.echoes = 0;
      this.check();
      this.before = this.selection();
    });
    edit.addEventListener('input', (e) => {
      const history = e.inputType?.startsWith('history');
      if (this.echoes > 0 && !history) {
        // The history's own insertions are heard as its undo or redo (WebKit fires their input
        // events only once the editing command that made them has ended).
        this.echoes -= 1;
        e.stopImmediatePropagation();
      } else if (!history) {
        this.record(e.inputType, own());
      } else if (e.isTrusted) {
        // The browser's own undo, not announced by a beforeinput (execCommand's), is taken back
        // once its command has ended (Firefox runs no editing command inside another one).
        e.stopImmediatePropagation();
        queueMicrotask(() => {
          const now = edit.value;
          const { at, removed, inserted } = FieldHistory.change(this.text, now, now.length);
          if (removed || inserted) this.replace(at, at + inserted.length, removed);
          this.go(e.inputType === 'historyRedo');
        });
      }
    });
    edit.addEventListener('blur', () => {
      this.open = false;
    });
  }

  selection() {
    const { selectionStart, selectionEnd, selectionDirection } = this.edit;
    return [selectionStart, selectionEnd, selectionDirection];
  }

  // A text set by a script forgets the history.
  check() {
    if (this.edit.value === this.text) return;
    Object.assign(this, { steps: [], done: 0, open: false, text: this.edit.value });
  }

  // From the text was to now: at position at, removed gave way to inserted; at is no later than
  // hint (where typing put its characters): change("1", "11", 0) -> {at: 0, removed: "",
  // inserted: "1"}.
  static change(was, now, hint) {
    // The greatest n up to most with same(n), which holds below any n it holds for.
    const greatest = (most, same) => {
      if (same(most)) return most;
      let [low, high] = [0, most - 1];
      while (low < high) {
        const mid = (low + high + 1) >> 1;
        if (same(mid)) low = mid;
        else high = mid - 1;
      }
      return low;
    };
    const at = greatest(Math.min(hint, was.length, now.length),
      (n) => was.slice(0, n) === now.slice(0, n));
    const tail = greatest(Math.min(was.length, now.length) - at,
      (n) => was.slice(was.length - n) === now.slice(now.length - n));
    const removed = was.slice(at, was.length - tail);
    return { at, removed, inserted: now.slice(at, now.length - tail) };
  }

  // A change's kind by its input type: typing, erase (Backspace), delete (Delete), the drag and
  // the drop of a text moved, or its own, which never joins a step.
  static kindOf(type) {
    if (/^insert(Text|CompositionText|FromComposition)$/.test(type)) return 'typing';
    const [, way] = /^delete(?:Content|Word|SoftLine|HardLine)(Back|For)ward$/.exec(type) ?? [];
    if (way) return way === 'Back' ? 'erase' : 'delete';
    return { deleteByDrag: 'drag', insertFromDrop: 'drop' }[type] ?? type;
  }

  record(type, own) {
    const [was, now, before] = [this.text, this.edit.value, this.before];
    this.before = null;
    if (now === was) return;
    this.text = now;
    const change = FieldHistory.change(was, now, before ? before[0] : now.length);
    const kind = FieldHistory.kindOf(type);
    const last = this.open ? this.steps[this.done - 1] : null;
    const after = this.selection();
    const same = (a, b) => a && a[0] === b[0] && a[1] === b[1];
    if (last && (kind === 'drop' ? last.kind === 'drag'
      : (own || same(before, last.after)) && FieldHistory.follows[kind]?.includes(last.kind))) {
      // The step becomes one change over both stretches, from the text before it to now.
      const end = last.at + last.inserted.length;
      const from = Math.min(last.at, change.at);
      const to = Math.max(end, change.at + change.removed.length);
      last.removed = was.slice(from, last.at) + last.removed + was.slice(end, to);
      last.inserted = now.slice(from, to + now.length - was.length);
      Object.assign(last, { at: from, kind, after });
    } else {
      this.steps.length = this.done;
      const { at, removed } = change;
      this.steps.push({ ...change, kind, before: before ?? [at, at + removed.length], after });
      this.done = this.steps.length;
    }
    this.open = true;
    const size = (step) => step.removed.length + step.inserted.length;
    let kept = this.steps.reduce((sum, step) => sum + size(step), 0);
    while (this.steps.length > 1 && kept > Math.max(FieldHistory.kKept, 2 * now.length)) {
      kept -= size(this.steps.shift());
      this.done -= 1;
    }
  }

  // Takes back the last step done, or (redo) does again the last one taken back.
  go(redo) {
    this.check();
    this.open = false;
    const step = this.steps[redo ? this.done : this.done - 1];
    if (!step) return;
    this.done += redo ? 1 : -1;
    const [put, gone] = redo ? [step.inserted, step.removed] : [step.removed, step.inserted];
    this.replace(step.at, step.at + gone.length, put);
    this.edit.setSelectionRange(...(redo ? step.after : step.before));
    const inputType = redo ? 'historyRedo' : 'historyUndo';
    this.edit.dispatchEvent(new InputEvent('input', { bubbles: true, inputType }));
  }

  // Puts text in place of start..end as typing, so that the browser's menu keeps its Undo.
  replace(start, end, text) {
    this.applying = true;
    this.echoes += 1;
    try {
      this.edit.setSelectionRange(start, end);
      this.insert(text);
    } finally {
      this.applying = false;
    }
    this.text = this.edit.value;
  }
}
