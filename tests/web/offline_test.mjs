// The page as an installed web app in headless Chromium: installable, played
// with the host gone after the first visit, and a new build that takes over
// whole, never a page of one build with files of another.
//   ZX_WEB_BUILD  the built page (build-web/page)
//   ZX_SERVER     the score server, which serves the page at /play/
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, before, describe, it } from 'node:test';
import { launch, openPage, pageText, serve, shotUntil, until } from './browser.mjs';

const source = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const webBuild = path.resolve(process.env.ZX_WEB_BUILD ?? '');
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'zx-web-offline-'));
const host = path.join(work, 'host');  // what the host serves: a copy of the build, changed to make new builds

let chromium;
let server = null;
let port = 0;

// The host up (on the port it had before, once it had one) or down.
async function hostUp() {
  server = await serve(host, {}, port);
  port = server.port;
}
async function hostDown() {
  await server.close();
  server = null;
}

// A new build of the page, as the build makes it: index.html and layout.js
// marked with the build's number, and the service worker written anew.
function newBuild(number) {
  const mark = (file, from, to) => {
    const text = fs.readFileSync(path.join(webBuild, file), 'utf8');
    assert.ok(text.includes(from), `${file} has ${from}`);
    fs.writeFileSync(path.join(host, file), text.replace(from, to));
  };
  mark('index.html', '<title>', `<meta name="zx-build" content="${number}">\n<title>`);
  mark('layout.js', "'use strict';", `'use strict';\nwindow.zxBuild = '${number}';`);
  execFileSync('cmake', [`-DPAGE=${host}`, `-DTEMPLATE=${path.join(source, 'web/service-worker.js')}`,
    '-P', path.join(source, 'cmake/web_service_worker.cmake')]);
}

// Before the page's scripts: every load of the page in this tab noted, with
// the build its page and its script came from (1 where not marked).
function noteLoads() {
  document.addEventListener('DOMContentLoaded', () => {
    const loads = JSON.parse(sessionStorage.getItem('zx-loads') ?? '[]');
    loads.push({ page: document.querySelector('meta[name="zx-build"]')?.content ?? '1', script: window.zxBuild ?? '1' });
    sessionStorage.setItem('zx-loads', JSON.stringify(loads));
  });
}
// Before the page's scripts: every request of the page that a newer build
// take over, as it is made.
function noteTakeOvers() {
  window.zxTakeOvers = [];
  const post = ServiceWorker.prototype.postMessage;
  ServiceWorker.prototype.postMessage = function (...args) {
    window.zxTakeOvers.push(args[0]);
    return post.apply(this, args);
  };
}

// The newest build on the host found by the page, once installed (its
// state seen after the page's own listeners had theirs): whether it waits.
const installedWaits = (page) => page.evaluate(async () => {
  const registration = await navigator.serviceWorker.ready;
  await registration.update();
  const worker = registration.installing ?? registration.waiting;
  if (worker && worker.state !== 'installed') {
    await new Promise((resolve) => worker.addEventListener('statechange', () => {
      if (worker.state !== 'installing') resolve();
    }));
  }
  return registration.waiting !== null;
});

// (null while the page reloads)
const loads = (page) => page.evaluate(() => JSON.parse(sessionStorage.getItem('zx-loads') ?? '[]')).catch(() => null);

// The page's caches, each with the names of what it holds.
const cached = (page) => page.evaluate(async () => Promise.all((await caches.keys()).map(async (name) => {
  const requests = await (await caches.open(name)).keys();
  return [name, requests.map((r) => new URL(r.url).pathname).sort()];
})));

// The game started from the page and showing its start screen.
async function plays(page, name) {
  await until('the page ready', 10000, () => pageText(page, 'press'));
  await page.keyboard.press('KeyX');
  await shotUntil(page, path.join(work, `${name}.png`), 'text', 3, 14, 'Press <Enter> to go full screen');
}

before(async () => {
  fs.cpSync(webBuild, host, { recursive: true });
  await hostUp();
  chromium = await launch();
});

after(async () => {
  await chromium?.close();
  await server?.close();
  fs.rmSync(work, { recursive: true, force: true });
});

