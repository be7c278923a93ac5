'use strict';
// Keeps the page's files, all of one build, so that the game starts and
// plays with no network. The build writes in the version (a digest of every
// file) and the list of files: a new build is a new cache, filled whole
// before it serves anything, and the old one goes once the new one rules.
const version = '@ZX_PAGE_VERSION@';
const files = [@ZX_PAGE_FILES@];
const cacheName = `zentharax-${version}`;

self.addEventListener('install', (event) => {
  // Each file checked with the server, never taken unchecked from the
  // browser's HTTP cache, which may hold a file of the last build (a server
  // with validators answers "not modified" for what the page has just
  // fetched); addAll keeps nothing unless every file came.
  event.waitUntil(caches.open(cacheName).then((cache) =>
    cache.addAll(files.map((file) => new Request(file, { cache: 'no-cache' })))));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys().then((names) => Promise.all(names
    .filter((name) => name.startsWith('zentharax-') && name !== cacheName)
    .map((name) => caches.delete(name)))));
});

// The page asks for the new version once it has loaded all of its own.
self.addEventListener('message', (event) => {
  if (event.data === 'take over') self.skipWaiting();
});

// The page's own files from the cache (the page itself whatever its query:
// ?replay=NAME), anything else (replays, the score server) from the network.
self.addEventListener('fetch', (event) => {
  const url = new URL(event.request.url);
  if (event.request.method !== 'GET' || url.origin !== location.origin) return;
  const scope = new URL(self.registration.scope);
  const name = event.request.mode === 'navigate' && url.pathname === scope.pathname ? './'
    : url.pathname.startsWith(scope.pathname) && url.search === '' ? url.pathname.slice(scope.pathname.length) : null;
  if (name === null || !files.includes(name)) return;
  // (one copy of each file a version, whatever headers it varied by)
  event.respondWith(caches.open(cacheName)
    .then((cache) => cache.match(name, { ignoreVary: true }))
    .then((kept) => kept ?? fetch(event.request)));
});
