// "Play live" on the browser page a score server serves, in headless
// Chromium: the game played there is live on the server as it goes (the
// server's list of live games has it, with its passes), the page says how
// many watch, and the game held to its end with Escape lands on the board
// verified, as the page then says.
//   ZX_SERVER     zentharax-server (zentharax-verify beside it)
//   ZX_WEB_BUILD  the built page (build-web/page)
import assert from 'node:assert/strict';
import { it } from 'node:test';
import { openPage, until } from '../web/browser.mjs';
import { base, chromium } from './served_page.mjs';

const liveGames = async () => (await (await fetch(`${base}/api/live`)).json()).games;

it('Play live: the game live on the server as it goes, then on the board, verified', { timeout: 120000 }, async () => {
  const page = await openPage(chromium.browser, `${base}/play/`);
  await page.waitForSelector('#play-live:not([hidden])');
  await page.click('#play-live');
  await page.type('#live-name', 'Live ada');
  await page.click('#live-go');
  await until('the run started', 20000, () => page.$eval('#press', (p) => p.hidden));
  // Through the start screen and the title: the game goes live as it begins.
  await until('the game live', 20000, async () => {
    await page.keyboard.press('KeyC');
    await page.keyboard.press('Space');
    return (await liveGames()).length > 0;
  });
  await page.keyboard.down('ShiftRight');
  const [game] = await until('three seconds of it on the server', 30000, async () => {
    await page.keyboard.press('Enter');
    const games = await liveGames();
    return games[0]?.passes > 180 && games;
  });
  await page.keyboard.up('ShiftRight');
  assert.equal(game.name, 'Live ada');
  assert.equal(await page.$eval('#live-status', (s) => s.textContent), 'live, 0 watching');
  await page.keyboard.down('Escape');
  await until('the end of the run', 10000, () => page.evaluate(() => window.zxExitStatus !== undefined));
  await page.keyboard.up('Escape');
  const said = await until('the verdict on the page', 30000, async () => {
    const text = await page.$eval('#live-status', (s) => s.textContent);
    return /verified|rejected|zentharax:/.test(text) && text;
  });
  const id = Number(said.match(/^Game (\d+) verified: score \d+/)?.[1]);
  assert.ok(id > 0, said);
  const board = await (await fetch(`${base}/api/scores?limit=100`)).json();
  assert.ok(board.entries.some((e) => e.id === id && e.name === 'Live ada'), JSON.stringify(board));
  assert.deepEqual(await liveGames(), []);
  await page.close();
});
