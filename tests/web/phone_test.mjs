// The page on a phone in headless Chromium, held both ways, and at the
// fractional pixel ratios of phones and desktops: where the picture and the
// touch controls sit, the picture's scale in whole device pixels, the top
// row that follows the game's screen, fingers that slide, and no zoom over
// the game.
//   ZX_WEB_BUILD  the built page (build-web/page)
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';
import { buttonCentre, launch, openPage, pageText, serve, shotUntil, tapButton, until } from './browser.mjs';

const webBuild = path.resolve(process.env.ZX_WEB_BUILD ?? '');
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'zx-web-phone-'));
const shot = (name) => path.join(work, `${name}.png`);

let server;
let chromium;

before(async () => {
  server = await serve(webBuild);
  chromium = await launch();
});

after(async () => {
  await chromium?.close();
  await server?.close();
  fs.rmSync(work, { recursive: true, force: true });
});

const phone = (width, height, deviceScaleFactor = 1) => ({ width, height, isMobile: true, hasTouch: true, deviceScaleFactor });

// A page of its own browser context, started as its player would (a tap, or
// a key on a desktop) and showing the game's start screen.
async function started(viewport, name) {
  const context = await chromium.browser.createBrowserContext();
  const page = await openPage(context, server.url, { viewport });
  await until('the page ready', 10000, () => pageText(page, 'press'));
  if (viewport.hasTouch) await page.touchscreen.tap(viewport.width / 2, viewport.height / 2);
  else await page.keyboard.press('KeyX');
  await shotUntil(page, shot(`${name}-start`), 'text', 3, 14, 'Press <Enter> to go full screen');
  return { page, close: () => context.close() };
}

// The boxes of the picture, of the room for it, and of every touch button
// shown, by label.
const boxes = (page) => page.evaluate(() => {
  const box = (e) => {
    const { x, y, width, height } = e.getBoundingClientRect();
    return { x, y, width, height, right: x + width, bottom: y + height };
  };
  const buttons = [...document.querySelectorAll('#touch button')]
    .filter((b) => b.textContent !== '')
    .map((b) => ({ label: b.textContent, ...box(b) }));
  return { canvas: box(document.getElementById('canvas')), stage: box(document.getElementById('stage')), buttons };
});
const overlap = (a, b) => a.x < b.right && b.x < a.right && a.y < b.bottom && b.y < a.bottom;

describe('the picture and the controls on a phone, held both ways', () => {
  // [how it is held, the screen, and the screen the page started on if it
  // was turned since]
  for (const [way, viewport, first] of [['upright', phone(390, 844)], ['on its side', phone(844, 390)],
    ['upright at 3x', phone(390, 844, 3)], ['on its side at 3x', phone(844, 390, 3)],
    ['turned on its side once started', phone(844, 390, 3), phone(390, 844, 3)]]) {
    it(`${way}: every button on the screen and clear of the picture, the picture at the largest whole scale`, async () => {
      const { page, close } = await started(first ?? viewport, `layout-${viewport.width}x${viewport.height}@${viewport.deviceScaleFactor}`);
      if (first) {
        await page.setViewport(viewport);
        await until('the picture fitted again', 5000, () => page.evaluate((height) => innerHeight === height
          && document.getElementById('canvas').getBoundingClientRect().bottom <= height, viewport.height));
      }
      await page.screenshot({ path: shot(`layout-${viewport.width}x${viewport.height}-page`) });
      const { canvas, stage, buttons } = await boxes(page);
      const ratio = viewport.deviceScaleFactor;
      assert.equal(buttons.length, 11, JSON.stringify(buttons.map((b) => b.label)));
      for (const [i, b] of buttons.entries()) {
        assert.ok(b.x >= 0 && b.y >= 0 && b.right <= viewport.width && b.bottom <= viewport.height, `${b.label} on the screen`);
        assert.ok(!overlap(b, canvas), `${b.label} clear of the picture`);
        assert.ok(b.width >= 40 && b.height >= 40, `${b.label} big enough for a thumb`);
        for (const other of buttons.slice(i + 1)) assert.ok(!overlap(b, other), `${b.label} clear of ${other.label}`);
      }
      const side = (label) => {
        const b = buttons.find((x) => x.label === label);
        return b.right <= canvas.x ? 'left' : b.x >= canvas.right ? 'right' : b.y >= canvas.bottom ? 'under' : 'elsewhere';
      };
      if (viewport.width > viewport.height) {
        assert.deepEqual(['Climb', 'Descend', 'Thrust', 'Reverse', 'Fire', 'Smart bomb'].map(side),
          ['left', 'left', 'right', 'right', 'right', 'right']);
        assert.deepEqual(buttons.filter((b) => !['left', 'right'].includes(side(b.label))), []);
        // Never below the game's own size, as it was with the buttons under it.
        assert.ok(canvas.height >= 240, `${canvas.height} high`);
      } else {
        assert.deepEqual(buttons.filter((b) => side(b.label) !== 'under'), []);
      }
      // A whole number of device pixels a game pixel, the most that fits
      // (boxes are kept to 1/64 of a pixel).
      const scale = Math.round((canvas.width * ratio) / 320);
      assert.ok(scale >= 1 && Math.abs(canvas.width * ratio - 320 * scale) < 0.1, `${canvas.width * ratio} device pixels wide`);
      assert.ok(Math.abs(canvas.height * ratio - 240 * scale) < 0.1, `${canvas.height * ratio} device pixels high`);
      assert.ok(((scale + 1) * 320) / ratio > stage.width || ((scale + 1) * 240) / ratio > stage.height,
        `${scale + 1} would fit ${stage.width} x ${stage.height}`);
      await close();
    });
  }
});

