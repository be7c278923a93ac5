// The browser build in headless Chromium, played through the DevTools
// protocol as a player would, and held to the simulator's fingerprints.
//   ZX_WEB_BUILD  the built page (build-web)
//   ZX_GAME       the desktop game, ZX_SIM the simulator (for the replays)
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';
import { grab, launch, openPage, pageText, screenIs, serve, shotUntil as shotInto, sleep, until } from './browser.mjs';

const env = (name) => {
  const value = process.env[name];
  if (!value) throw new Error(`${name} is not set`);
  return path.resolve(value);
};
const webBuild = env('ZX_WEB_BUILD');
const game = env('ZX_GAME');
const sim = env('ZX_SIM');
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'zx-web-test-'));

// The canvas grabbed into NAME.png until screen_check.py passes.
const shotUntil = (page, name, ...check) => shotInto(page, path.join(work, `${name}.png`), ...check);

// How many canvas updates and audio buffers come in ms of running.
async function rates(page, ms) {
  const from = await page.evaluate(() => performance.now());
  await sleep(ms);
  return page.evaluate((from) => {
    const to = performance.now();
    const presents = window.zxPresents.filter((t) => t >= from && t < to).length;
    const buffers = window.zxBuffers.filter((b) => b.at >= from && b.at < to);
    return {
      seconds: (to - from) / 1000,
      presents,
      buffers: buffers.length,
      samples: buffers.reduce((sum, b) => sum + b.length, 0),
      sounding: buffers.filter((b) => b.sounding > 0).length,
      levels: buffers.every((b) => b.levels),
      lengths: [...new Set(buffers.map((b) => b.length))],
    };
  }, from);
}

// Pixels of one colour in rows first..last, as 'x,y' keys.
function pixelsOf(shot, colour, first, last) {
  const found = new Set();
  for (let y = first; y <= last; y += 1) {
    for (let x = 0; x < shot.width; x += 1) if (shot.pixel(x, y) === colour) found.add(`${x},${y}`);
  }
  return found;
}

// A beam: one row below the scanner where at least 24 pixels have turned to
// one and the same colour (not black) since the frame before.
function beamRow(before, after) {
  for (let y = 51; y < after.height; y += 1) {
    const turned = new Map();
    for (let x = 0; x < after.width; x += 1) {
      const c = after.pixel(x, y);
      if (c !== '0,0,0' && c !== before.pixel(x, y)) turned.set(c, (turned.get(c) ?? 0) + 1);
    }
    if ([...turned.values()].some((n) => n >= 24)) return y;
  }
  return -1;
}

// Whether a beam shows within frames grabs, against the frame from (a grab
// taken before the key, as a busy machine may draw the beam before the first
// grab after it).
async function anyBeam(page, frames, from = null) {
  const first = from ?? await grab(page);
  for (let i = 0; i < frames; i += 1) {
    await sleep(30);
    if (beamRow(first, await grab(page)) >= 0) return true;
  }
  return false;
}

let server;
let chromium;
let replays;

// A bot run of the simulator recorded as a replay: a rescue and a lost ship
// within its 2000 passes. The page gets it as it is, with its final
// fingerprints struck out (so that the page reports the ones it reached),
// and damaged.
function makeReplays() {
  const good = path.join(work, 'bot.replay');
  const simulated = execFileSync(sim, ['--bot', '--passes', '2000', '--stats', '--record', good], { encoding: 'utf8' });
  assert.match(simulated, /ships lost [1-9]/);
  assert.match(simulated, /awards [1-9]/);
  const final = execFileSync(sim, ['--replay', good], { encoding: 'utf8' }).trim().split('\n').at(-1);
  const [, state, frame] = final.match(/^final \d+ state ([0-9a-f]{16}) frame ([0-9a-f]{16}) sound [0-9a-f]{16} starts [0-9a-f]{16}$/);
  const lines = fs.readFileSync(good, 'utf8').split('\n');
  const last = lines.findLastIndex((line) => line.startsWith('final '));
  const struck = path.join(work, 'struck.replay');
  fs.writeFileSync(struck, lines.map((l, i) => (i === last ? l.replace(/state \S+ frame \S+/, `state ${'0'.repeat(16)} frame ${'0'.repeat(16)}`) : l)).join('\n'));
  const damaged = path.join(work, 'damaged.replay');
  fs.writeFileSync(damaged, lines.map((l, i) => (i === 3 ? '12 banana down' : l)).join('\n'));
  // What the desktop says of the damaged file, run beside it.
  const desktop = spawnSync(game, ['--replay', 'damaged.replay'], { cwd: work, encoding: 'utf8' });
  assert.equal(desktop.status, 1);
  return { good, struck, damaged, state, frame, desktopError: desktop.stderr.trim() };
}

