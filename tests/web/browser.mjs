// Headless Chromium around the browser build: a static server on the
// loopback for the build directory and a few files of the test's own, the
// browser, and a page that counts what the game hands the browser.
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import puppeteer from 'puppeteer-core';

// DevTools' network presets ("Fast 3G"), for the benchmarks.
export { PredefinedNetworkConditions } from 'puppeteer-core';

const source = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const charset = path.join(source, 'data/charset.txt');
const screenCheck = path.join(source, 'tests/e2e/screen_check.py');

const contentTypes = {
  '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm', '.data': 'application/octet-stream',
  '.png': 'image/png', '.css': 'text/css', '.webmanifest': 'application/manifest+json',
};

// Serves buildDir, and extras (name -> file path) beside it, on 127.0.0.1
// (at port, or any free one); requests lists the path and query of each
// request in turn.
export async function serve(buildDir, extras = {}, port = 0) {
  const requests = [];
  const server = http.createServer((request, response) => {
    requests.push(request.url);
    const name = decodeURIComponent(new URL(request.url, 'http://localhost').pathname).replace(/^\/+/, '') || 'index.html';
    const file = Object.hasOwn(extras, name) ? extras[name]
      : /^[A-Za-z0-9._-]+$/.test(name) && !name.startsWith('.') ? path.join(buildDir, name) : null;
    fs.readFile(file ?? '', (error, data) => {
      if (file === null || error) {
        response.writeHead(404);
        response.end();
        return;
      }
      response.writeHead(200, { 'Content-Type': contentTypes[path.extname(name)] ?? 'text/plain' });
      response.end(data);
    });
  });
  await new Promise((resolve) => server.listen(port, '127.0.0.1', resolve));
  return {
    url: `http://127.0.0.1:${server.address().port}/`,
    port: server.address().port,
    requests,
    // Down for good: every connection dropped, kept-alive ones too.
    close: () => new Promise((resolve) => {
      server.close(resolve);
      server.closeAllConnections();
    }),
  };
}

export async function launch() {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'zx-chromium-'));
  const args = [
    '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', `--user-data-dir=${profile}`,
  ];
  // Chromium's sandbox cannot start as root.
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({ executablePath: '/usr/bin/chromium', headless: true, args });
  return {
    browser,
    close: async () => {
      await browser.close();
      fs.rmSync(profile, { recursive: true, force: true });
    },
  };
}

// Before any script of the page runs: every canvas update and every audio
// buffer the page fills for Web Audio is logged with its time, and for a
// buffer its length, how many of its samples are not silence and whether
// each is one of the 256 levels of a signed 8-bit sample (v / 128).
function countPresentsAndBuffers() {
  window.zxPresents = [];
  window.zxBuffers = [];
  window.zxAudioContexts = [];
  const Context = window.AudioContext;
  window.AudioContext = class extends Context {
    constructor(...args) {
      super(...args);
      window.zxAudioContexts.push(this);
    }
  };
  const put = CanvasRenderingContext2D.prototype.putImageData;
  CanvasRenderingContext2D.prototype.putImageData = function (...args) {
    window.zxPresents.push(performance.now());
    return put.apply(this, args);
  };
  const handler = Object.getOwnPropertyDescriptor(ScriptProcessorNode.prototype, 'onaudioprocess');
  Object.defineProperty(ScriptProcessorNode.prototype, 'onaudioprocess', {
    configurable: true,
    get() { return this.zxHandler ?? null; },
    set(fill) {
      this.zxHandler = fill;
      handler.set.call(this, fill && ((event) => {
        fill.call(this, event);
        const samples = event.outputBuffer.getChannelData(0);
        let sounding = 0;
        let levels = true;
        for (const v of samples) {
          if (v !== 0) sounding += 1;
          if (!Number.isInteger(v * 128) || v < -1 || v >= 1) levels = false;
        }
        window.zxBuffers.push({ at: performance.now(), length: samples.length, sounding, levels });
      }));
    },
  });
}

// A new page of a browser (or of one of its contexts) at url, 1000 x 800
// unless viewport says otherwise; listen(page) is called before it loads,
// and the before scripts run in it ahead of the page's own.
export async function openPage(browser, url, { viewport = { width: 1000, height: 800 }, before = [], listen } = {}) {
  const page = await browser.newPage();
  await page.setViewport(viewport);
  listen?.(page);
  await page.evaluateOnNewDocument(countPresentsAndBuffers);
  for (const script of before) await page.evaluateOnNewDocument(script);
  await page.goto(url);
  return page;
}

export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Waits until check() gives something truthy, at most ms; returns it.
export async function until(what, ms, check) {
  const deadline = Date.now() + ms;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > deadline) throw new Error(`${what}: not within ${ms} ms`);
    await sleep(50);
  }
}

// The canvas as the player sees it: its pixels as a PNG file, and as
// rows of 'r,g,b' strings.
export async function grab(page, file) {
  const { png, rgba, width, height } = await page.evaluate(() => {
    const canvas = document.getElementById('canvas');
    const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    let binary = '';
    for (let i = 0; i < data.length; i += 1) binary += String.fromCharCode(data[i]);
    return { png: canvas.toDataURL('image/png'), rgba: btoa(binary), width: canvas.width, height: canvas.height };
  });
  if (file) fs.writeFileSync(file, Buffer.from(png.split(',')[1], 'base64'));
  const bytes = Buffer.from(rgba, 'base64');
  const pixel = (x, y) => {
    const i = 4 * (y * width + x);
    return `${bytes[i]},${bytes[i + 1]},${bytes[i + 2]}`;
  };
  return { width, height, pixel };
}

// screen_check.py on a grabbed canvas: true when the check passes.
export const screenIs = (...args) => spawnSync('python3', [screenCheck, args[0], args[1], charset, ...args.slice(2)]).status === 0;

// The canvas grabbed into file until screen_check.py passes, at most 5 s.
export async function shotUntil(page, file, ...check) {
  await until(`${path.basename(file)} on the canvas`, 5000, async () => {
    await grab(page, file);
    return screenIs(check[0], file, ...check.slice(1));
  });
  return file;
}

// An element's text, or null while it (or a panel around it) is hidden.
export const pageText = (page, id) => page.evaluate((id) => {
  const element = document.getElementById(id);
  return element.closest('[hidden]') ? null : element.textContent;
}, id);

// The centre of the touch button that reads label, and a tap on it.
export const buttonCentre = (page, label) => page.$$eval('#touch button', (buttons, label) => {
  const box = buttons.find((b) => b.textContent === label).getBoundingClientRect();
  return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
}, label);
export async function tapButton(page, label) {
  const { x, y } = await buttonCentre(page, label);
  await page.touchscreen.tap(x, y);
}
