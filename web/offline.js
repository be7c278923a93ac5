'use strict';
// The page installed for play without a network: its service worker keeps
// every file of one build. A newer build, once the browser has fetched all
// of it, takes over at once on a page nobody has used yet (the page reloads
// into it); a page in play, or one where the player has begun something (a
// name typed, a verdict awaited), keeps the build it has, and the next visit
// opens the new one.
//   idle()  whether the page may reload now
// The function returned is called once the page has loaded whole, and
// whenever idle() may have changed. The worker is registered at the first
// call: on a slow network its copy of the files then never holds up the
// page's own first load.
window.zxOffline = function (idle) {
  // (no service workers on file:// or where the browser keeps none)
  if (!('serviceWorker' in navigator)) return () => {};
  let takingOver = false;
  let used = false;
  for (const type of ['keydown', 'pointerdown']) addEventListener(type, () => { used = true; }, { capture: true });
  navigator.serviceWorker.addEventListener('controllerchange', () => {
    if (takingOver) location.reload();
  });
  function offer(worker) {
    if (!worker || !navigator.serviceWorker.controller || takingOver || used || !idle()) return;
    takingOver = true;
    worker.postMessage('take over');
  }
  let registered = null;
  function register() {
    registered = navigator.serviceWorker.register('service-worker.js');
    registered.then((registration) => {
      registration.addEventListener('updatefound', () => {
        const worker = registration.installing;
        worker.addEventListener('statechange', () => { if (worker.state === 'installed') offer(worker); });
      });
    }, (error) => console.error('zentharax: the page cannot be kept for offline play: ' + error));
  }
  return () => {
    if (registered === null) register();
    registered.then((registration) => offer(registration.waiting), () => {});
  };
};
