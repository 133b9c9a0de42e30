// The core's C interface (src/web/poezdka_web.h) over the WebAssembly module's memory. The
// page's script begins with this file; the press benchmark loads it by itself.

const Outcome = { sentences: 0, rejected: 1, overflow: 2 };

// Where the page's data element (the core, the font) has its bytes: the file it names (data-src:
// the site's font) or a data URL of its type and its text. For a script element of type
// "font/woff2" with data-src "PoezdkaSans.woff2": "PoezdkaSans.woff2"; of type
// "application/wasm;base64" with the text "AGFzbQE...": "data:application/wasm;base64,AGFzbQE...".
function sourceOf(element) {
  return element.dataset.src ?? `data:${element.type},${element.textContent.trim()}`;
}

class Core {
  // The compiled module (a WebAssembly.Module); it needs no imports.
  constructor(module) {
    const instance = new WebAssembly.Instance(module, {});
    this.exports = instance.exports;
    this.exports._initialize();
    this.encoder = new TextEncoder();
    this.decoder = new TextDecoder();
    this.buffer = null;
    this.overflowMessage = this.zeroTerminated(this.exports.poezdka_overflow_message());
  }

  // The page's core from its element, whose text is the module as base64 (of type
  // "application/wasm;base64"), compiled off the page's thread: decoded at once where the browser
  // has Uint8Array.fromBase64, otherwise fetched as its data URL (see sourceOf) and compiled as
  // it arrives. Rejects without WebAssembly.
  static async load(element) {
    if (Uint8Array.fromBase64) {
      return new Core(await WebAssembly.compile(Uint8Array.fromBase64(element.textContent.trim())));
    }
    const response = fetch(sourceOf(element));
    return new Core(WebAssembly.compileStreaming
      ? await WebAssembly.compileStreaming(response)
      : await WebAssembly.compile(await (await response).arrayBuffer()));
  }

  // Views of the memory, made again only when it has grown (which replaces its buffer).
  memory() {
    if (this.buffer !== this.exports.memory.buffer) {
      this.buffer = this.exports.memory.buffer;
      this.bytes = new Uint8Array(this.buffer);
      this.view = new DataView(this.buffer);
    }
    return this.bytes;
  }

  // Writes the texts as UTF-8 one after another into the module's text area; their sizes.
  put(texts) {
    // Three bytes at most for each UTF-16 unit.
    let room = 0;
    for (const t of texts) room += 3 * t.length;
    let at = this.exports.poezdka_text_area(room);
    if (at === 0) throw new RangeError('the texts do not fit the memory of the page');
    const bytes = this.memory();
    return texts.map((t) => {
      const written = this.encode(t, bytes, at);
      at += written;
      return written;
    });
  }

  encode(text, bytes, at) {
    // Short ASCII texts (most field texts) directly; all others through the encoder.
    if (text.length <= 64) {
      let k = 0;
      for (; k < text.length; k += 1) {
        const c = text.charCodeAt(k);
        if (c >= 0x80) break;
        bytes[at + k] = c;
      }
      if (k === text.length) return k;
    }
    return this.encoder.encodeInto(text, bytes.subarray(at, at + 3 * text.length)).written;
  }

  decode(at, size) {
    return this.decoder.decode(this.memory().subarray(at, at + size));
  }

  decideKeystroke(key, tag, text, separator) {
    const [size] = this.put([text]);
    const at = this.exports.poezdka_decide_keystroke(key, tag, size, separator);
    this.memory();
    return { key: this.view.getUint32(at, true), focus: this.view.getInt32(at + 4, true) };
  }

  // The keystroke decision for a text typed in one go into a field whose text is before +
  // selected + after: the characters the field inserts in place of the selection, and the focus.
  decideTyping(tag, before, selected, after, typed, separator) {
    const [b, s, a, t] = this.put([before, selected, after, typed]);
    const at = this.exports.poezdka_decide_typing(tag, b, s, a, t, separator);
    this.memory();
    const view = this.view;
    return {
      focus: view.getInt32(at, true),
      characters: this.decode(view.getUint32(at + 8, true), view.getUint32(at + 4, true)),
    };
  }

  calculateTrip(distance, price, consumption, returnTrip, separator) {
    const [d, p, c] = this.put([distance, price, consumption]);
    const at = this.exports.poezdka_calculate_trip(d, p, c, returnTrip ? 1 : 0, separator);
    this.memory();
    const view = this.view;
    return {
      outcome: view.getInt32(at, true),
      focus: view.getInt32(at + 4, true),
      cost: this.decode(at + 16, view.getUint32(at + 8, true)),
      fuel: this.decode(at + 16 + 128, view.getUint32(at + 12, true)),
    };
  }

  zeroTerminated(at) {
    const bytes = this.memory();
    let end = at;
    while (bytes[end] !== 0) end += 1;
    return this.decode(at, end - at);
  }
}
