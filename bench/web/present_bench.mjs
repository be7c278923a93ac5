// Runs the present benchmark in headless Chromium and prints its figures.
//   node bench/web/present_bench.mjs BUILD_WEB_DIR
import path from 'node:path';
import { launch, openPage, serve, until } from '../../tests/web/browser.mjs';

const dir = path.resolve(process.argv[2] ?? 'build-web');
const server = await serve(dir);
const chromium = await launch();
try {
  const page = await openPage(chromium.browser, `${server.url}present_bench.html`);
  const lines = await until('the benchmark', 60000, () => page.evaluate(
    () => (window.benchLines.some((l) => l.startsWith('budget_ms') || l.startsWith('error')) ? window.benchLines : null)));
  const figures = Object.fromEntries(lines.map((l) => l.split(' ')));
  if (figures.error !== undefined) throw new Error(lines.join('\n'));
  console.log(`present one frame in the page, ${figures.frames} frames: mean ${figures.mean_ms} ms, `
    + `median ${figures.median_ms} ms, 95th percentile ${figures.p95_ms} ms, max ${figures.max_ms} ms `
    + `(of a ${Number(figures.budget_ms).toFixed(1)} ms frame; aim 0.5 ms)`);
} finally {
  await chromium.close();
  server.close();
}
