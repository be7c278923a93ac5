// Where the page asks for a score board, in headless Chromium: only at the
// address the page itself names (as the score server fills it in), of its
// own origin; a page from a plain static host asks none.
//   ZX_WEB_BUILD  the built page (build-web/page)
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';
import { launch, openPage, pageText, serve, until } from './browser.mjs';

const webBuild = path.resolve(process.env.ZX_WEB_BUILD ?? '');
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'zx-web-board-'));

let chromium;
before(async () => { chromium = await launch(); });
after(async () => {
  await chromium?.close();
  fs.rmSync(work, { recursive: true, force: true });
});

// The built page with its board named (null: as built, for a static host).
function pageNaming(board) {
  const built = fs.readFileSync(path.join(webBuild, 'index.html'), 'utf8');
  const tag = '<meta name="zentharax-board" content="">';
  assert.ok(built.includes(tag), 'the page has an empty board tag');
  const file = path.join(work, `index-${Math.random().toString(36).slice(2)}.html`);
  fs.writeFileSync(file, board === null ? built : built.replace(tag, `<meta name="zentharax-board" content="${board}">`));
  return file;
}

describe('the board the page asks', () => {
  const list = path.join(work, 'scores.json');
  before(() => fs.writeFileSync(list, '{"entries": []}'));
  for (const [host, board, asked] of [
    ['a static host', null, []],
    ['the score server, its board at the root', '/', ['/api/daily', '/api/scores?limit=1']],
    ['a server with its board under a path', '/board/', ['/board/api/daily', '/board/api/scores?limit=1']],
    ['a page naming a board of another origin', 'http://board.invalid/', []],
  ]) {
    it(`${host}: ${asked.length === 0 ? 'none' : asked.join(', ')}`, async () => {
      const server = await serve(webBuild, {
        'index.html': pageNaming(board), 'api/scores': list, 'board/api/scores': list,
      });
      const page = await openPage(chromium.browser, server.url);
      const elsewhere = [];
      page.on('request', (request) => {
        if (!request.url().startsWith(server.url)) elsewhere.push(request.url());
      });
      await until('the page ready', 10000, () => pageText(page, 'press'));
      // A run starts once the page has heard from its board, if any.
      await page.keyboard.press('KeyX');
      await until('the run started', 10000, () => page.$eval('#press', (p) => p.hidden));
      assert.deepEqual(server.requests.filter((r) => r.includes('api/')).sort(), asked);
      assert.deepEqual(elsewhere, []);
      await page.close();
      await server.close();
    });
  }
});
