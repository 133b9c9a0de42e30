// The window of the calculator in a browser. Everything the calculator decides (the keystroke
// decision, the conversions, the trip and its sentences) comes from the core compiled to
// WebAssembly; this module is the window library's part: focus, keys, the notice, the error
// report and the decimal separator of the browser's locale.

const byId = (id) => document.getElementById(id);

// The page's font, given by its element (none where the page was built without it). The window
// paints first in Liberation Sans or the next font of the list, of the same metrics, so that its
// first frame waits for nothing the font brings; the style names the font once it is in (the
// class font-in), and nothing moves then. Settles when it is in or failed.
function loadFont(element) {
  if (!element) return Promise.resolve();
  const face = new FontFace('Poezdka Sans', `url(${sourceOf(element)})`);
  document.fonts.add(face);
  return face.load().then(() => document.documentElement.classList.add('font-in'), () => {});
}


// The decimal separator: the browser locale's when it is one character, "." otherwise.
let separator = null;
function readSeparator() {
  let decimal = '.';
  try {
    const part = new Intl.NumberFormat(navigator.language)
      .formatToParts(1.5)
      .find((p) => p.type === 'decimal');
    if (part && [...part.value].length === 1) decimal = part.value;
  } catch {
    // An unknown locale tag: the full stop.
  }
  separator = decimal.codePointAt(0);
}
window.addEventListener('languagechange', readSeparator);
// The first reading of a number format takes the browser about 1 ms, CPU throttled 4x: it is done
// when the browser is idle, at the latest once the window is painted, before it is usable.
globalThis.requestIdleCallback?.(() => {
  if (separator === null) readSeparator();
});

// The window is painted (inert) before the core is fetched and compiled: started before the first
// frame, they put the first paint at 4x CPU at 1.21-1.25 times the plain page's, against 1.10-1.16
// once they waited for the frame. The compiling is done off the page's thread: meanwhile the
// separator is read and the window's handlers and layout are set up (the form is inert, so none
// of its handlers runs before the core is there). It is usable once the core is there; the font
// comes in only after that: on a slow network it would share the line with what the window
// needs. Without WebAssembly, missing or blocked, one sentence stands in the window's place and
// the rest of this script never runs.
await firstPaint;
const loading = Core.load(byId('Core')).catch(() => null);
if (separator === null) readSeparator();
let core = null;

const edits = [byId('Edit1'), byId('Edit2'), byId('Edit3')];
const checkBox = byId('CheckBox1');
const button = byId('Button1');
const label4 = byId('Label4');
const label5 = byId('Label5');
const notice = byId('Notice');
const errorReport = byId('ErrorReport');
const tabOrder = [...edits, checkBox, button];
// A touch-first screen (a phone, a tablet): the page's touch layout.
const coarsePointer = matchMedia('(pointer: coarse)');
// The controls as the core names them (PoezdkaControl).
const controls = [null, ...edits, button];

// Entering a field selects its whole text, unless the left mouse button put the caret there
// or the field had the focus when the page was left and gets it back now.
let leftPress = null;
let returning = null;
for (const edit of edits) {
  edit.addEventListener('mousedown', (e) => {
    leftPress = e.button === 0 ? edit : null;
  });
  edit.addEventListener('focus', () => {
    const keep = leftPress === edit || returning === edit;
    leftPress = null;
    returning = null;
    if (!keep) edit.select();
  });
  edit.addEventListener('blur', () => {
    if (!document.hasFocus()) returning = edit;
  });
}
document.addEventListener('mouseup', () => {
  leftPress = null;
});

// The focus operation; the page then scrolls the control into view by the window's rule.
function focusControl(code) {
  const control = controls[code];
  if (control) control.focus({ preventScroll: true });
}

