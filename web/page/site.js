// A file of the site as the address of a script (the service worker): where the page requires
// Trusted Types, made so by a policy of that name that gives this address and no other.
function siteScript(file, policy) {
  return globalThis.trustedTypes?.createPolicy(policy, { createScriptURL: () => file })
    .createScriptURL('') ?? file;
}

// The site's manifest once the window is painted: the browser would otherwise fetch it as soon as
// the page is parsed, before that paint.
firstPaint.then(() => {
  document.head.append(Object.assign(document.createElement('link'),
    { rel: 'manifest', href: '@MANIFEST_FILE@' }));
});
