// A file of the site as the address of a script (the module, the service worker): where the page
// requires Trusted Types, made so by a policy of that name that gives this address and no other.
function siteScript(file, policy) {
  return globalThis.trustedTypes?.createPolicy(policy, { createScriptURL: () => file })
    .createScriptURL('') ?? file;
}

// The site's start once the window is painted: its manifest, which the browser would otherwise
// fetch as soon as the page is parsed, before that paint; then the module, which a module element
// in the page would have the browser fetch, compile and run before it.
// The core is fetched beside the module, not after it (a round trip more on a phone's network):
// the module's fetch of it finds it on its way.
firstPaint.then(() => {
  const link = (attributes) => Object.assign(document.createElement('link'), attributes);
  document.head.append(link({ rel: 'manifest', href: '@MANIFEST_FILE@' }), link({
    rel: 'preload', as: 'fetch', crossOrigin: 'anonymous',
    href: document.getElementById('Core').dataset.src,
  }));
  document.body.append(Object.assign(document.createElement('script'),
    { type: 'module', src: siteScript('@SCRIPT_FILE@', 'poezdka-site') }));
});
