// The browser page's own controls in headless Chromium: a standard-mapping
// pad (the Gamepad API mocked), keys by their place, the pause when the
// player leaves, the hall of fame kept across visits, the touch controls of
// a phone, an out-of-memory stop, and what the build puts beside the page.
// The keys the game read are taken from the replays the page keeps.
//   ZX_WEB_BUILD  the built page (build-web/page)
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';
import { buttonCentre, grab, launch, openPage, pageText, serve, shotUntil, sleep, tapButton, until } from './browser.mjs';

const webBuild = path.resolve(process.env.ZX_WEB_BUILD ?? '');
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'zx-web-controls-'));
const shot = (name) => path.join(work, `${name}.png`);

let server;
let chromium;

// A replay of 40 MB (more than the 16 MB a fixed heap held), whose last
// line is damaged: the game must read it all to say so.
function hugeReplay() {
  const file = path.join(work, 'huge.replay');
  const cmake = fs.readFileSync(new URL('../../CMakeLists.txt', import.meta.url), 'utf8');
  const lines = [`zentharax-replay 2 version=${cmake.match(/project\(zentharax VERSION (\S+)/)[1]}`];
  let poll = 1;
  for (let size = 0; size < 40e6; poll += 2) {
    lines.push(`${poll} 57 down`, `${poll + 1} 57 up`);
    size += lines.at(-2).length + lines.at(-1).length + 2;
  }
  lines.push('banana');
  fs.writeFileSync(file, `${lines.join('\n')}\n`);
  return { file, lines: lines.length };
}
let huge;

before(async () => {
  huge = hugeReplay();
  server = await serve(webBuild, { 'huge.replay': huge.file });
  chromium = await launch();
});

after(async () => {
  await chromium?.close();
  server?.close();
  fs.rmSync(work, { recursive: true, force: true });
});

// Before the page's scripts: navigator.getGamepads shows window.zxPad, a
// standard-mapping pad at rest, once the test plugs it in (with the
// gamepadconnected a browser sends then).
function mockGamepads() {
  window.zxPlugPad = () => {
    window.zxPad = {
      index: 0, id: 'test pad', connected: true, mapping: 'standard',
      buttons: Array.from({ length: 17 }, () => ({ pressed: false, value: 0 })), axes: [0, 0, 0, 0],
    };
    window.dispatchEvent(Object.assign(new Event('gamepadconnected'), { gamepad: window.zxPad }));
  };
  navigator.getGamepads = () => [window.zxPad ?? null, null, null, null];
}

const setButton = (page, b, value) => page.evaluate((b, value) => {
  window.zxPad.buttons[b] = { pressed: value > 0.5, value };
}, b, value);
const setAxis = (page, a, value) => page.evaluate((a, value) => { window.zxPad.axes[a] = value; }, a, value);

// A control held for a few passes of the game, then let go for as long.
async function hold(page, control) {
  await control(1);
  await sleep(150);
  await control(0);
  await sleep(150);
}

// The hall of fame as the page reads it from the game: [caption, entries].
const hall = (page) => page.evaluate(() => {
  const [caption, ...lines] = Module.ccall('zx_hall_of_fame', 'string', [], []).trim().split('\n');
  return [caption, lines.map((line) => line.split('\t'))];
});

// The key events of a kept game's replay, as [scancode, 'down' | 'up'],
// of the scancodes asked for.
const keysOf = (page, replayPath, scancodes) => page.evaluate((replayPath, scancodes) => {
  const text = Module.FS.readFile(replayPath, { encoding: 'utf8' });
  return text.split('\n').map((line) => line.split(' '))
    .filter((f) => f.length === 3 && (f[2] === 'down' || f[2] === 'up') && scancodes.includes(Number(f[1])))
    .map((f) => [Number(f[1]), f[2]]);
}, replayPath, scancodes);

