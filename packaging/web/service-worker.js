// Keeps the site's own files for use offline: each is fetched from the
// server while it answers (so a new build is seen at once) and from the
// cache when it does not. Nothing from elsewhere is fetched or kept.
'use strict';

const CacheName = 'zobrix-site';
const SiteFiles = ['./', 'index.html', 'style.css', 'page.js', 'zobrix.js', 'zobrix.wasm',
                   'DejaVuSansMono.ttf', 'FONT-LICENCE.txt'];

self.addEventListener('install', function (event) {
  event.waitUntil(caches.open(CacheName).then(function (cache) { return cache.addAll(SiteFiles); }));
  self.skipWaiting();
});

self.addEventListener('activate', function (event) {
  event.waitUntil(self.clients.claim());
});

self.addEventListener('fetch', function (event) {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith(fetch(request, {cache: 'no-cache'}).then(function (response) {
    if (response.ok) {
      const copy = response.clone();
      caches.open(CacheName).then(function (cache) { cache.put(request, copy); });
    }
    return response;
  }).catch(function () {
    return caches.match(request, {ignoreSearch: true}).then(function (cached) {
      return cached || Response.error();
    });
  }));
});
