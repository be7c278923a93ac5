// The daily challenge in the browser build a score server serves, in headless
// Chromium: "Today's challenge" plays the day's world (the game begins from
// the start state the simulator's game of that seed begins from), and Submit
// puts the game on the day's board.
//   ZX_SERVER     zentharax-server (zentharax-verify beside it)
//   ZX_SIM        the simulator, which plays the same seed
//   ZX_WEB_BUILD  the built page (build-web/page)
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { it } from 'node:test';
import { openPage, serve, shotUntil, until } from '../web/browser.mjs';
import { base, chromium, env, work } from './served_page.mjs';

const startLine = (replay) => replay.split('\n').find((line) => line.startsWith('start '));

// The start line of the game the simulator's bot plays from the title with
// that seed.
function simulatorsStart(seed) {
  const dir = fs.mkdtempSync(path.join(work, 'sim-'));
  execFileSync(env('ZX_SIM'), ['--bot', '--passes', '600', '--daily-seed', String(seed), '--keep-scores'], {
    cwd: dir, env: { ...process.env, XDG_DATA_HOME: dir }, stdio: 'ignore',
  });
  const kept = path.join(dir, 'zentharax');
  const file = fs.readdirSync(kept).find((name) => name.endsWith('.replay'));
  return startLine(fs.readFileSync(path.join(kept, file), 'utf8'));
}

it("Today's challenge plays the day's world, and Submit puts the game on the day's board", async () => {
  // A day's game may be no longer than the time since its day opened:
  // begin once today is a minute old.
  const intoDay = Date.now() % 86400000;
  if (intoDay < 60000) await new Promise((resolve) => setTimeout(resolve, 60000 - intoDay));
  const today = await (await fetch(`${base}/api/daily`)).json();
  const expected = simulatorsStart(today.seed);
  assert.ok(expected);

  const page = await openPage(chromium.browser, `${base}/play/`);
  await page.waitForSelector('#daily:not([hidden])');
  assert.equal(await page.$eval('#daily', (b) => b.textContent), "Today's challenge");
  await page.click('#daily');
  // Through the start screen and the title, into the day's game.
  const shot = (name) => path.join(work, name);
  await shotUntil(page, shot('start.png'), 'text', 3, 16, 'Press <c> to continue windowed');
  await page.keyboard.press('KeyC');
  await shotUntil(page, shot('title.png'), 'title');
  await page.keyboard.press('Space');
  await shotUntil(page, shot('play.png'), 'gone', 8, 5, 'KEYS:');
  // Fly and fire, turning now and then, until the first points: the hall
  // of fame keeps no game without any. The score's hundreds and tens (text
  // cells 16 to 18 of row 0, in a colour that cycles) are read as which
  // pixels are lit. Bounded: at most a minute of play.
  const scoreCells = () => page.evaluate(() => {
    const d = document.getElementById('canvas').getContext('2d').getImageData(16 * 8, 0, 3 * 8, 8).data;
    let lit = '';
    for (let i = 0; i < d.length; i += 4) lit += d[i] | d[i + 1] | d[i + 2] ? '1' : '0';
    return lit;
  });
  const noPoints = await scoreCells();
  await page.keyboard.down('ShiftRight');
  let presses = 0;
  await until('points scored', 60000, async () => {
    await page.keyboard.press('Enter');
    if (++presses % 15 === 0) await page.keyboard.press('Space');
    return (await scoreCells()) !== noPoints;
  });
  await page.keyboard.up('ShiftRight');
  await page.keyboard.down('Escape');
  await until('the end of the run', 10000, () => page.evaluate(() => window.zxExitStatus !== undefined));
  await page.keyboard.up('Escape');

  const row = '#ended #hall-rows tr:nth-child(1)';
  await page.waitForSelector(`${row} td:nth-child(8) button`);
  await page.click(`${row} td:nth-child(8) button`);
  await page.$eval('#submit-name', (f) => { f.value = 'Daily'; f.dispatchEvent(new Event('input')); });
  await page.click('#submit-send');
  const said = await until('the verdict on the page', 30000, async () => {
    const text = await page.$eval('#submit-status', (s) => s.textContent);
    return /verified|rejected|zentharax:/.test(text) && text;
  });
  const id = Number(said.match(/^Game (\d+) verified/)?.[1]);
  assert.ok(id > 0, said);
  await page.close();

  const replay = await (await fetch(`${base}/api/games/${id}/replay`)).text();
  assert.equal(startLine(replay), expected);
  const board = await (await fetch(`${base}/api/daily/${today.day}/scores`)).json();
  assert.deepEqual(board.entries.map((e) => [e.id, e.name]), [[id, 'Daily']]);
  assert.equal(board.day, today.day);
});

it("a page from a plain static host offers no Today's challenge", async () => {
  const plain = await serve(env('ZX_WEB_BUILD'));
  try {
    const page = await openPage(chromium.browser, plain.url);
    await until('the page ready', 10000, () => page.evaluate(() => document.getElementById('press').hidden === false));
    assert.equal(await page.$eval('#daily', (b) => b.hidden), true);
    await page.close();
  } finally {
    plain.close();
  }
});