async function startWithKey(page, key = 'KeyX') {
  await until('the press-any-key panel', 5000, () => pageText(page, 'press'));
  await page.keyboard.press(key);
}

before(async () => {
  replays = makeReplays();
  server = await serve(webBuild, {
    'bot.replay': replays.good, 'struck.replay': replays.struck, 'damaged.replay': replays.damaged,
  });
  chromium = await launch();
});

after(async () => {
  await chromium?.close();
  server?.close();
  fs.rmSync(work, { recursive: true, force: true });
});

describe('the game in the page', () => {
  let page;
  const failed = [];  // requests the page made that found nothing (a favicon above all)
  before(async () => {
    page = await openPage(chromium.browser, server.url, {
      listen: (p) => p.on('response', (r) => { if (r.status() >= 400) failed.push(`${r.status()} ${r.url()}`); }),
    });
  });

  it('starts on a key, shows the start screen crisp and whole-number scaled', async () => {
    await startWithKey(page);
    const start = await shotUntil(page, 'start', 'text', 3, 14, 'Press <Enter> to go full screen');
    assert.ok(screenIs('text', start, 3, 15, 'Press <Esc> to quit'));
    assert.ok(screenIs('text', start, 3, 16, 'Press <c> to continue windowed'));
    const shot = await grab(page);
    assert.deepEqual([shot.width, shot.height, shot.pixel(0, 0)], [320, 240, '0,0,0']);
    // The start screen is silent, and silence must reach the device as
    // silence, not as a constant offset.
    const rate = await rates(page, 1000);
    assert.ok(rate.samples >= 15000, `${rate.samples} samples`);
    assert.equal(rate.sounding, 0);
    const look = await page.evaluate(() => {
      const canvas = document.getElementById('canvas');
      const box = canvas.getBoundingClientRect();
      return { width: box.width, height: box.height, rendering: getComputedStyle(canvas).imageRendering };
    });
    // 1000 x 800 fits 3 x 320 x 240.
    assert.deepEqual(look, { width: 960, height: 720, rendering: 'pixelated' });
  });

  it('keeps the browser from acting on F5, Space and Tab', async () => {
    await page.evaluate(() => {
      window.zxMarker = 'still here';
      window.zxDefaults = [];
      addEventListener('keydown', (e) => window.zxDefaults.push([e.code, e.defaultPrevented]));
    });
    for (const key of ['F5', 'Space', 'Tab']) await page.keyboard.press(key);
    assert.deepEqual(await page.evaluate(() => [window.zxMarker, window.zxDefaults]),
      ['still here', [['F5', true], ['Space', true], ['Tab', true]]]);
  });

  it('C: the title screen with its key list and blinking prompt', async () => {
    await page.keyboard.press('KeyC');
    const title = await shotUntil(page, 'title', 'title');
    assert.ok(screenIs('text', title, 8, 5, 'KEYS:'));
    assert.ok(screenIs('text', title, 8, 11, '   SPACE - REVERSE'));
    assert.ok(screenIs('text', title, 8, 17, '       H - HYPERSPACE'));
    await shotUntil(page, 'prompt-shown', 'text', 6, 21, 'Press SPACE BAR to continue');
    await shotUntil(page, 'prompt-blank', 'text', 6, 21, '                           ');
  });

  it('Space: play, at 59 to 61 frames a second, with the sound device fed 22050 samples a second', async () => {
    await page.keyboard.press('Space');
    const play = await shotUntil(page, 'play', 'gone', 8, 5, 'KEYS:');
    await sleep(300);
    const shot = await grab(page, play);
    for (const x of [0, 100, 200, 319]) assert.equal(shot.pixel(x, 50), '0,0,255', `divider at x ${x}`);
    assert.equal(shot.pixel(144, 20), '255,255,255', "ship's scanner dot");
    assert.equal(shot.pixel(145, 20), '255,255,255', "ship's second scanner dot");
    const rate = await rates(page, 4000);
    const fps = rate.presents / rate.seconds;
    assert.ok(fps >= 59 && fps <= 61, `${fps.toFixed(2)} frames a second`);
    // 22050 samples a second, two calls of the game's 1024 a buffer.
    const samplesPerSecond = rate.samples / rate.seconds;
    assert.ok(Math.abs(samplesPerSecond - 22050) <= 1024, `${samplesPerSecond.toFixed(0)} samples a second`);
    assert.deepEqual(rate.lengths, [2048]);
  });

  it('right Shift held thrusts: the terrain scrolls, and the thrust sounds', async () => {
    // The ground's pixels, and the share of them that are not where they were.
    const ground = async () => pixelsOf(await grab(page), '255,0,0', 51, 239);
    const moved = (from, to) => [...to].filter((p) => !from.has(p)).length / to.size;
    const before = await ground();
    assert.ok(before.size > 100, `${before.size} ground pixels`);
    await sleep(500);
    const still = moved(before, await ground());
    await page.keyboard.down('ShiftRight');
    const rate = await rates(page, 1000);
    const thrust = moved(before, await ground());
    await page.keyboard.up('ShiftRight');
    // A few pixels of the ground's colour come and go with the enemies.
    assert.ok(still < 0.05, `${(100 * still).toFixed(1)}% of the ground moved without thrust`);
    assert.ok(thrust > 0.5, `${(100 * thrust).toFixed(1)}% of the ground moved with thrust`);
    assert.ok(rate.sounding >= rate.buffers / 2, `${rate.sounding} of ${rate.buffers} buffers sounding`);
    // Every sample the game made, as it made it: one of a signed byte's levels.
    assert.equal(rate.levels, true, 'samples off the levels of the game\'s bytes');
  });

  it('Enter fires: a beam is drawn from the ship', async () => {
    await sleep(1500);  // the ship coasts to a stop
    assert.equal(await anyBeam(page, 10), false, 'no beam without Enter');
    // A ship lost to an enemy just now cannot fire until the next one comes:
    // up to three presses, a second apart.
    let fired = false;
    for (let i = 0; i < 3 && !fired; i += 1) {
      if (i > 0) await sleep(1000);
      const before = await grab(page);
      await page.keyboard.press('Enter');
      fired = await anyBeam(page, 10, before);
    }
    assert.equal(fired, true, 'a beam after Enter');
  });

  it('F1 and F2 ask the browser for full screen, F3 leaves it', async () => {
    const display = () => page.evaluate(() => {
      const canvas = document.getElementById('canvas');
      return { full: document.fullscreenElement === document.documentElement, size: `${canvas.width}x${canvas.height}` };
    });
    for (const [key, want] of [['F1', { full: true, size: '320x256' }], ['F3', { full: false, size: '320x256' }],
      ['F2', { full: true, size: '320x240' }], ['F3', { full: false, size: '320x256' }]]) {
      await page.keyboard.press(key);
      const now = await until(`${key}: ${JSON.stringify(want)}`, 3000, async () => {
        const d = await display();
        return JSON.stringify(d) === JSON.stringify(want) ? d : null;
      });
      assert.deepEqual(now, want, key);
    }
  });

  it('Escape held ends the run; the page says so and offers to play again', async () => {
    await page.keyboard.down('Escape');
    const message = await until('the end of the run', 5000, () => pageText(page, 'message'));
    await page.keyboard.up('Escape');
    assert.equal(message, 'The run has ended.');
    assert.equal(await page.evaluate(() => window.zxExitStatus), 0);
    // The sound stops with the run.
    await sleep(300);
    const sound = await rates(page, 500);
    assert.equal(sound.buffers, 0, 'buffers after the end');
    assert.deepEqual(await page.evaluate(() => window.zxAudioContexts.map((c) => c.state)), ['closed']);
    assert.deepEqual(failed, [], 'requests that found nothing');
    await Promise.all([page.waitForNavigation(), page.click('#again')]);
    assert.match(await until('the press-any-key panel again', 5000, () => pageText(page, 'press')), /Press any key/);
    await page.close();
  });
});

