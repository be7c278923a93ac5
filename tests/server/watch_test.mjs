// The score server with the browser build, in headless Chromium: a kept
// game is submitted, verified and ranked on the board with its name escaped,
// and its watch link plays it in the browser to its recorded end; a game kept
// in the page is sent from its table with Submit, verified and ranked, and a
// page not served by a score server offers no Submit.
//   ZX_SERVER     zentharax-server (zentharax-verify beside it)
//   ZX_SIM        the simulator, which keeps the game
//   ZX_WEB_BUILD  the built page (build-web)
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { it } from 'node:test';
import { openPage, serve, until } from '../web/browser.mjs';
import { base, chromium, env, work } from './served_page.mjs';

// A game of the bot's, kept by the simulator in DIR/zentharax: its files.
function keepGame(dir, passes) {
  execFileSync(env('ZX_SIM'), ['--bot', '--passes', String(passes), '--keep-scores'], {
    cwd: dir, env: { ...process.env, XDG_DATA_HOME: dir }, stdio: 'ignore',
  });
  const kept = path.join(dir, 'zentharax');
  return new Map(fs.readdirSync(kept).filter((name) => /^scores\.txt$|\.replay$/.test(name))
    .map((name) => [name, fs.readFileSync(path.join(kept, name))]));
}

// The page at URL with FILES kept in its IndexedDB as the game keeps them,
// shown after a reload.
async function pageKeeping(url, files) {
  const page = await openPage(chromium.browser, url);
  await page.evaluate((entries) => new Promise((resolve, reject) => {
    const open = indexedDB.open('zentharax', 1);
    open.onupgradeneeded = () => open.result.createObjectStore('files');
    open.onsuccess = () => {
      const transaction = open.result.transaction('files', 'readwrite');
      for (const [name, bytes] of entries) {
        transaction.objectStore('files').put(new Uint8Array(bytes), '/home/web_user/.local/share/zentharax/' + name);
      }
      transaction.oncomplete = () => { open.result.close(); resolve(); };
      transaction.onerror = () => reject(transaction.error);
    };
  }), [...files].map(([name, bytes]) => [name, [...bytes]]));
  await page.reload();
  await page.waitForSelector('#hall-rows tr');
  return page;
}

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
  await Promise.all([page.waitForNavigation(), page.click('a[href^="/play/?replay="]')]);
  assert.equal(page.url(), `${base}/play/?replay=game-${id}.replay`);
  // The page starts on a gesture: a click on its prompt.
  await page.click('#press');
  await until('the replay\'s end', 90000, () => page.evaluate(() => window.zxExitStatus !== undefined));
  const message = await page.$eval('#message', (m) => m.textContent);
  assert.equal(await page.evaluate(() => window.zxExitStatus), 0, message);
  assert.equal(await page.$eval('#message', (m) => m.textContent), 'The replay has ended, exactly as it was recorded.');
});

it('Submit sends a game kept in the page under a checked name: verified and ranked; a plain host offers none', async () => {
  const dir = fs.mkdtempSync(path.join(work, 'kept-'));
  const files = keepGame(dir, 500);
  const page = await pageKeeping(`${base}/play/`, files);
  const row = '#hall-rows tr:nth-child(1)';
  const buttons = await page.$$eval(`${row} button`, (b) => b.map((x) => x.textContent));
  assert.deepEqual(buttons, ['Watch', 'Download', 'Submit']);
  await page.click(`${row} td:nth-child(8) button`);
  const status = () => page.$eval('#submit-status', (s) => s.textContent);
  // Names the server would refuse stay on the page.
  for (const bad of ['   ', 'seventeen chars!!', 'tab\there']) {
    await page.$eval('#submit-name', (f, v) => { f.value = v; f.dispatchEvent(new Event('input')); }, bad);
    await page.click('#submit-send');
    assert.equal(await status(), 'zentharax: a name of 1 to 16 printable ASCII characters is needed.', bad);
  }
  const name = ' <b>Ada</b> ';
  await page.$eval('#submit-name', (f, v) => { f.value = v; f.dispatchEvent(new Event('input')); }, name);
  await page.click('#submit-send');
  const said = await until('the verdict on the page', 30000, async () => {
    const text = await status();
    return /verified|rejected|zentharax:/.test(text) && text;
  });
  const match = said.match(/^Game (\d+) verified: score (\d+), rank (\d+)\.$/);
  assert.ok(match, said);
  const board = await (await fetch(`${base}/api/scores`)).json();
  const entry = board.entries.find((e) => e.id === Number(match[1]));
  assert.deepEqual([entry.name, entry.score, entry.rank], ['<b>Ada</b>', Number(match[2]), Number(match[3])]);
  const replay = [...files].find(([n]) => n.endsWith('.replay'))[1];
  assert.equal(entry.score, Number(replay.toString().match(/score=(\d+)/)[1]));

  // After a run (Escape held ends it) the end view offers the table again, its
  // name field taking keys typed.
  await page.click('#press');
  await until('the run started', 10000, () => page.$eval('#press', (p) => p.hidden));
  await new Promise((resolve) => setTimeout(resolve, 1500));  // past the game's start-up
  await page.keyboard.down('Escape');
  await until('the end of the run', 10000, () => page.evaluate(() => window.zxExitStatus !== undefined));
  await page.keyboard.up('Escape');
  assert.deepEqual(await page.$$eval('#ended #hall-rows tr:nth-child(1) button', (b) => b.map((x) => x.textContent)),
    ['Watch', 'Download', 'Submit']);
  await page.click('#ended #hall-rows tr:nth-child(1) td:nth-child(8) button');
  await page.$eval('#submit-name', (f) => { f.value = ''; });
  await page.type('#submit-name', 'Bo b');
  assert.equal(await page.$eval('#submit-name', (f) => f.value), 'Bo b');
  await page.close();

  // The same page from a plain static host: no score server, no Submit.
  const plain = await serve(env('ZX_WEB_BUILD'));
  try {
    const other = await pageKeeping(plain.url, files);
    assert.deepEqual(await other.$$eval('#hall-rows tr:nth-child(1) button', (b) => b.map((x) => x.textContent)),
      ['Watch', 'Download']);
    assert.equal(await other.$eval('#submit', (f) => f.hidden), true);
  } finally {
    plain.close();
  }
});