// The picture as the screen shows it, in device pixels: its width, and the
// lengths of the runs of one colour (not black) along its rows.
async function runLengths(page, ratio) {
  const { canvas } = await boxes(page);
  const png = await page.screenshot({ encoding: 'base64' });
  return page.evaluate(async (png, box) => {
    const image = await createImageBitmap(await (await fetch(`data:image/png;base64,${png}`)).blob());
    const context = new OffscreenCanvas(image.width, image.height).getContext('2d');
    context.drawImage(image, 0, 0);
    const { data } = context.getImageData(0, 0, image.width, image.height);
    const rgb = (x, y) => {
      const at = 4 * (y * image.width + x);
      return (data[at] << 16) | (data[at + 1] << 8) | data[at + 2];
    };
    const lengths = new Set();
    for (let y = box.y; y < box.bottom; y += 1) {
      for (let x = box.x; x < box.right;) {
        let end = x + 1;
        while (end < box.right && rgb(end, y) === rgb(x, y)) end += 1;
        if (rgb(x, y) !== 0) lengths.add(end - x);
        x = end;
      }
    }
    return { width: box.right - box.x, lengths: [...lengths].sort((a, b) => a - b) };
  }, png, Object.fromEntries(['x', 'y', 'right', 'bottom'].map((k) => [k, Math.round(canvas[k] * ratio)])));
}

describe('at a fractional device pixel ratio', () => {
  for (const [what, viewport] of [['a desktop at 150 %', { width: 1000, height: 800, deviceScaleFactor: 1.5 }],
    ['a phone at 2.625', phone(844, 390, 2.625)]]) {
    it(`${what}: every game pixel is the same whole number of device pixels wide`, async () => {
      const { page, close } = await started(viewport, `ratio-${viewport.deviceScaleFactor}`);
      const { width, lengths } = await runLengths(page, viewport.deviceScaleFactor);
      const scale = width / 320;
      assert.ok(Number.isInteger(scale), `${width} device pixels for 320 game pixels`);
      assert.deepEqual(lengths.filter((n) => n % scale !== 0), [], `runs of ${lengths.join(', ')} at ${scale}`);
      await close();
    });
  }
});