// The score's six cells (from cell 14 of row 0), each as the pixels lit in
// the score's colour (the commonest there). The text is drawn over the
// scanner, whose dots may light other pixels of the cells.
async function scoreCells(page) {
  const canvas = await grab(page);
  const count = new Map();
  for (let y = 0; y < 8; y += 1) {
    for (let x = 112; x < 160; x += 1) {
      const c = canvas.pixel(x, y);
      if (c !== '0,0,0') count.set(c, (count.get(c) ?? 0) + 1);
    }
  }
  const colour = [...count].sort((a, b) => b[1] - a[1])[0]?.[0];
  const cells = [];
  for (let cell = 0; cell < 6; cell += 1) {
    let lit = '';
    for (let y = 0; y < 8; y += 1) for (let x = 0; x < 8; x += 1) lit += canvas.pixel(112 + 8 * cell + x, y) === colour ? '#' : '.';
    cells.push(lit);
  }
  return cells;
}

// Points, so that the game is kept: thrust across the world, firing and
// sweeping up and down, with a smart bomb now and then, until the score
// shows a figure other than 0 (a cell missing a pixel of the 0, which most
// of its cells show at the start).
async function scorePoints(page) {
  const start = await scoreCells(page);
  const zero = start.sort((a, b) => start.filter((c) => c === b).length - start.filter((c) => c === a).length)[0];
  const shows = (cells) => cells.some((c) => [...zero].some((p, i) => p === '#' && c[i] !== '#'));
  // In two readings a little apart, in case a dot is drawn over a figure.
  const scored = async () => shows(await scoreCells(page)) && (await sleep(100), shows(await scoreCells(page)));
  const sent = [];  // the key events, as the game's replay will have them
  const down = async (key, scancode) => { await page.keyboard.down(key); sent.push([scancode, 'down']); };
  const up = async (key, scancode) => { await page.keyboard.up(key); sent.push([scancode, 'up']); };
  await down('ShiftRight', 54);
  // Sweeps until the score shows, for as long as 90 s of the clock: a loaded
  // machine draws fewer frames a sweep, so no count of sweeps is enough.
  const deadline = Date.now() + 90000;
  for (let i = 0; Date.now() < deadline && !(await scored()); i += 1) {
    const [sweep, scancode] = i % 2 === 0 ? ['KeyA', 30] : ['KeyZ', 44];
    await down(sweep, scancode);
    for (let j = 0; j < 6; j += 1) {
      await down('Enter', 28);
      await up('Enter', 28);
      await sleep(100);
    }
    await up(sweep, scancode);
    await down('Tab', 15);
    await up('Tab', 15);
  }
  await up('ShiftRight', 54);
  await sleep(150);
  assert.ok(await scored(), 'points scored');
  return sent;
}

const pressed = (...scancodes) => scancodes.flatMap((s) => [[s, 'down'], [s, 'up']]);

// (the ship or an enemy may stand over part of the word)
const isPaused = (page, name) => shotUntil(page, shot(name), 'shown', 16, 20, 'PAUSED');
const isRunning = (page, name) => shotUntil(page, shot(name), 'gone', 16, 20, 'PAUSED');