describe('replays in the page', () => {
  // Both runs at once: each takes the 2000 passes' own half a minute. The
  // good one is started with Escape, the key that also leaves a replay.
  let struck;
  let good;
  before(async () => {
    [struck, good] = await Promise.all([['struck', 'KeyX'], ['bot', 'Escape']].map(async ([name, key]) => {
      const page = await openPage(chromium.browser, `${server.url}?replay=${name}.replay`);
      await startWithKey(page, key);
      const message = await until(`${name}.replay to its end`, 90000, () => pageText(page, 'message'));
      const result = { message, status: await page.evaluate(() => window.zxExitStatus) };
      await page.close();
      return result;
    }));
  });

  it('a recorded run ends as it was recorded', () => {
    assert.deepEqual(good, { message: 'The replay has ended, exactly as it was recorded.', status: 0 });
  });

  it('ends on the fingerprints the simulator gives the same run', () => {
    assert.equal(struck.status, 1);
    assert.equal(struck.message,
      `zentharax: struck.replay: the replay ended with state ${replays.state} frame ${replays.frame}, `
      + `the recording with state ${'0'.repeat(16)} frame ${'0'.repeat(16)}`);
  });

  it('Escape leaves a replay early, and the page does not claim it ran to its end; Play again plays a game',
    async () => {
      const page = await openPage(chromium.browser, `${server.url}?replay=bot.replay`);
      await startWithKey(page);
      await until('the replay under way', 5000, () => page.evaluate(() => window.zxPresents.length > 60));
      await page.keyboard.down('Escape');
      const message = await until('the end of the replay', 5000, () => pageText(page, 'message'));
      await page.keyboard.up('Escape');
      assert.deepEqual([message, await page.evaluate(() => window.zxExitStatus)], ['The replay was left before its end.', 0]);
      await Promise.all([page.waitForNavigation(), page.click('#again')]);
      assert.equal(new URL(page.url()).search, '');
      await startWithKey(page);
      // A replay of a kept game begins in play; a game begins on the start screen.
      await shotUntil(page, 'again-start', 'text', 3, 14, 'Press <Enter> to go full screen');
      await page.close();
    });

  it('a touch Quit held leaves a replay early, and the page says so', async () => {
    const page = await openPage(chromium.browser, `${server.url}?replay=bot.replay`,
      { viewport: { width: 390, height: 844, isMobile: true, hasTouch: true } });
    await until('the page ready', 5000, () => pageText(page, 'press'));
    await page.touchscreen.tap(195, 300);
    await until('the replay under way', 5000, () => page.evaluate(() => window.zxPresents.length > 60));
    const quit = await page.$$eval('#touch button', (buttons) => {
      const box = buttons.find((b) => b.textContent === 'Quit (hold)').getBoundingClientRect();
      return { x: box.x + box.width / 2, y: box.y + box.height / 2, id: 1 };
    });
    const client = await page.createCDPSession();
    await client.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [quit] });
    const message = await until('the end of the replay', 5000, () => pageText(page, 'message'));
    await client.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
    assert.deepEqual([message, await page.evaluate(() => window.zxExitStatus)], ['The replay was left before its end.', 0]);
    await page.close();
  });

  it('a damaged replay shows the desktop game\'s one-line error, and nothing runs', async () => {
    const page = await openPage(chromium.browser, `${server.url}?replay=damaged.replay`);
    await startWithKey(page);
    const message = await until('the error', 5000, () => pageText(page, 'message'));
    assert.equal(message, replays.desktopError);
    assert.match(message, /^zentharax: damaged\.replay:4: /);
    assert.deepEqual(await page.evaluate(() => [window.zxExitStatus, window.zxPresents.length]), [1, 0]);
    await page.close();
  });

  it('takes only a plain file name beside the page', async () => {
    const page = await openPage(chromium.browser, `${server.url}?replay=..%2Fbot.replay`);
    assert.equal(await pageText(page, 'message'), 'zentharax: ../bot.replay: not a file name beside the page');
    await page.close();
  });
});