// A control left of (above) the visible area is scrolled so that its left (top) edge meets the
// left (top) border; otherwise one beyond it so that its right (bottom) edge meets the right
// (bottom) border, or its left (top) edge the left (top) border when it is wider (higher) than
// the visible area.
function scrollIntoView(control) {
  const r = control.getBoundingClientRect();
  const view = visibleArea();
  const along = (start, end, size) => {
    if (start < 0) return start;
    if (end > size) return end - start > size ? start : end - size;
    return 0;
  };
  const dx = along(r.left - view.left, r.right - view.left, view.width);
  const dy = along(r.top - view.top, r.bottom - view.top, view.height);
  if (dx !== 0 || dy !== 0) window.scrollBy(dx, dy);
}
// The visible area in the viewport's coordinates: the page's client area, or the part of it still
// seen where less is (the on-screen keyboard over the page, a zoom by pinching).
function visibleArea() {
  const { clientWidth: width, clientHeight: height } = document.scrollingElement;
  const seen = window.visualViewport;
  if (!seen || (seen.width >= width - 1 && seen.height >= height - 1)) {
    return { left: 0, top: 0, width, height };
  }
  return { left: seen.offsetLeft, top: seen.offsetTop, width: seen.width, height: seen.height };
}
// The check box is scrolled into view as the control it is, the box with its caption.
const checkBoxFrame = byId('CheckBox1Frame');
const shownControl = (element) => {
  if (!tabOrder.includes(element)) return null;
  return element === checkBox ? checkBoxFrame : element;
};
document.addEventListener('focusin', (e) => {
  const control = shownControl(e.target);
  if (control) scrollIntoView(control);
});
// On a touch screen the on-screen keyboard comes up after a field got the focus and takes part of
// the screen (or the screen turns): the focused control is brought back into what is still seen.
window.visualViewport?.addEventListener('resize', () => {
  const control = coarsePointer.matches && shownControl(document.activeElement);
  if (control) scrollIntoView(control);
});

// One character through the keystroke decision, then into the field as typed.
function typeCharacter(edit, character) {
  const decided = core.decideKeystroke(character, Number(edit.dataset.tag), edit.value, separator);
  focusControl(decided.focus);
  if (decided.key === 0) return false;
  if (decided.key !== character) {
    // A single-line field takes no control characters.
    if (decided.key >= 0x20 && decided.key !== 0x7f) {
      insertText(String.fromCodePoint(decided.key));
    }
    return false;
  }
  return true;
}

// Inserts the text into the focused field in place of its selection, as typing does; the
// field's history takes it as typed.
let inserting = false;
function insertText(text) {
  inserting = true;
  try {
    document.execCommand('insertText', false, text);
  } finally {
    inserting = false;
  }
  revealCaret(document.activeElement);
}

// The browser leaves a field's sideways scrolling as it was after an insertion made by the
// page; the caret is brought into view as typing brings it, by the width of the text before it.
const measure = document.createElement('canvas').getContext('2d');
function revealCaret(edit) {
  if (!edits.includes(edit)) return;
  const style = getComputedStyle(edit);
  measure.font = style.font;
  const caret = measure.measureText(edit.value.slice(0, edit.selectionEnd)).width;
  const room = edit.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight);
  if (caret > edit.scrollLeft + room) {
    edit.scrollLeft = Math.ceil(caret - room);
  } else if (caret < edit.scrollLeft) {
    edit.scrollLeft = Math.floor(caret);
  }
}

// A text typed in one go (a key's character, an input method's commit) through the keystroke
// decision once: what the field inserts in place of the selection start..end of its text.
function decideTyping(edit, text, value, start, end) {
  const decide = (typed) => core.decideTyping(Number(edit.dataset.tag), value.slice(0, start),
    value.slice(start, end), value.slice(end), typed, separator);
  // A single-line field takes no control characters: the others are decided as if those had
  // never been typed, as a field that drops them key by key sees them; the focus is still theirs.
  const printable = text.replace(/[\u0000-\u001f\u007f]/g, '');
  const decided = decide(printable);
  const focus = printable === text ? decided.focus : decide(text).focus;
  return { focus, characters: decided.characters };
}

