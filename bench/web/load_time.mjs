// How long the page takes on a slow phone network, in headless Chromium:
// from the address entered to the game's start screen on the canvas (the
// player's tap given as soon as the page shows), served by the score
// server at /play/ over DevTools' "Fast 3G", and the bytes that came.
//   node bench/web/load_time.mjs SERVER_BINARY BUILD_PAGE_DIR
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { launch, PredefinedNetworkConditions, until } from '../../tests/web/browser.mjs';

const [serverBinary, dir] = process.argv.slice(2).map((a) => path.resolve(a));
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'zx-load-time-'));
const server = spawn(serverBinary, ['--db', `sqlite:${work}/scores.db`, '--listen', '127.0.0.1:0', '--workers', '0',
  '--web', dir], { stdio: ['ignore', 'pipe', 'ignore'] });
let out = '';
server.stdout.on('data', (d) => { out += d; });
const chromium = await launch();
try {
  const base = await until('the score server serving', 20000, async () => out.match(/http:\/\/127\.0\.0\.1:\d+\//)?.[0]);
  for (let run = 1; run <= 3; run += 1) {
    const context = await chromium.browser.createBrowserContext();
    const page = await context.newPage();
    await page.setViewport({ width: 390, height: 844, isMobile: true, hasTouch: true, deviceScaleFactor: 3 });
    await page.emulateNetworkConditions(PredefinedNetworkConditions['Fast 3G']);
    const client = await page.createCDPSession();
    await client.send('Network.enable');
    let bytes = 0;
    client.on('Network.loadingFinished', (event) => { bytes += event.encodedDataLength; });
    // The time of the first picture the game gives the canvas.
    await page.evaluateOnNewDocument(() => {
      const put = CanvasRenderingContext2D.prototype.putImageData;
      CanvasRenderingContext2D.prototype.putImageData = function (...args) {
        window.zxFirstPicture ??= performance.now();
        return put.apply(this, args);
      };
    });
    await page.goto(`${base}play/`, { waitUntil: 'domcontentloaded', timeout: 120000 });
    await page.touchscreen.tap(195, 400);
    const at = await until('the start screen', 120000, () => page.evaluate(() => window.zxFirstPicture ?? null));
    console.log(`Fast 3G from the score server, run ${run}: the start screen at ${(at / 1000).toFixed(2)} s, `
      + `${Math.round(bytes / 1024)} KB over the wire`);
    await context.close();
  }
} finally {
  await chromium.close();
  server.kill();
  fs.rmSync(work, { recursive: true, force: true });
}