describe('where the browser has no element full screen (an iPhone)', () => {
  // Before the page's scripts: the element Fullscreen API taken away.
  function noFullscreen() {
    for (const name of ['requestFullscreen', 'webkitRequestFullscreen']) delete Element.prototype[name];
    for (const name of ['exitFullscreen', 'webkitExitFullscreen']) delete Document.prototype[name];
  }
  const size = (page) => page.evaluate(() => `${document.getElementById('canvas').width}x${document.getElementById('canvas').height}`);
  const still = async (page, what) => {
    assert.equal(await pageText(page, 'message'), null, `${what}: the run goes on`);
    const shown = await page.evaluate(() => window.zxPresents.length);
    await until(`${what}: frames after it`, 5000, () => page.evaluate((n) => window.zxPresents.length > n + 10, shown));
  };

  it('Enter on the start screen, then F2, F3 and F1: the modes change and the game plays on', async () => {
    const page = await openPage(chromium.browser, server.url, { before: [noFullscreen] });
    assert.equal(await page.evaluate(() => typeof document.documentElement.requestFullscreen), 'undefined');
    await startWithKey(page);
    await shotUntil(page, 'nofull-start', 'text', 3, 14, 'Press <Enter> to go full screen');
    await page.keyboard.press('Enter');
    await shotUntil(page, 'nofull-title', 'title');
    for (const [key, want] of [['F2', '320x240'], ['F3', '320x256'], ['F1', '320x256']]) {
      await page.keyboard.press(key);
      await until(`${key}: ${want}`, 3000, async () => (await size(page)) === want);
      await still(page, key);
    }
    await page.keyboard.down('Escape');
    assert.equal(await until('the end of the run', 5000, () => pageText(page, 'message')), 'The run has ended.');
    await page.keyboard.up('Escape');
    assert.equal(await page.evaluate(() => window.zxExitStatus), 0);
    await page.close();
  });

  it('the touch Full screen choice on a phone: the game plays on', async () => {
    const page = await openPage(chromium.browser, server.url,
      { viewport: { width: 390, height: 844, isMobile: true, hasTouch: true }, before: [noFullscreen] });
    await until('the page ready', 5000, () => pageText(page, 'press'));
    await page.touchscreen.tap(195, 300);
    await shotUntil(page, 'nofull-phone-start', 'text', 3, 14, 'Press <Enter> to go full screen');
    const { x, y } = await page.$$eval('#touch button', (buttons) => {
      const box = buttons.find((b) => b.textContent === 'Full screen').getBoundingClientRect();
      return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
    });
    await page.touchscreen.tap(x, y);
    await shotUntil(page, 'nofull-phone-title', 'title');
    await still(page, 'Full screen');
    await page.close();
  });
});