describe('a pad, keys by place, leaving the tab, and the hall of fame kept across visits', () => {
  const context = {};
  let page;
  before(async () => {
    context.browser = await chromium.browser.createBrowserContext({
      downloadBehavior: { policy: 'allow', downloadPath: work },
    });
    page = await openPage(context.browser, server.url, { before: [mockGamepads] });
  });
  after(() => context.browser.close());

  it('starts with no games kept', async () => {
    assert.deepEqual(await until('the table read', 5000, () => page.evaluate(() => window.Module.calledRun && document.title)),
      'ZENTHARAX');
    assert.equal(await pageText(page, 'hall'), null, 'no table shown');
  });

  it('a pad plugged in after the page loaded: its right face button continues in a window, left face starts play',
    async () => {
      await page.keyboard.press('KeyX');
      await shotUntil(page, shot('pad-start'), 'text', 3, 16, 'Press <c> to continue windowed');
      await page.evaluate(() => window.zxPlugPad());
      await hold(page, (v) => setButton(page, 1, v));
      await shotUntil(page, shot('pad-title'), 'title');
      await hold(page, (v) => setButton(page, 2, v));
      await shotUntil(page, shot('pad-play'), 'gone', 8, 5, 'KEYS:');
    });

  let scoring;
  it('every pad control held and let go; Start pauses and resumes', async () => {
    // Points first, while the first ship is fresh, so that the game is kept.
    scoring = await scorePoints(page);
    for (const b of [0, 2, 3, 4, 5]) await hold(page, (v) => setButton(page, b, v));
    // The right trigger by its travel: a light touch does nothing.
    await hold(page, (v) => setButton(page, 7, v * 0.2));
    await hold(page, (v) => setButton(page, 7, v));
    for (const b of [12, 13]) await hold(page, (v) => setButton(page, b, v));
    await hold(page, (v) => setAxis(page, 1, -v));
    await hold(page, (v) => setAxis(page, 1, v));
    // Unused: the left trigger, the stick clicks, d-pad left and right, home,
    // the left stick sideways and the right stick.
    for (const b of [6, 10, 11, 14, 15, 16]) await hold(page, (v) => setButton(page, b, v));
    for (const a of [0, 2, 3]) await hold(page, (v) => setAxis(page, a, v));
    await hold(page, (v) => setButton(page, 9, v));
    await isPaused(page, 'pad-paused');
    await hold(page, (v) => setButton(page, 9, v));
    await isRunning(page, 'pad-resumed');
  });

  it('keys by place: on AZERTY the key at A (labelled Q) climbs; the one labelled A does not', async () => {
    const client = await page.createCDPSession();
    const key = async (code, label, vk) => {
      const common = { code, key: label, windowsVirtualKeyCode: vk, nativeVirtualKeyCode: vk };
      await client.send('Input.dispatchKeyEvent', { type: 'keyDown', text: label, ...common });
      await sleep(150);
      await client.send('Input.dispatchKeyEvent', { type: 'keyUp', ...common });
      await sleep(150);
    };
    await key('KeyA', 'q', 81);
    await key('KeyQ', 'a', 65);
    await client.detach();
  });

  it('a key held from the keyboard and the pad stays down until both let go, whichever lets go first', async () => {
    const climbKey = (v) => (v ? page.keyboard.down('KeyA') : page.keyboard.up('KeyA'));
    const dpadUp = (v) => setButton(page, 12, v);
    for (const [first, second] of [[climbKey, dpadUp], [dpadUp, climbKey]]) {
      await first(1);
      await sleep(150);
      await second(1);
      await sleep(150);
      await first(0);
      await sleep(150);
      await second(0);
      await sleep(150);
    }
  });

  it('leaving the tab or the window pauses a game in play; it stays paused until the player resumes', async () => {
    const blur = () => page.evaluate(() => window.dispatchEvent(new Event('blur')));
    const hidden = (yes) => page.evaluate((yes) => {
      Object.defineProperty(document, 'hidden', { value: yes, configurable: true });
      document.dispatchEvent(new Event('visibilitychange'));
    }, yes);
    await blur();
    await isPaused(page, 'left-paused');
    // Leaving again while paused does not resume it.
    await blur();
    await hidden(true);
    await hidden(false);
    await sleep(400);
    await isPaused(page, 'left-still-paused');
    await page.keyboard.press('KeyP');
    await isRunning(page, 'left-resumed');
    await hidden(true);
    await isPaused(page, 'hidden-paused');
    await hidden(false);
    await page.keyboard.press('KeyP');
    await isRunning(page, 'hidden-resumed');
  });

  it('Back starts a new game and Escape ends the run: both games are kept with every key they read', async () => {
    await hold(page, (v) => setButton(page, 8, v));
    await sleep(300);
    await scorePoints(page);
    await page.keyboard.down('Escape');
    await until('the end of the run', 5000, () => pageText(page, 'message'));
    await page.keyboard.up('Escape');
    await until('the games in IndexedDB', 5000, () => page.evaluate(() => window.zxKept >= 2));
    const [caption, entries] = await hall(page);
    assert.equal(entries.length, 2);
    assert.equal(caption, `ZENTHARAX  best ${entries[0][0].padStart(6, '0')}`);
    const read = [28, 57, 15, 35, 54, 30, 44, 25, 16, 46, 1];
    const first = (await Promise.all(entries.map(async (e) => keysOf(page, e[4], read)))).find((k) => k[0]?.[0] === 57);
    assert.ok(first, 'the first game is kept');
    assert.deepEqual(first, [
      [57, 'up'],  // the left face button that started play, let go in it
      ...scoring,
      ...pressed(28, 57, 15, 35, 54, 54, 30, 44, 30, 44),  // the pad's controls, each once
      ...pressed(25, 25),  // Start twice
      ...pressed(30, 16),  // AZERTY: the place of A, then of Q
      ...pressed(30, 30),  // A held by the keyboard and the d-pad: once each time
      ...pressed(25, 25, 25, 25),  // left (paused), P, hidden (paused), P
    ]);
  });

  it('a kept game survives a reload: the table, the caption\'s best score, and its replay to save or watch', async () => {
    const before = await hall(page);
    await Promise.all([page.waitForNavigation(), page.click('#again')]);
    const rows = await until('the table on the page', 5000, () => page.evaluate(() => {
      const body = document.getElementById('hall-rows');
      return body.closest('[hidden]') ? null : [...body.rows].map((r) => [...r.cells].map((c) => c.textContent));
    }));
    assert.deepEqual(rows.map((r) => [r[0], r[1], r[5], r[6]]),
      before[1].map((e, i) => [String(i + 1), e[0].padStart(6, '0'), 'Watch', 'Download']));
    // (document.title runs its spaces together)
    assert.equal(await page.title(), before[0].replace(/ +/g, ' '));
    assert.deepEqual(await hall(page), before);

    // Download the last game's replay.
    const last = before[1].length;
    await page.click(`#hall-rows tr:nth-child(${last}) td:nth-child(7) button`);
    const name = path.basename(before[1][last - 1][4]);
    const saved = await until('the download', 5000, () => fs.existsSync(path.join(work, name)) && path.join(work, name));
    const kept = await page.evaluate((p) => Array.from(Module.FS.readFile(p)), before[1][last - 1][4]);
    assert.deepEqual([...fs.readFileSync(saved)], kept);

    // Watch it.
    await page.click(`#hall-rows tr:nth-child(${last}) td:nth-child(6) button`);
    assert.equal(await until('the watched game to its end', 40000, () => pageText(page, 'message')),
      'The replay has ended, exactly as it was recorded.');
    assert.equal(await page.evaluate(() => window.zxExitStatus), 0);

    // Play the saved file, chosen from disk, and a damaged copy of it.
    const damaged = path.join(work, 'damaged copy.replay');
    const lines = fs.readFileSync(saved, 'utf8').split('\n');
    fs.writeFileSync(damaged, [lines[0], 'banana', ...lines.slice(2)].join('\n'));
    for (const [file, want] of [[saved, /^The replay has ended, exactly as it was recorded\.$/],
      [damaged, /^zentharax: \/loaded\/damaged_copy\.replay:2: /]]) {
      await Promise.all([page.waitForNavigation(), page.click('#again')]);
      const input = await until('the file chooser', 5000, () => page.$('#replay-file'));
      await until('the table read', 5000, () => page.evaluate(() => document.title !== 'ZENTHARAX'));
      await input.uploadFile(file);
      assert.match(await until(`${path.basename(file)} played`, 40000, () => pageText(page, 'message')), want);
    }
  });

  it('every button works from the keyboard, in the order of the page, with its focus shown', async () => {
    assert.equal(await page.evaluate(() => document.activeElement.id), 'again');
    await Promise.all([page.waitForNavigation({ timeout: 5000 }), page.keyboard.press('Enter')]);
    await until('the table read', 5000, () => page.evaluate(() => document.title !== 'ZENTHARAX'));
    // The focused element: its button's text or its id, its row, whether its focus shows.
    const focused = () => page.evaluate(() => {
      const e = document.activeElement;
      return [e.id || e.textContent, e.closest('tr')?.sectionRowIndex ?? null, getComputedStyle(e).outlineStyle !== 'none'];
    });
    const order = [];
    for (let i = 0; i < 5; i += 1) {
      await page.keyboard.press('Tab');
      order.push(await focused());
    }
    assert.deepEqual(order, [['Watch', 0, true], ['Download', 0, true], ['Watch', 1, true], ['Download', 1, true],
      ['replay-file', null, true]]);
    assert.deepEqual(await page.evaluate(() => [document.getElementById('press').hidden, window.zxPresents.length]),
      [false, 0], 'Tab starts no run');
    // Back to the last game's buttons: Space works Download (a second
    // download of one file the browser may hold back), Enter watches.
    await page.keyboard.down('Shift');
    await page.keyboard.press('Tab');
    await page.keyboard.up('Shift');
    assert.deepEqual(await focused(), ['Download', 1, true]);
    await page.evaluate(() => document.activeElement.addEventListener('click', () => { window.zxDownloads = 1; }));
    await page.keyboard.press('Space');
    await until('Download worked', 5000, () => page.evaluate(() => window.zxDownloads === 1));
    assert.equal(await pageText(page, 'press') !== null, true, 'still the start panel');
    await page.keyboard.down('Shift');
    await page.keyboard.press('Tab');
    await page.keyboard.up('Shift');
    await page.keyboard.press('Enter');
    assert.equal(await until('the watched game to its end', 40000, () => pageText(page, 'message')),
      'The replay has ended, exactly as it was recorded.');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'again');
    await Promise.all([page.waitForNavigation({ timeout: 5000 }), page.keyboard.press('Space')]);
    assert.match(await until('the press-any-key panel again', 5000, () => pageText(page, 'press')), /Press any key/);
  });
});