// The characters that keys give without text input: Enter, Backspace, Escape, Ctrl+letter.
function controlCharacter(e) {
  if (e.key === 'Enter') return 13;
  if (e.key === 'Backspace') return 8;
  if (e.key === 'Escape') return 27;
  if (e.ctrlKey && !e.altKey && e.key.length === 1) {
    const code = e.key.toUpperCase().charCodeAt(0);
    if (code >= 64 && code <= 95) return code - 64;
  }
  return null;
}

// Up and Down move the caret sideways, as Left and Right do.
function moveCaret(edit, step, extend) {
  const { selectionStart: start, selectionEnd: end, selectionDirection: direction } = edit;
  const caret = direction === 'backward' ? start : end;
  const anchor = direction === 'backward' ? end : start;
  if (!extend && start !== end) {
    const at = step < 0 ? start : end;
    edit.setSelectionRange(at, at);
    return;
  }
  const moved = Math.min(Math.max(caret + step, 0), edit.value.length);
  if (!extend) {
    edit.setSelectionRange(moved, moved);
  } else if (moved < anchor) {
    edit.setSelectionRange(moved, anchor, 'backward');
  } else {
    edit.setSelectionRange(anchor, moved, 'forward');
  }
}

for (const edit of edits) {
  const fieldHistory = new FieldHistory(edit, () => inserting, insertText);
  edit.addEventListener('keydown', (e) => {
    if (e.key === 'ArrowUp' || e.key === 'ArrowDown') {
      e.preventDefault();
      moveCaret(edit, e.key === 'ArrowUp' ? -1 : 1, e.shiftKey);
      return;
    }
    const character = controlCharacter(e);
    if (character === null || e.isComposing) return;
    // Enter never goes on: its key press must not reach the control that now has the focus.
    // Ctrl+Z undoes, Ctrl+Y and Ctrl+Shift+Z redo through the page's history alone.
    const goesOn = typeCharacter(edit, character);
    if (!goesOn || character === 13 || character === 25 || character === 26) e.preventDefault();
    if (goesOn && (character === 25 || character === 26)) {
      fieldHistory.go(character === 25 || e.shiftKey);
    }
  });
  edit.addEventListener('beforeinput', (e) => {
    // Pasted, dropped and deleted text produces no character.
    if (inserting || e.inputType !== 'insertText' || e.data === null) return;
    const decided = decideTyping(edit, e.data, edit.value, edit.selectionStart, edit.selectionEnd);
    // What the decision leaves as it was the browser inserts itself.
    if (decided.characters === e.data && !decided.focus) return;
    e.preventDefault();
    // The characters are still the field's in which they were typed, whatever gets the focus.
    if (decided.characters) insertText(decided.characters);
    focusControl(decided.focus);
  });
  // An input method's commit is inserted by the browser; the decision then sees it as typed into
  // the field as it was when the composition began, and what it changes is put right.
  let composing = null;
  edit.addEventListener('compositionstart', () => {
    composing = { value: edit.value, start: edit.selectionStart, end: edit.selectionEnd };
  });
  edit.addEventListener('compositionend', (e) => {
    const was = composing;
    composing = null;
    const text = e.data;
    if (!was || !text) return;
    const start = was.start;
    const end = start + text.length;
    if (edit.value.slice(start, end) !== text) return;
    const decided = decideTyping(edit, text, was.value, was.start, was.end);
    if (decided.characters === text && !decided.focus) return;
    edit.setSelectionRange(start, end);
    if (decided.characters) {
      insertText(decided.characters);
    } else {
      // Nothing went in: the selection the composition replaced comes back.
      const selected = was.value.slice(was.start, was.end);
      if (selected) {
        insertText(selected);
        edit.setSelectionRange(start, start + selected.length);
      } else {
        insertText('');
      }
    }
    focusControl(decided.focus);
  });
}

