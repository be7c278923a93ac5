// The browser page watching a live game (/play/?live=ID), in headless
// Chromium: the stream's lines handed to the game as they come, a stream
// that drops midway taken up again after the last line the page had, and
// the end said on the page once the game ends on the player's fingerprints.
// The score server here is a stand-in of the test's own, serving the page
// and a kept game's lines as a live game's stream.
//   ZX_SIM        the simulator, which keeps the game
//   ZX_WEB_BUILD  the built page (build-web/page)
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { after, before, it } from 'node:test';
import { launch, openPage, until } from '../web/browser.mjs';

const env = (name) => {
  const value = process.env[name];
  if (!value) throw new Error(`${name} is not set`);
  return path.resolve(value);
};
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'zx-live-watch-'));
let chromium;
// Stand-ins still open when the file's tests end (a test that failed):
// closed here, or they would keep the test process running for good.
const standIns = new Set();
before(async () => { chromium = await launch(); });
after(async () => {
  await Promise.all([...standIns].map((standIn) => standIn.close()));
  await chromium?.close();
  fs.rmSync(work, { recursive: true, force: true });
});

// A game of the bot's, kept by the simulator: its lines as a live game
// sends them, the header's score not known yet.
function liveLines(passes) {
  execFileSync(env('ZX_SIM'), ['--bot', '--passes', String(passes), '--keep-scores'], {
    cwd: work, env: { ...process.env, XDG_DATA_HOME: work }, stdio: 'ignore',
  });
  const dir = path.join(work, 'zentharax');
  const kept = fs.readdirSync(dir).filter((f) => f.endsWith('.replay'));
  assert.equal(kept.length, 1);
  const text = fs.readFileSync(path.join(dir, kept[0]), 'utf8');
  return text.replace(/ score=\d+ /, ' score=0 ').split('\n').filter((line) => line !== '');
}

const contentTypes = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm',
  '.css': 'text/css', '.webmanifest': 'application/manifest+json' };

// The page under /play/ and the lines as the stream of live games 7 and 9:
// the first stream gives lines up to dropAt and drops (game 9's, before it
// drops, skips three lines and gives some after them); a stream resumed
// after line K gives the rest, from a few lines before K, and the end.
// Any other live game is not there.
async function standIn(lines, dropAt) {
  const streams = [];
  const server = http.createServer((request, response) => {
    const url = new URL(request.url, 'http://localhost');
    const game = url.pathname.match(/^\/api\/live\/(7|9)\/stream$/)?.[1];
    if (game !== undefined) {
      const resumed = request.headers['last-event-id'] ?? url.searchParams.get('after');
      streams.push(resumed ?? null);
      response.writeHead(200, { 'Content-Type': 'text/event-stream', 'Cache-Control': 'no-cache' });
      // Taken up again soon after a drop.
      response.write('retry: 100\n\n');
      // A resumed stream gives a few lines again that the page had: a
      // server may, and the page passes them over.
      const from = resumed === null || resumed === undefined ? 0 : Number(resumed) - 4;
      const to = streams.length === 1 ? dropAt : lines.length;
      let events = '';
      for (let i = from; i < to; i += 1) events += `id: ${i}\ndata: ${lines[i]}\n\n`;
      if (game === '9' && streams.length === 1) {
        for (let i = dropAt + 3; i < dropAt + 10; i += 1) events += `id: ${i}\ndata: ${lines[i]}\n\n`;
      }
      response.write(events);
      if (to === lines.length) response.write('event: end\ndata: {"reason": "finished", "game": 3}\n\n');
      response.end();
      return;
    }
    const name = url.pathname.replace(/^\/play\//, '') || 'index.html';
    if (!/^[A-Za-z0-9._-]+$/.test(name)) {
      response.writeHead(404);
      response.end();
      return;
    }
    fs.readFile(path.join(env('ZX_WEB_BUILD'), name), (error, data) => {
      response.writeHead(error ? 404 : 200, { 'Content-Type': contentTypes[path.extname(name)] ?? 'text/plain' });
      response.end(error ? '' : data);
    });
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const standIn = {
    base: `http://127.0.0.1:${server.address().port}`,
    streams,
    close: () => new Promise((resolve) => {
      standIns.delete(standIn);
      server.close(resolve);
      server.closeAllConnections();
    }),
  };
  standIns.add(standIn);
  return standIn;
}

let kept = null;  // the lines, made once for the tests that watch them
for (const [game, what] of [['7', 'a dropped stream'], ['9', 'a gap in its lines, then a drop']]) {
  it(`watches a live game through ${what} to the player's fingerprints`, async () => {
    kept ??= liveLines(600);
    const lines = kept;
    const dropAt = Math.floor(lines.length / 2);
    const stand = await standIn(lines, dropAt);
    try {
      const page = await openPage(chromium.browser, `${stand.base}/play/?live=${game}`);
      await page.click('#press');
      await until('the live game\'s end', 90000, () => page.evaluate(() => window.zxExitStatus !== undefined));
      const message = await page.$eval('#message', (m) => m.textContent);
      assert.equal(await page.evaluate(() => window.zxExitStatus), 0, message);
      assert.equal(message, 'The live game has ended, exactly as it was played.');
      // Taken up after the last line the first stream gave in turn, once.
      assert.deepEqual(stand.streams, [null, String(dropAt - 1)]);
      await page.close();
    } finally {
      await stand.close();
    }
  });
}

it('says when the server has no such live game', async () => {
  const stand = await standIn([], 0);
  try {
    const page = await openPage(chromium.browser, `${stand.base}/play/?live=8`);
    await page.click('#press');
    await until('the watch\'s end', 30000, () => page.evaluate(() => window.zxExitStatus !== undefined));
    assert.equal(await page.evaluate(() => window.zxExitStatus), 1);
    assert.equal(await page.$eval('#message', (m) => m.textContent), 'zentharax: live game 8: the score server has no ' +
      'such live game; watched to poll 0, without the player\'s fingerprints');
    await page.close();
  } finally {
    await stand.close();
  }
});

it('says so when the address names no live game', async () => {
  const stand = await standIn([], 0);
  try {
    const page = await openPage(chromium.browser, `${stand.base}/play/?live=7x`);
    assert.equal(await page.$eval('#message', (m) => m.textContent), 'zentharax: 7x: not the number of a live game');
    await page.close();
  } finally {
    await stand.close();
  }
});