describe('tabs of one browser', () => {
  it('each keeps its game, though another tab read the store before it, also as it goes out of sight', async () => {
    const context = await chromium.browser.createBrowserContext();
    // B hears nothing of what the others keep (as a word still on its way),
    // though they hear of its games: its keep merges with the store. C hears
    // of both, and holds their games when it keeps its own with no read
    // first, as it is hidden.
    const noWord = () => {
      window.BroadcastChannel = class extends window.BroadcastChannel {
        addEventListener() {}
      };
    };
    const tabs = [['a', await openPage(context, server.url)], ['b', await openPage(context, server.url, { before: [noWord] })],
      ['c', await openPage(context, server.url)]];
    for (const [, page] of tabs) await until('the table read', 5000, () => page.evaluate(() => window.Module.calledRun));
    // All on "Press any key", each having read the empty store; then each
    // plays in turn (a tab at the back is paused).
    for (const [name, page] of tabs) {
      await page.bringToFront();
      await page.keyboard.press('KeyX');
      await shotUntil(page, shot(`tabs-start-${name}`), 'text', 3, 16, 'Press <c> to continue windowed');
      await page.keyboard.press('KeyC');
      await shotUntil(page, shot(`tabs-title-${name}`), 'title');
      await page.keyboard.press('Space');
      await shotUntil(page, shot(`tabs-play-${name}`), 'gone', 8, 5, 'KEYS:');
      await scorePoints(page);
      if (name === 'c') {
        await page.evaluate(() => {
          Object.defineProperty(document, 'hidden', { value: true, configurable: true });
          document.dispatchEvent(new Event('visibilitychange'));
        });
      } else {
        await page.keyboard.down('Escape');
        await until('the run ended', 5000, () => pageText(page, 'message'));
        await page.keyboard.up('Escape');
      }
      await until('the game kept', 5000, () => page.evaluate(() => window.zxKept >= 1));
    }
    const visit = await openPage(context, server.url);
    // (the caption names the best score once the table is read)
    await until('the table read', 5000, () => visit.evaluate(() => document.title !== 'ZENTHARAX'));
    const [, kept] = await hall(visit);
    // (C's game runs on: its directory is listed, as the table is asked of
    // a game that has ended)
    const dir = path.dirname(kept[0][4]);
    const listed = (page) => page.evaluate((dir) => Module.FS.readdir(dir).filter((f) => f.endsWith('.replay'))
      .map((f) => `${dir}/${f}`), dir);
    const [a, b] = await Promise.all(tabs.slice(0, 2).map(async ([, page]) => (await hall(page))[1].map((e) => e[4])));
    const c = await listed(tabs[2][1]);
    assert.equal(b.length, 2, 'B merged with the store');
    assert.equal(c.length, 3, 'C held the others\' games');
    assert.deepEqual(kept.map((e) => e[4]).sort(), [...new Set([...a, ...b, ...c])].sort());
    assert.equal(kept.length, 3, JSON.stringify(kept));
    await context.close();
  });
});

