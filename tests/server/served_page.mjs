// A score server on 127.0.0.1 serving the browser build, and headless
// Chromium beside it, started before a test file's tests and stopped after
// them: for the tests of the page as a score server serves it.
//   ZX_SERVER     zentharax-server (zentharax-verify beside it)
//   ZX_WEB_BUILD  the built page (build-web/page)
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before } from 'node:test';
import { launch, until } from '../web/browser.mjs';

export const env = (name) => {
  const value = process.env[name];
  if (!value) throw new Error(`${name} is not set`);
  return path.resolve(value);
};
export const work = fs.mkdtempSync(path.join(os.tmpdir(), 'zx-served-page-'));
// Set once the server serves, before the first test.
export let base;
export let chromium;
let server;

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
