// The page's service worker: it keeps a copy of each of the page's files, so
// that the page opens and works with no server. Each file is asked of the
// server first, so that a new version is taken at the next load; when the
// server cannot be reached, the copy answers.
const CACHE = "curvplot-page";
const FILES = [
  "./",
  "index.html",
  "page.js",
  "page.css",
  "curvplot-page.js",
  "curvplot-page.wasm",
  "manifest.webmanifest",
  "curvplot.svg",
  "curvplot-48.png",
  "curvplot-256.png",
];

self.addEventListener("install", (event) => {
  event.waitUntil(caches.open(CACHE).then((cache) => cache.addAll(FILES)));
  self.skipWaiting();
});

self.addEventListener("activate", (event) => event.waitUntil(self.clients.claim()));

async function answer(request) {
  try {
    const response = await fetch(request, { cache: "no-cache" });
    if (response.ok) {
      const copy = response.clone();
      await (await caches.open(CACHE)).put(request, copy);
    }
    return response;
  } catch (error) {
    const kept = await caches.match(request, { ignoreSearch: true });
    if (kept) return kept;
    throw error;
  }
}

self.addEventListener("fetch", (event) => {
  const address = new URL(event.request.url);
  if (event.request.method !== "GET" || address.origin !== self.location.origin) return;
  event.respondWith(answer(event.request));
});
