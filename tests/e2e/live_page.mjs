// Headless Chromium watching a live game on a score server's page, for the
// live end-to-end test: opens /play/?live=ID, starts the page on a click as
// a watcher does, and once the game has ended prints the page's exit status
// and closing message on one line. Its own status is the page's.
//   node tests/e2e/live_page.mjs BASE_URL ID SECONDS
import { launch, openPage, until } from '../web/browser.mjs';

const [base, id, seconds] = process.argv.slice(2);
const chromium = await launch();
let status = 1;
try {
  const page = await openPage(chromium.browser, `${base}/play/?live=${id}`);
  await page.click('#press');
  await until('the live game\'s end on the page', Number(seconds) * 1000,
    () => page.evaluate(() => window.zxExitStatus !== undefined));
  status = await page.evaluate(() => window.zxExitStatus);
  console.log(`${status} ${await page.$eval('#message', (m) => m.textContent)}`);
} finally {
  await chromium.close();
}
process.exit(status);