describe('the touch controls in play', () => {
  let page;
  let close;
  let client;
  before(async () => {
    ({ page, close } = await started(phone(390, 844), 'touch'));
    client = await page.createCDPSession();
    // Every key the game takes from the page, in order.
    await page.evaluate(() => {
      window.zxTaken = [];
      const take = Module.takeKey;
      Module.takeKey = () => {
        const key = take();
        if (key) window.zxTaken.push(`${key.code} ${key.down ? 'down' : 'up'}`);
        return key;
      };
    });
  });
  after(async () => {
    await client.detach();
    await close();
  });

  const topRow = () => page.$$eval('#touch .choice', (row) => row.map((b) => b.textContent));
  const centre = (label) => buttonCentre(page, label);
  const tap = (label) => tapButton(page, label);
  const taken = () => page.evaluate(() => window.zxTaken);
  const takenUntil = (what, keys) => until(what, 5000, async () => {
    const all = await taken();
    return all.length >= keys.length && all;
  });
  const clearTaken = () => page.evaluate(() => { window.zxTaken = []; });
  const finger = (type, point) => client.send('Input.dispatchTouchEvent',
    { type, touchPoints: point ? [{ ...point, id: 1 }] : [] });

  it('the top row follows the screen: the start screen\'s choices, the title\'s, then play\'s', async () => {
    assert.deepEqual(await topRow(), ['Full screen', 'Window', 'Quit', '']);
    await tap('Window');
    await shotUntil(page, shot('touch-title'), 'title');
    assert.deepEqual(await topRow(), ['Continue', '', '', '']);
    await tap('Continue');
    await shotUntil(page, shot('touch-play'), 'gone', 8, 5, 'KEYS:');
    assert.deepEqual(await topRow(), ['Pause', 'New game', 'Full screen', '']);
  });

  it('a finger that slides from Climb to Descend, then onto the picture, lets go of each button it leaves',
    async () => {
      await clearTaken();
      await finger('touchStart', await centre('Climb'));
      await takenUntil('climb pressed', ['KeyA down']);
      await finger('touchMove', await centre('Descend'));
      await takenUntil('descend pressed', ['KeyA down', 'KeyA up', 'KeyZ down']);
      assert.deepEqual(await page.$$eval('#touch .held', (held) => held.map((b) => b.textContent)), ['Descend']);
      await finger('touchMove', { x: 195, y: 100 });
      await takenUntil('descend let go', ['KeyA down', 'KeyA up', 'KeyZ down', 'KeyZ up']);
      await finger('touchEnd');
      assert.deepEqual(await taken(), ['KeyA down', 'KeyA up', 'KeyZ down', 'KeyZ up']);
      assert.deepEqual(await page.$$eval('#touch .held', (held) => held.length), 0);
    });

  it('in play the top row starts a new game, and goes full screen and back to the window from one place', async () => {
    await clearTaken();
    await tap('New game');
    assert.deepEqual(await takenUntil('the new game', ['F12 down', 'F12 up']), ['F12 down', 'F12 up']);
    // Full screen, and back to the window, from the same place.
    await tap('Full screen');
    await until('the full screen mode', 5000, async () => (await topRow())[2] === 'Window');
    await tap('Window');
    await until('the window again', 5000, async () => (await topRow())[2] === 'Full screen');
  });

  it('no pinch or double-tap zoom anywhere on the screen in play, held either way', async () => {
    for (const viewport of [phone(390, 844), phone(844, 390)]) {
      await page.setViewport(viewport);
      const zooming = await page.evaluate(() => {
        // The browser zooms under a finger unless the element there or one
        // around it says otherwise.
        const zooms = (x, y) => {
          for (let e = document.elementFromPoint(x, y); e; e = e.parentElement) {
            if (['none', 'pan-x', 'pan-y', 'pan-x pan-y'].includes(getComputedStyle(e).touchAction)) return false;
          }
          return true;
        };
        // Every 10 pixels of the screen, in play all the game's or its buttons'.
        const zoomed = [];
        for (let y = 0; y < innerHeight; y += 10) {
          for (let x = 0; x < innerWidth; x += 10) {
            if (zooms(x, y)) zoomed.push(`${document.elementFromPoint(x, y)?.tagName} at ${x},${y}`);
          }
        }
        return zoomed;
      });
      assert.deepEqual(zooming, [], `${viewport.width} x ${viewport.height}`);
    }
  });
});
