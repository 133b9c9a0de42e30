// The site's service worker: at the first visit it puts every file of the site in a cache named
// by their content, then answers from that cache, so that the calculator also opens offline.
// A new version of the site has another name here; the browser finds this file changed on the
// next visit, fills the new cache and drops the old one.

const kCache = 'poezdka-@VERSION@';
const kFiles = @FILES@;

self.addEventListener('install', (e) => {
  e.waitUntil(caches.open(kCache)
    // From the server itself: the browser's HTTP cache may still hold the old version's files.
    .then((cache) => cache.addAll(kFiles.map((file) => new Request(file, { cache: 'reload' }))))
    .then(() => self.skipWaiting()));
});

self.addEventListener('activate', (e) => {
  e.waitUntil(caches.keys()
    .then((names) => Promise.all(names
      .filter((name) => name.startsWith('poezdka-') && name !== kCache)
      .map((name) => caches.delete(name))))
    .then(() => self.clients.claim()));
});

self.addEventListener('fetch', (e) => {
  if (e.request.method !== 'GET') return;
  e.respondWith(caches.open(kCache)
    .then((cache) => cache.match(e.request, { ignoreSearch: true }))
    .then((cached) => cached ?? fetch(e.request)));
});
