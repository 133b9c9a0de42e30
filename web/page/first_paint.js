// Settles once the browser has shown the page's first content: the script's work (on the site,
// even fetching and compiling it; the core, the font) waits for it, so that the window's first
// frame waits for none of that work. A hidden page paints nothing until it is shown, and a browser
// without paint timing reports no paint: there it settles at once; the timer is the net should a
// paint never be reported. A plain script in the page, so that it runs where the parser reaches it
// and the module finds it.
const firstPaint = new Promise((resolve) => {
  if (document.visibilityState === 'hidden'
      || !globalThis.PerformanceObserver?.supportedEntryTypes?.includes('paint')) {
    resolve();
    return;
  }
  new PerformanceObserver((list, observer) => {
    if (list.getEntriesByName('first-contentful-paint').length === 0) return;
    observer.disconnect();
    resolve();
  }).observe({ type: 'paint', buffered: true });
  setTimeout(resolve, 1000);
});
