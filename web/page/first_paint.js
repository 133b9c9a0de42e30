// Settles once the browser has the page's first frame on its way to the screen: the script's work
// on the page's thread (the window's start, the font, the site's manifest) waits for it, so that
// the window's first frame waits for none of that work. The frame's own work on the page's thread
// (style, layout, paint) follows its animation frame callbacks; a task posted from there runs once
// that is done, while the frame is drawn and shown off the page's thread. That is sooner than the
// paint timing entry, which the browser reports a task or two after the frame is shown (10 ms, CPU
// throttled 4x). The frame is one after the page is parsed: Firefox runs animation frames before
// that, without painting them (its first paint came 13 ms after the first such frame, with this
// script's work in between); where the paint timing entry is there by then, the frame is shown
// already and it settles at once. A hidden page draws no frame until it is shown: there it
// settles at once; the timer is the net should no frame ever come. A plain script in the page,
// so that it runs where the parser reaches it and the module finds it.
const firstPaint = new Promise((resolve) => {
  if (document.visibilityState === 'hidden') {
    resolve();
    return;
  }
  const afterFrame = () => requestAnimationFrame(() => {
    const channel = new MessageChannel();
    channel.port1.onmessage = () => {
      channel.port1.close();
      resolve();
    };
    channel.port2.postMessage(null);
  });
  // Where the page came in slowly, its first frame may be on the screen before it is parsed.
  const afterParsed = () => {
    if (performance.getEntriesByName('first-contentful-paint').length > 0) resolve();
    else afterFrame();
  };
  // The parser runs this script, so the page is still being parsed.
  document.addEventListener('DOMContentLoaded', afterParsed, { once: true });
  setTimeout(resolve, 1000);
});
