// Keeps this build's files, so that the page plays offline after one visit: each build
// has its own cache, and a new build's worker drops the others once it takes over.
const kVersion = '@VERSION@';
const kFiles = ['@FILES@'];
const kCache = `vorl-intro-${kVersion}`;

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(kCache).then((cache) => cache.addAll(kFiles)).then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(
    caches.keys()
      .then((names) => Promise.all(names.filter((name) => name.startsWith('vorl-intro-') && name !== kCache)
        .map((name) => caches.delete(name))))
      .then(() => self.clients.claim()),
  );
});

// Our files from the cache, whatever the address's parameters (?t=13&paused is the same
// page); everything else, and what the cache lacks, from the network.
self.addEventListener('fetch', (event) => {
  const { request } = event;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  const ignoreSearch = request.mode === 'navigate';
  event.respondWith(
    caches.open(kCache)
      .then((cache) => cache.match(request, { ignoreSearch }))
      .then((kept) => kept || fetch(request)),
  );
});