describe('the controls the page shows', () => {
  // Before the page's scripts: the Keyboard API as on an AZERTY keyboard, or none.
  function azerty() {
    const labels = new Map([['KeyA', 'q'], ['KeyZ', 'w'], ['KeyQ', 'a'], ['KeyW', 'z'], ['KeyH', 'h'], ['KeyP', 'p']]);
    Object.defineProperty(navigator, 'keyboard', { value: { getLayoutMap: async () => labels }, configurable: true });
  }
  function noKeyboardApi() {
    Object.defineProperty(navigator, 'keyboard', { value: undefined, configurable: true });
  }
  for (const [what, script, climb, places] of [['the labels of an AZERTY keyboard', azerty, 'Q / W', false],
    ['QWERTY names where the browser gives no labels', noKeyboardApi, 'A / Z', true]]) {
    it(`keys by their place: ${what}`, async () => {
      const page = await openPage(chromium.browser, server.url, { before: [script] });
      await until('the press-any-key panel', 5000, () => pageText(page, 'press'));
      const rows = await until('the controls', 5000, () => page.evaluate((climb) => {
        const cells = [...document.querySelectorAll('#controls tbody tr')].map((r) => [...r.cells].map((c) => c.textContent));
        return cells[0]?.[1] === climb ? cells : null;
      }, climb));
      assert.deepEqual(rows.map((r) => r[1]), [climb, 'Space', 'right Shift', 'Enter', 'Tab', 'H', 'P', 'F12', 'Escape (hold)']);
      assert.deepEqual(rows[0], ['climb / descend', climb, 'd-pad or left stick up / down']);
      assert.equal((await pageText(page, 'controls-places')) !== null, places);
      await page.close();
    });
  }

  it('the picture has a label, and the end of a run is announced', async () => {
    const page = await openPage(chromium.browser, server.url);
    assert.deepEqual(await page.evaluate(() => {
      const canvas = document.getElementById('canvas');
      const message = document.getElementById('message');
      return [canvas.getAttribute('role'), canvas.getAttribute('aria-label'), message.getAttribute('aria-live')];
    }), ['img', "ZENTHARAX: the game's picture", 'polite']);
    const tree = await page.accessibility.snapshot({ interestingOnly: true });
    const names = [];
    const walk = (node) => { names.push(node.name); (node.children ?? []).forEach(walk); };
    walk(tree);
    assert.ok(names.includes("ZENTHARAX: the game's picture"), JSON.stringify(names));
    await page.close();
  });
});