// Tab and Shift+Tab walk the tab order with wrapping; Left/Up and Right/Down on the check box
// and the button do the same.
function step(from, by) {
  const at = tabOrder.indexOf(from);
  const next = at < 0 ? (by > 0 ? 0 : tabOrder.length - 1)
    : (at + by + tabOrder.length) % tabOrder.length;
  tabOrder[next].focus({ preventScroll: true });
}
document.addEventListener('keydown', (e) => {
  // Without the core there is no window to move in (the sentence stands in its place).
  if (!core) return;
  if (notice.open || errorReport.open) {
    if (e.key === 'Tab') e.preventDefault();
    return;
  }
  if (e.key === 'Tab' && !e.ctrlKey && !e.altKey && !e.metaKey) {
    e.preventDefault();
    step(document.activeElement, e.shiftKey ? -1 : 1);
    return;
  }
  const active = document.activeElement;
  if (active === checkBox || active === button) {
    const by = { ArrowLeft: -1, ArrowUp: -1, ArrowRight: 1, ArrowDown: 1 }[e.key];
    if (by) {
      e.preventDefault();
      step(active, by);
    }
  }
}, true);

// A modal message; after() runs as it closes (OK, Enter or Escape), before any other event,
// so that the focus goes straight where the caller puts it.
function showModal(dialog, after) {
  let pending = true;
  const finish = (e) => {
    e?.preventDefault();
    if (!pending) return;
    pending = false;
    if (dialog.open) dialog.close();
    after();
  };
  dialog.querySelector('form').onsubmit = finish;
  dialog.oncancel = finish;
  // Should the browser close it by itself (an Escape it does not let the page cancel). The
  // close event of an earlier closing can arrive after the next showing: that one stays open.
  dialog.onclose = () => {
    if (!dialog.open) finish();
  };
  dialog.showModal();
  dialog.querySelector('.ok').focus();
}

// A press on the message's text or frame leaves the focus on OK, as in a message box.
for (const dialog of [notice, errorReport]) {
  dialog.addEventListener('mousedown', (e) => {
    if (!e.target.closest('.ok')) e.preventDefault();
  });
}

// The application's default error report: the message with a full stop added when it ends in
// a character above the full stop.
function reportError(message) {
  const back = document.activeElement;
  const last = message.charCodeAt(message.length - 1);
  byId('ErrorReportText').textContent = message + (message && last > 46 ? '.' : '');
  showModal(errorReport, () => {
    returning = back;
    back?.focus({ preventScroll: true });
    returning = null;
  });
}

// The result is announced once per press, the cost and then the fuel in one polite message:
// two live regions written in one go are read in whichever order the browser reports them, and
// the labels are no live regions, so that Label5's caption is not read as the page loads. The
// same result again must be heard again: a browser reports no change for a text written over
// the same text, and a screen reader drops a message the same as its last one. So two regions
// take turns, the other one emptied, and the second ends in a no-break space, not spoken.
const said = [byId('Said1'), byId('Said2')];
let saying = 0;
function announce(text) {
  said[saying].textContent = '';
  saying = 1 - saying;
  said[saying].textContent = saying === 1 ? `${text}\u00a0` : text;
}

function button1Click() {
  const result = core.calculateTrip(edits[0].value, edits[1].value, edits[2].value,
    checkBox.checked, separator);
  if (result.outcome === Outcome.sentences) {
    label4.textContent = result.cost;
    label5.textContent = result.fuel;
    announce(`${result.cost} ${result.fuel}`);
  } else if (result.outcome === Outcome.rejected) {
    showModal(notice, () => focusControl(result.focus));
  } else {
    reportError(core.overflowMessage);
  }
}

// Enter presses the button on the key going down, and on each repeat, with no Shift, Ctrl or
// Alt; Space presses it on release and the mouse by a click (both the click event).
button.addEventListener('keydown', (e) => {
  if (e.key !== 'Enter') return;
  e.preventDefault();
  if (!e.shiftKey && !e.ctrlKey && !e.altKey && !e.metaKey) button1Click();
});
button.addEventListener('click', () => {
  button1Click();
});

