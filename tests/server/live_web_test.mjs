// A live game in the browser, watched late: the simulator's bot plays a
// game live on the real score server that serves the page, at the game's
// pace, and the page at /play/?live=ID opens only once the game is some
// seconds in: it catches up, then follows, to the game's end on the
// player's fingerprints, said on the page.
//   ZX_SERVER     zentharax-server (zentharax-verify beside it)
//   ZX_SIM        the simulator, which plays the game live
//   ZX_WEB_BUILD  the built page (build-web/page)
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { it } from 'node:test';
import { openPage, until } from '../web/browser.mjs';
import { base, chromium, env, work } from './served_page.mjs';

it('a late watcher catches up with a game played live and ends on the player\'s fingerprints', async () => {
  const home = fs.mkdtempSync(path.join(work, 'player-'));
  let said = '';
  const player = spawn(env('ZX_SIM'), ['--bot', '--passes', '700', '--live', base, '--name', 'ada', '--pace', '60'], {
    cwd: home, env: { ...process.env, XDG_DATA_HOME: home }, stdio: ['ignore', 'pipe', 'pipe'],
  });
  player.stdout.on('data', (d) => { said += d; });
  player.stderr.on('data', (d) => { said += d; });
  const ended = new Promise((resolve) => player.on('exit', resolve));
  try {
    const id = await until('the live game begun', 30000, async () => said.match(/\/play\/\?live=(\d+)$/m)?.[1]);
    await until('the live game five seconds in', 30000, async () => {
      const { games } = await (await fetch(`${base}/api/live`)).json();
      return games.some((g) => g.id === Number(id) && g.passes >= 300);
    });
    const page = await openPage(chromium.browser, `${base}/play/?live=${id}`);
    await page.click('#press');
    await until('the live game\'s end', 120000, () => page.evaluate(() => window.zxExitStatus !== undefined));
    const message = await page.$eval('#message', (m) => m.textContent);
    assert.equal(await page.evaluate(() => window.zxExitStatus), 0, message);
    assert.equal(message, 'The live game has ended, exactly as it was played.');
    assert.equal(await ended, 0, said);
    await page.close();
  } finally {
    player.kill();
  }
});
