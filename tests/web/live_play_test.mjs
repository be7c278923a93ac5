// The browser page's "Play live", in headless Chromium, against a stand-in
// score server of the test's own that loses answers and fails for a while:
// the game's lines reach it each once and in order (sent again from the
// acknowledged index), they are the game's kept replay, and the verdict is
// said on the page.
//   ZX_WEB_BUILD  the built page (build-web/page)
//   ZX_SIM        the simulator, which replays the lines the server kept
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { after, before, it } from 'node:test';
import { launch, openPage, until } from './browser.mjs';

const env = (name) => {
  const value = process.env[name];
  if (!value) throw new Error(`${name} is not set`);
  return path.resolve(value);
};
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'zx-live-play-'));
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

const contentTypes = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm',
  '.css': 'text/css', '.webmanifest': 'application/manifest+json' };
const key = '00112233445566778899aabbccddeeff';

// The page, naming this board, and the live routes: of the requests for
// lines, those fate(number, body) calls 'lost' are kept but their answer
// never comes (the connection dropped), 'failing' ones answer 503 and keep
// nothing. The game ended, its lines answer 410, and the game sent as a
// kept game is known by its text. The game's record answers the verdict
// given.
async function standIn(fate, verdict) {
  const live = { lines: [], opens: [], requests: 0, score: null, ended: false, submissions: 0 };
  const server = http.createServer((request, response) => {
    const url = new URL(request.url, 'http://localhost');
    const json = (status, body, headers = {}) => {
      response.writeHead(status, { 'Content-Type': 'application/json', ...headers });
      response.end(JSON.stringify(body));
    };
    let body = '';
    request.on('data', (d) => { body += d; });
    request.on('end', () => {
      if (url.pathname === '/api/scores') return json(200, { entries: [], total: 0 });
      if (url.pathname === '/api/daily') return json(404, { error: 'no daily challenge here' });
      if (url.pathname === '/api/live' && request.method === 'POST') {
        live.opens.push(url.searchParams.get('name'));
        return json(201, { id: 4, key, watch: '/play/?live=4', stream: '/api/live/4/stream' });
      }
      if (url.pathname === '/api/live/4/lines' && request.method === 'POST') {
        const what = fate(live.requests++, body);
        if (what === 'failing') return json(503, { error: 'the database is not available' }, { 'Retry-After': '1' });
        const [given, ...sent] = body.split('\n');
        if (given !== key) return json(403, { error: 'wrong key' });
        if (live.ended) return json(410, { error: 'the game has ended', acked: live.lines.length });
        const from = Number(url.searchParams.get('from'));
        if (from > live.lines.length) return json(409, { error: 'lines missing', acked: live.lines.length });
        const lines = sent.slice(0, -1);
        live.lines.push(...lines.slice(live.lines.length - from));
        const answer = { acked: live.lines.length, watchers: 2 };
        if (live.lines.at(-1)?.startsWith('final ')) {
          live.ended = true;
          live.score = url.searchParams.get('score');
          Object.assign(answer, { game: 9, status: 'queued' });
        }
        if (what === 'lost') return response.destroy();
        return json(200, answer);
      }
      if (url.pathname === '/api/games/9') return json(200, { id: 9, ...verdict(live) });
      if (url.pathname === '/api/games' && request.method === 'POST') {
        live.submissions += 1;
        const kept = live.lines.filter((line) => !/^flush \d+$/.test(line));
        kept[0] = kept[0]?.replace(' score=0 ', ` score=${live.score} `);
        const known = live.ended && body === kept.map((line) => line + '\n').join('');
        return known ? json(202, { id: 9, status: 'queued' }) : json(400, { error: 'not a whole kept game' });
      }
      const name = url.pathname.replace(/^\/play\//, '') || 'index.html';
      if (!/^[A-Za-z0-9._-]+$/.test(name)) return json(404, { error: 'no such file' });
      fs.readFile(path.join(env('ZX_WEB_BUILD'), name), (error, data) => {
        if (!error && name === 'index.html') {
          data = data.toString().replace('<meta name="zentharax-board" content="">',
            '<meta name="zentharax-board" content="/">');
        }
        response.writeHead(error ? 404 : 200, { 'Content-Type': contentTypes[path.extname(name)] ?? 'text/plain' });
        response.end(error ? '' : data);
      });
    });
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const standIn = {
    live,
    url: `http://127.0.0.1:${server.address().port}/play/`,
    close: () => new Promise((resolve) => {
      standIns.delete(standIn);
      server.close(resolve);
      server.closeAllConnections();
    }),
  };
  standIns.add(standIn);
  return standIn;
}

// A game played live from the page: through its start screen and title
// (the game goes live as the title begins it), flying and firing until the
// server has three seconds of it and the page has had an answer since the
// failing ones (it counts the watchers again), then Escape held, which
// ends it.
async function playLive(server) {
  const page = await openPage(chromium.browser, server.url);
  await until('"Play live" offered', 20000, () => page.$eval('#play-live', (b) => !b.hidden));
  await page.click('#play-live');
  await page.type('#live-name', 'ada');
  await page.click('#live-go');
  await until('the run started', 20000, () => page.$eval('#press', (p) => p.hidden));
  await until('the game live', 20000, async () => {
    await page.keyboard.press('KeyC');
    await page.keyboard.press('Space');
    return server.live.opens.length > 0;
  });
  await page.keyboard.down('ShiftRight');
  const flushed = () => Math.max(0, ...server.live.lines.filter((l) => /^flush \d+$/.test(l)).map((l) => Number(l.slice(6))));
  const watching = await until('three seconds of play on the server', 30000, async () => {
    await page.keyboard.press('Enter');
    const status = await page.$eval('#live-status', (s) => s.textContent);
    return flushed() > 180 && status.includes('watching') && status;
  });
  await page.keyboard.up('ShiftRight');
  await page.keyboard.down('Escape');
  await until('the run ended', 20000, () => page.$eval('#ended', (p) => !p.hidden));
  await page.keyboard.up('Escape');
  return { page, watching };
}

// The lines the server kept, less the flush lines the page added, with
// the score put in, replayed by the simulator: what it says.
function replayed(lines, score) {
  const kept = lines.filter((line) => !/^flush \d+$/.test(line));
  kept[0] = kept[0].replace(' score=0 ', ` score=${score} `);
  const file = path.join(work, 'kept.replay');
  fs.writeFileSync(file, kept.map((line) => line + '\n').join(''));
  return execFileSync(env('ZX_SIM'), ['--replay', file], { encoding: 'utf8' });
}

it('a game played live through lost answers (the last one too) and a failing server reaches it whole, and its verdict is said',
  { timeout: 120000 }, async () => {
    const fates = ['ok', 'lost', 'ok', 'failing', 'failing', 'ok', 'lost'];
    // The answer to the final line lost too, the first time.
    let finalLost = false;
    const fate = (n, body) => {
      if (finalLost || !body.includes('\nfinal ')) return fates[n] ?? 'ok';
      finalLost = true;
      return 'lost';
    };
    const server = await standIn(fate, () => ({ status: 'error', reason: 'the verifier was killed' }));
    const { page, watching } = await playLive(server);
    assert.equal(watching, 'live, 2 watching');
    const said = await until('the verdict said', 30000, async () => {
      const text = await page.$eval('#live-status', (s) => s.textContent);
      return text.includes('judge') ? text : null;
    });
    assert.equal(said, 'Game 9: the score server could not judge it (the verifier was killed); sending it again '
      + 'queues it again.');
    const { live } = server;
    assert.deepEqual(live.opens, ['ada']);
    assert.equal(live.submissions, 1);
    assert.ok(live.ended);
    assert.ok(live.requests > fates.length, `${live.requests} requests`);
    // The flush lines the page added count up, each past the one before.
    const flushes = live.lines.filter((line) => /^flush \d+$/.test(line)).map((line) => Number(line.slice(6)));
    assert.ok(flushes.length > 3);
    flushes.reduce((before, polls) => { assert.ok(polls > before, `flush ${polls} after ${before}`); return polls; }, 0);
    assert.match(replayed(live.lines, live.score), /the replay ended on its recorded fingerprints/);
    await page.close();
    await server.close();
  });
