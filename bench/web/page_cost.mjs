// The browser page's running cost in headless Chromium: the renderer's CPU
// time a second in play against the redraw-only page (the same picture
// redrawn at every display frame, nothing else), also with the game's sound
// held (its share: the page makes the sound, the redraw-only page none),
// and the frames a second and the longest gap between two frames, on a
// desktop window and on a phone held either way.
//   node bench/web/page_cost.mjs BUILD_PAGE_DIR [SECONDS]
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { launch, openPage, pageText, serve, sleep, until } from '../../tests/web/browser.mjs';

const dir = path.resolve(process.argv[2] ?? 'build-web/page');
const seconds = Number(process.argv[3] ?? 10);
const redrawOnly = path.join(path.dirname(fileURLToPath(import.meta.url)), 'redraw_only.html');
const server = await serve(dir, { 'redraw_only.html': redrawOnly });
const chromium = await launch();

// The renderer's CPU seconds a second over the run, and the frames the page
// gave the canvas (the times of its puts) in it.
async function measure(page) {
  const client = await page.createCDPSession();
  await client.send('Performance.enable');
  const cpu = async () => (await client.send('Performance.getMetrics')).metrics.find((m) => m.name === 'ProcessTime').value;
  const from = { cpu: await cpu(), at: await page.evaluate(() => performance.now()) };
  await sleep(seconds * 1000);
  const to = { cpu: await cpu(), at: await page.evaluate(() => performance.now()) };
  const presents = await page.evaluate((from, to) => window.zxPresents.filter((t) => t >= from && t <= to), from.at, to.at);
  await client.detach();
  let gap = 0;
  for (let i = 1; i < presents.length; i += 1) gap = Math.max(gap, presents[i] - presents[i - 1]);
  const wall = (to.at - from.at) / 1000;
  return { cpu: (to.cpu - from.cpu) / wall, fps: presents.length / wall, gap };
}

const phone = (width, height) => ({ width, height, isMobile: true, hasTouch: true, deviceScaleFactor: 3 });
try {
  for (const [what, viewport] of [['desktop 1000 x 800', { width: 1000, height: 800 }],
    ['phone 390 x 844', phone(390, 844)], ['phone 844 x 390', phone(844, 390)]]) {
    const context = await chromium.browser.createBrowserContext();
    const floor = await openPage(context, `${server.url}redraw_only.html`, { viewport });
    const idle = await measure(floor);
    await floor.close();
    const page = await openPage(context, server.url, { viewport });
    await until('the page ready', 10000, () => pageText(page, 'press'));
    // Into play in a window: the start screen's C, then the title's Space.
    await page.keyboard.press('KeyX');
    await until('the game running', 10000, () => page.evaluate(() => window.zxPresents.length > 30));
    await page.keyboard.press('KeyC');
    await sleep(500);
    await page.keyboard.press('Space');
    await sleep(1000);
    const play = await measure(page);
    await page.evaluate(() => Promise.all(window.zxAudioContexts.map((c) => c.suspend())));
    const silent = await measure(page);
    await context.close();
    console.log(`${what}: renderer CPU in play ${play.cpu.toFixed(3)} s/s, redraw-only ${idle.cpu.toFixed(3)} s/s `
      + `(${(play.cpu / idle.cpu).toFixed(2)}x; aim at most 1.2x), with the sound held ${silent.cpu.toFixed(3)} s/s `
      + `(${(silent.cpu / idle.cpu).toFixed(2)}x); ${play.fps.toFixed(1)} frames/s, `
      + `longest gap ${play.gap.toFixed(1)} ms over ${seconds} s`);
  }
} finally {
  await chromium.close();
  await server.close();
}