describe('a game in play when the page goes', () => {
  it('is kept as the tab hides, withdrawn as it comes back, kept as the page reloads, and its replay ends as recorded',
    async () => {
      const context = await chromium.browser.createBrowserContext();
      const page = await openPage(context, server.url);
      // The names of the files in the browser's store.
      const stored = () => page.evaluate(() => new Promise((resolve, reject) => {
        const opening = indexedDB.open('zentharax', 1);
        opening.onerror = () => reject(opening.error);
        opening.onsuccess = () => {
          const keys = opening.result.transaction('files').objectStore('files').getAllKeys();
          keys.onsuccess = () => {
            opening.result.close();
            resolve(keys.result.map((k) => k.slice(k.lastIndexOf('/') + 1)));
          };
        };
      }));
      const replaysStored = async () => (await stored()).filter((name) => name.endsWith('.replay')).length;
      const hidden = (yes) => page.evaluate((yes) => {
        Object.defineProperty(document, 'hidden', { value: yes, configurable: true });
        document.dispatchEvent(new Event('visibilitychange'));
      }, yes);
      await until('the page ready', 5000, () => pageText(page, 'press'));
      await page.keyboard.press('KeyX');
      await shotUntil(page, shot('going-start'), 'text', 3, 16, 'Press <c> to continue windowed');
      await page.keyboard.press('KeyC');
      await shotUntil(page, shot('going-title'), 'title');
      await page.keyboard.press('Space');
      await shotUntil(page, shot('going-play'), 'gone', 8, 5, 'KEYS:');
      await scorePoints(page);
      assert.equal(await replaysStored(), 0);
      await hidden(true);
      await until('the game kept as the tab hid', 5000, async () => (await replaysStored()) === 1);
      await hidden(false);
      await until('the game withdrawn as the tab came back', 5000, async () => (await replaysStored()) === 0);
      await page.keyboard.press('KeyP');
      await isRunning(page, 'going-resumed');
      // A tab closed or reloaded is hidden first, then goes: the game is kept once.
      await hidden(true);
      await until('the game kept as the tab hid again', 5000, async () => (await replaysStored()) === 1);
      await page.evaluate(() => window.dispatchEvent(new PageTransitionEvent('pagehide', { persisted: false })));
      // (a read of the store waits for any write begun before it)
      assert.equal(await replaysStored(), 1, 'kept once');
      await page.reload();
      await until('the table read', 5000, () => page.evaluate(() => document.title !== 'ZENTHARAX'));
      const [, entries] = await hall(page);
      assert.equal(entries.length, 1);
      assert.ok(Number(entries[0][0]) > 0, `score ${entries[0][0]}`);
      await page.click('#hall-rows tr:nth-child(1) td:nth-child(6) button');
      assert.equal(await until('the kept game watched to its end', 90000, () => pageText(page, 'message')),
        'The replay has ended, exactly as it was recorded.');
      await context.close();
    });
});

