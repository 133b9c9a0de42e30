// The site's start once the window is painted: its manifest, which the browser would otherwise
// fetch as soon as the page is parsed, before that paint; then the module, which a module element
// in the page would have the browser fetch, compile and run before it.
firstPaint.then(() => {
  document.head.append(Object.assign(document.createElement('link'),
    { rel: 'manifest', href: '@MANIFEST_FILE@' }));
  document.body.append(Object.assign(document.createElement('script'),
    { type: 'module', src: '@SCRIPT_FILE@' }));
});
