// The score server with the browser build, in headless Chromium: a kept
// game is submitted, verified and ranked on the board with its name escaped,
// and its watch link plays it in the browser to its recorded end.
//   ZX_SERVER     zentharax-server (zentharax-verify beside it)
//   ZX_SIM        the simulator, which keeps the game
//   ZX_WEB_BUILD  the built page (build-web)
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, it } from 'node:test';
import { launch, openPage, until } from '../web/browser.mjs';

const env = (name) => {
  const value = process.env[name];
  if (!value) throw new Error(`${name} is not set`);
  return path.resolve(value);
};
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'zx-watch-test-'));
let server;
let base;
let chromium;

before(async () => {
  server = spawn(env('ZX_SERVER'), ['--db', `sqlite:${work}/scores.db`, '--listen', '127.0.0.1:0', '--workers', '1',
    '--rate', '0', '--web', env('ZX_WEB_BUILD')], { stdio: ['ignore', 'pipe', 'inherit'] });
  let out = '';
  server.stdout.on('data', (d) => { out += d; });
  const port = await until('the server serving', 20000, async () => out.match(/http:\/\/127\.0\.0\.1:(\d+)\//)?.[1]);
  base = `http://127.0.0.1:${port}`;
  chromium = await launch();
});

after(async () => {
  await chromium?.close();
  server?.kill();
  fs.rmSync(work, { recursive: true, force: true });
});

it('ranks a kept game with its name escaped, and watch plays it to its recorded end', async () => {
  // About ten seconds of the bot's play, kept as the game keeps it.
  execFileSync(env('ZX_SIM'), ['--bot', '--passes', '700', '--keep-scores'], {
    cwd: work, env: { ...process.env, XDG_DATA_HOME: work }, stdio: 'ignore',
  });
  const kept = fs.readdirSync(path.join(work, 'zentharax')).filter((f) => f.endsWith('.replay'));
  assert.equal(kept.length, 1);
  const replay = fs.readFileSync(path.join(work, 'zentharax', kept[0]));
  const score = Number(replay.toString().match(/score=(\d+)/)[1]);
  assert.ok(score > 0);

  const name = '<i>&amp;';
  const posted = await fetch(`${base}/api/games?name=${encodeURIComponent(name)}`, { method: 'POST', body: replay });
  assert.equal(posted.status, 202);
  const { id } = await posted.json();
  const game = await until('a verdict', 30000, async () => {
    const g = await (await fetch(`${base}/api/games/${id}`)).json();
    return g.status === 'queued' ? null : g;
  });
  assert.equal(game.status, 'verified', game.reason);
  assert.equal(game.score, score);

  const page = await openPage(chromium.browser, `${base}/`);
  const row = await page.$eval('table tr:nth-child(2)', (tr) => [...tr.cells].map((c) => c.textContent));
  assert.deepEqual(row.slice(0, 3), ['1', name, String(score)]);
  await Promise.all([page.waitForNavigation(), page.click('a[href^="/play/"]')]);
  assert.equal(page.url(), `${base}/play/?replay=game-${id}.replay`);
  // The page starts on a gesture: a click on its prompt.
  await page.click('#press');
  await until('the replay\'s end', 90000, () => page.evaluate(() => window.zxExitStatus !== undefined));
  const message = await page.$eval('#message', (m) => m.textContent);
  assert.equal(await page.evaluate(() => window.zxExitStatus), 0, message);
  assert.equal(await page.$eval('#message', (m) => m.textContent), 'The replay has ended, exactly as it was recorded.');
});