describe('a pad on the page\'s panels', () => {
  it('Start starts the run, saying what brings the sound; the bottom face button plays again; the d-pad moves the focus',
    async () => {
      const context = await chromium.browser.createBrowserContext();
      const page = await openPage(context, server.url, { before: [mockGamepads, () => window.zxPlugPad()] });
      // Up to the start, the page is only read and the pad moved with no
      // gesture (page.evaluate would lend one), as a pad player's page has
      // none: the browser then holds the sound back.
      const client = await page.createCDPSession();
      const quietly = async (expression) => (await client.send('Runtime.evaluate',
        { expression, returnByValue: true, userGesture: false })).result.value;
      const padLine = "document.getElementById('press').hidden ? null : document.getElementById('press-line').textContent";
      assert.equal(await until('the line for a pad', 5000, async () => {
        const line = await quietly(padLine);
        return /Start, to start$/.test(line ?? '') && line;
      }), "Press any key, or the pad's bottom face button or Start, to start");
      await quietly('window.zxPad.buttons[9] = { pressed: true, value: 1 }');
      await sleep(150);
      await quietly('window.zxPad.buttons[9] = { pressed: false, value: 0 }');
      assert.equal(await until('the line on the sound', 5000, () => quietly(
        "document.getElementById('sound-hint').hidden ? null : document.getElementById('sound-hint').textContent")),
      'No sound yet: the browser starts it at the first key, click or tap.');
      assert.equal(await quietly('navigator.userActivation.hasBeenActive'), false);
      await client.detach();
      await shotUntil(page, shot('pad-page-start'), 'text', 3, 16, 'Press <c> to continue windowed');
      // The first key brings the sound, and the line goes.
      await page.keyboard.press('KeyX');
      await until('the line on the sound gone', 5000, async () => (await pageText(page, 'sound-hint')) === null);
      await page.keyboard.down('Escape');
      await until('the end of the run', 5000, () => pageText(page, 'message'));
      await page.keyboard.up('Escape');
      await Promise.all([page.waitForNavigation({ timeout: 5000 }), hold(page, (v) => setButton(page, 0, v))]);
      await until('the start panel again', 5000, () => pageText(page, 'press'));
      await until('the pad seen', 5000, () => page.evaluate(() => /Start/.test(document.getElementById('press-line').textContent)));
      const focused = () => page.evaluate(() => document.activeElement.id);
      await hold(page, (v) => setButton(page, 13, v));
      assert.equal(await focused(), 'replay-file');
      await hold(page, (v) => setButton(page, 12, v));
      assert.equal(await focused(), 'replay-file', 'the only stop, from either side');
      await context.close();
    });
});