describe('installed and played offline', () => {
  // (the browser's own profile: Chromium installs nothing from an
  // incognito context)
  let context;
  before(() => { context = chromium.browser.defaultBrowserContext(); });

  it('is installable: a manifest for a landscape game, its icons drawn at 192 and 512', async () => {
    const page = await openPage(context, server.url);
    await until('the service worker', 10000, () => page.evaluate(() => navigator.serviceWorker.ready.then(() => true)));
    const client = await page.createCDPSession();
    const { errors, data } = await client.send('Page.getAppManifest');
    assert.deepEqual(errors, []);
    const manifest = JSON.parse(data);
    assert.ok(['fullscreen', 'standalone'].includes(manifest.display), manifest.display);
    assert.equal(manifest.orientation, 'landscape');
    assert.equal(manifest.name, 'ZENTHARAX');
    // Each icon is a PNG of the size it claims.
    const sizes = [];
    for (const icon of manifest.icons) {
      const png = fs.readFileSync(path.join(host, icon.src));
      assert.equal(png.subarray(1, 4).toString(), 'PNG', icon.src);
      assert.equal(`${png.readUInt32BE(16)}x${png.readUInt32BE(20)}`, icon.sizes, icon.src);
      sizes.push(icon.sizes);
    }
    assert.deepEqual(sizes.sort(), ['192x192', '512x512']);
    const { installabilityErrors } = await until('the installability checked', 10000,
      () => client.send('Page.getInstallabilityErrors'));
    assert.deepEqual(installabilityErrors, []);
    await client.detach();
    await page.close();
  });

  it('the first visit keeps every file of the page; with the host gone the next visit plays', async () => {
    const page = await openPage(context, server.url);
    await until('the service worker active', 10000,
      () => page.evaluate(() => navigator.serviceWorker.ready.then((r) => r.active?.state === 'activated')));
    const built = fs.readdirSync(host).filter((f) => f !== 'service-worker.js')
      .map((f) => (f === 'index.html' ? '/' : `/${f}`)).sort();
    const kept = await cached(page);
    assert.equal(kept.length, 1);
    assert.deepEqual(kept[0][1], built);
    await page.close();

    await hostDown();
    const offline = await openPage(context, `http://127.0.0.1:${port}/`);
    await plays(offline, 'offline-start');
    // The page loads offline whatever its address asks (a replay).
    await offline.goto(`http://127.0.0.1:${port}/?replay=gone.replay`);
    await until('the page ready', 10000, () => pageText(offline, 'press'));
    await offline.close();
  });

  it('a new build takes over whole at the next visit; a page in play keeps its own', async () => {
    newBuild(2);
    await hostUp();
    const page = await openPage(context, server.url, { before: [noteLoads] });
    // The visit opens with the build kept, and reloads into the new one once
    // the browser has all of it.
    await until('the new build', 15000, async () => (await loads(page))?.at(-1)?.page === '2');
    const seen = await loads(page);
    assert.deepEqual(seen.map((l) => l.page === l.script), seen.map(() => true), JSON.stringify(seen));
    assert.deepEqual(seen.map((l) => l.page), ['1', '2']);
    await until('one cache left', 10000, async () => (await cached(page)).length === 1);
    await plays(page, 'new-build-start');

    // A third build, found while the game runs: it waits.
    newBuild(3);
    assert.ok(await installedWaits(page), 'the third build installed and waiting');
    // The game goes on to its title screen, and the third build still waits.
    await page.keyboard.press('KeyC');
    await shotUntil(page, path.join(work, 'in-play-title.png'), 'title');
    assert.deepEqual(await loads(page), seen, 'no reload in play');
    assert.deepEqual(await page.evaluate(async () => [window.zxBuild, (await navigator.serviceWorker.ready).waiting?.state]),
      ['2', 'installed']);
    await page.close();

    const next = await openPage(context, server.url, { before: [noteLoads] });
    await until('the third build', 15000, async () => (await loads(next))?.at(-1)?.page === '3');
    const again = await loads(next);
    assert.deepEqual(again.map((l) => l.page === l.script), again.map(() => true), JSON.stringify(again));
    await next.close();
  });

  it('a page the player has begun to use (a Tab to the page\'s buttons) keeps its build', async () => {
    const page = await openPage(context, server.url, { before: [noteLoads, noteTakeOvers] });
    await until('the page ready', 10000, () => pageText(page, 'press'));
    await page.keyboard.press('Tab');
    newBuild(4);
    assert.ok(await installedWaits(page), 'the fourth build installed and waiting');
    assert.deepEqual(await page.evaluate(() => window.zxTakeOvers), []);
    assert.deepEqual((await loads(page)).map((l) => l.page), ['3']);
    assert.notEqual(await pageText(page, 'press'), null, 'the page still waits for its first key');
    await page.close();
  });
});

describe('served by the score server', () => {
  let scoreServer;
  let base;
  before(async () => {
    scoreServer = spawn(path.resolve(process.env.ZX_SERVER), ['--db', `sqlite:${work}/scores.db`, '--listen', '127.0.0.1:0',
      '--workers', '0', '--web', webBuild], { stdio: ['ignore', 'pipe', 'inherit'] });
    let out = '';
    scoreServer.stdout.on('data', (d) => { out += d; });
    base = await until('the score server serving', 20000, async () => out.match(/http:\/\/127\.0\.0\.1:\d+\//)?.[0]);
  });
  after(() => scoreServer?.kill());

  it('/play/ names the server\'s board, keeps every file of the page, and plays with the server gone', async () => {
    const context = await chromium.browser.createBrowserContext();
    const page = await openPage(context, `${base}play/`);
    assert.equal(await page.$eval('meta[name="zentharax-board"]', (m) => m.content), '/');
    await until('the service worker active', 10000,
      () => page.evaluate(() => navigator.serviceWorker.ready.then((r) => r.active?.state === 'activated')));
    const kept = await cached(page);
    assert.deepEqual(kept.map(([, names]) => names.length), [fs.readdirSync(webBuild).length - 1]);
    await page.close();
    scoreServer.kill();
    await new Promise((resolve) => scoreServer.once('exit', resolve));
    const offline = await openPage(context, `${base}play/`);
    await plays(offline, 'score-server-offline-start');
    await context.close();
  });
});