// A font other than the designed one rescales the layout by N/13, as the window does with a font
// of other metrics: N is the height of "0", 13 at the designed 11 px. The browser makes the font
// larger for a larger default font size or a minimum font size; N follows the size in effect,
// rounded up so that every caption keeps at least the room it was designed with. The size in
// effect is the one the text is drawn in: Firefox draws a minimum font size without reporting
// it (getComputedStyle keeps the page's 11 px), so the drawn width of a line of digits (FontProbe,
// laid out with the window), against its width at the reported size (a canvas, which no minimum
// touches), tells it. Each control's designed position and size (from the style sheet) become
// round(left * N / 13) and so on, its width and height taken from its scaled right and bottom
// edges; the fields are N + 8 high and the labels that size themselves keep doing so. The touch
// layout flows by itself.
const form = byId('Form1');
const probe = byId('FontProbe');
function drawnFontSize() {
  const style = getComputedStyle(probe);
  const size = parseFloat(style.fontSize);
  measure.font = `${style.fontStyle} ${style.fontWeight} ${style.fontSize} ${style.fontFamily}`;
  const drawn = probe.getBoundingClientRect().width / measure.measureText(probe.textContent).width;
  // To a sixteenth of a pixel: the sizes browsers set are whole or quarter pixels.
  return Math.round(16 * size * drawn) / 16;
}
const okButtons = [...document.querySelectorAll('.message .ok')];
function layOut() {
  const scaled = [...form.querySelectorAll('.label, .edit, .check, #Button1'), checkBox];
  for (const control of [form, ...scaled, ...okButtons]) control.removeAttribute('style');
  if (coarsePointer.matches) return;
  const n = Math.ceil((13 * drawnFontSize()) / 11 - 1e-9);
  if (n === 13) return;
  const scale = (start, size) => {
    const from = Math.round((start * n) / 13);
    return [from, Math.round(((start + size) * n) / 13) - from];
  };
  const px = (value) => `${value}px`;
  const designed = scaled.map((c) => [c, c.offsetLeft, c.offsetTop, c.offsetWidth, c.offsetHeight]);
  for (const [control, left, top, width, height] of designed) {
    const [x, w] = scale(left, width);
    const [y, h] = scale(top, height);
    if (control === checkBox) {
      Object.assign(control.style, { width: px(w), height: px(h),
        marginRight: px(Math.round((4 * n) / 13)) });
      continue;
    }
    Object.assign(control.style, { left: px(x), top: px(y) });
    if (control.classList.contains('label')) control.style.lineHeight = px(n);
    if (control.classList.contains('auto')) continue;
    Object.assign(control.style, { width: px(w),
      height: px(control.classList.contains('edit') ? n + 8 : h) });
  }
  // The messages' OK as large as Button1: its caption inside the focus frame.
  const { width: buttonWidth, height: buttonHeight } = byId('Button1').style;
  for (const ok of okButtons) Object.assign(ok.style, { width: buttonWidth, height: buttonHeight });
  const [, formWidth] = scale(0, form.offsetWidth);
  const [, formHeight] = scale(0, form.offsetHeight);
  Object.assign(form.style, { width: px(formWidth), height: px(formHeight) });
}
layOut();
coarsePointer.addEventListener('change', layOut);

core = await loading;
if (!core) {
  byId('Form1').hidden = true;
  byId('NoCore').hidden = false;
  await new Promise(() => {});
}
byId('Form1').inert = false;
edits[0].focus({ preventScroll: true });
// The rest in a task of its own, so that a key already waiting is decided before it: the font
// (its face from a data URL in the one-file page took 2 ms, CPU throttled 4x) and, on the site
// (the page with a manifest, which the site's start gives it with siteScript), its service worker,
// which keeps it for offline use; without one (a private window, a browser that has none) it
// still works, online.
await new Promise((resolve) => {
  setTimeout(resolve);
});
const font = loadFont(byId('Font'));
if (document.querySelector('link[rel="manifest"]') && navigator.serviceWorker) {
  navigator.serviceWorker.register(siteScript('sw.js', 'poezdka-worker')).catch(() => {});
}

// Ready (for whoever drives the page) once the font is in as well: nothing changes after that.
await font;
document.documentElement.dataset.ready = 'true';