describe('on a phone-sized touch screen', () => {
  const context = {};
  let page;
  before(async () => {
    context.browser = await chromium.browser.createBrowserContext();
    page = await openPage(context.browser, server.url,
      { viewport: { width: 390, height: 844, isMobile: true, hasTouch: true, deviceScaleFactor: 1 } });
  });
  after(() => context.browser.close());

  const centre = (label) => buttonCentre(page, label);
  const tap = (label) => tapButton(page, label);

  it('a tap starts the page; a tap on Window leaves the start screen, one on Continue the title', async () => {
    await until('the page ready', 5000, () => pageText(page, 'press'));
    await page.touchscreen.tap(195, 300);
    await shotUntil(page, shot('phone-start'), 'text', 3, 14, 'Press <Enter> to go full screen');
    await page.screenshot({ path: shot('phone-start-page') });
    await tap('Window');
    await shotUntil(page, shot('phone-title'), 'title');
    await tap('Continue');
    await shotUntil(page, shot('phone-play'), 'gone', 8, 5, 'KEYS:');
  });

  it('thrust and fire held together by two fingers, smart bombs by a third; Quit held ends the run; the game is kept',
    async () => {
      const client = await page.createCDPSession();
      // Every touch event names the fingers on the screen after it.
      const fingers = (type, ...points) => client.send('Input.dispatchTouchEvent', { type, touchPoints: points });
      const thrust = { ...(await centre('Thrust')), id: 1 };
      const fire = { ...(await centre('Fire')), id: 2 };
      for (let i = 0; i < 3; i += 1) {
        await fingers('touchStart', thrust);
        await fingers('touchStart', thrust, fire);
        await sleep(700);
        if (i === 0) {
          assert.deepEqual(await page.$$eval('#touch .held', (held) => held.map((b) => b.textContent)), ['Thrust', 'Fire']);
          await page.screenshot({ path: shot('phone-play-page') });
        }
        await fingers('touchEnd');
        await tap('Smart bomb');
      }
      await sleep(150);
      await fingers('touchStart', { ...(await centre('Quit (hold)')), id: 4 });
      await until('the end of the run', 5000, () => pageText(page, 'message'));
      await fingers('touchEnd');
      await until('the game in IndexedDB', 5000, () => page.evaluate(() => window.zxKept >= 1));
      const [, entries] = await hall(page);
      const keys = await keysOf(page, entries[0][4], [54, 28, 15, 1]);
      const round = [[28, 'down'], [28, 'up'], [54, 'down'], [54, 'up'], [15, 'down'], [15, 'up']];
      for (let i = 0; i < 3; i += 1) {
        const six = keys.slice(6 * i, 6 * i + 6);
        assert.deepEqual(six.slice(0, 2).map((k) => k[1]), ['down', 'down'], JSON.stringify(keys));
        assert.deepEqual([...six].sort(), [...round].sort(), JSON.stringify(keys));
      }
      assert.deepEqual(keys.slice(18), [[1, 'down']]);
      await client.detach();
    });
});

describe('the page around the game', () => {
  it('shows a line when the browser gives the game no more memory, and the sound stops', async () => {
    const page = await openPage(chromium.browser, server.url);
    await until('the page ready', 5000, () => pageText(page, 'press'));
    await page.keyboard.press('KeyX');
    await until('the game running', 5000, () => page.evaluate(() => window.zxPresents.length > 10));
    // Memory taken a quarter gigabyte at a time, as a huge replay would,
    // until the heap can grow no more.
    await page.evaluate(() => {
      setTimeout(() => {
        for (let size = 1 << 28; size >= 4096; size >>= 1) while (Module._malloc(size));
      }, 0);
    });
    assert.match(await until('the message', 5000, () => pageText(page, 'message')), /^zentharax: out of memory: /);
    assert.deepEqual(await page.evaluate(() => window.zxAudioContexts.map((c) => c.state)), ['closed']);
    await page.close();
  });

  it('the heap grows: a 40 MB replay is read to its last line', async () => {
    const page = await openPage(chromium.browser, `${server.url}?replay=huge.replay`);
    await until('the page ready', 5000, () => pageText(page, 'press'));
    await page.keyboard.press('KeyX');
    assert.equal(await until('the message', 20000, () => pageText(page, 'message')),
      `zentharax: huge.replay:${huge.lines}: not a poll number: 'banana'`);
    await page.close();
  });

  it('a part of the page that does not load: one line that names it and why', async () => {
    const missing = path.join(work, 'missing');
    for (const [name, why] of [['zentharax.data', '404 Not Found'], ['zentharax.wasm', '404 Not Found'],
      ['zentharax.js', 'the browser could not fetch or run it'], ['layout.js', 'the browser could not fetch it'],
      ['touch.js', 'the browser could not fetch it'], ['offline.js', 'the browser could not fetch it'],
      ['layout.css', 'the browser could not fetch it']]) {
      const host = await serve(webBuild, { [name]: missing });
      const page = await openPage(chromium.browser, host.url);
      try {
        assert.equal(await until(`${name} missing`, 5000, () => pageText(page, 'message')),
          `zentharax: ${name} could not be loaded: ${why}`);
      } finally {
        await page.close();
        host.close();
      }
    }
    const page = await openPage(chromium.browser, `file://${webBuild}/index.html`);
    assert.match(await until('the page from a file', 5000, () => pageText(page, 'message')),
      /^zentharax: zentharax\.(wasm|data) could not be loaded: .*: serve its directory with script\/web serve or any web server\)$/);
    await page.close();
  });

  it('the build puts the page\'s files alone in its directory', () => {
    assert.deepEqual(fs.readdirSync(webBuild).sort(),
      ['icon-16.png', 'icon-192.png', 'icon-32.png', 'icon-512.png', 'index.html', 'layout.css', 'layout.js',
        'manifest.webmanifest', 'offline.js', 'service-worker.js', 'touch.js', 'zentharax.data', 'zentharax.js',
        'zentharax.wasm']);
  });
});
