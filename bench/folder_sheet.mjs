#!/usr/bin/env node
// The folder sheet's redraw in Chromium: `renderFolders` with 20 folders over a scan map of 30,000
// font files (600 of them active), as after every activation. The host layer is the built one, with
// a line added at the end of its scope that hands the bench its scan map and redraw.
//   node bench/folder_sheet.mjs [draws]     (default 200; median, p95 and slowest, for the first draw
//   over a new scan map and for the redraws after activations)
import fs from 'node:fs';
import path from 'node:path';

import { ORIGIN, openPage } from '../tests/support/page.mjs';
import { assetsDir } from '../tests/support/paths.mjs';
import { makeSandbox } from '../tests/support/sandbox.mjs';

const FOLDERS = 20;
const FILES = 30000;
const ACTIVE = 600;
const LIMIT_MS = 16;
const draws = Number(process.argv[2]) || 200;

const hostText = fs.readFileSync(path.join(assetsDir, 'host.js'), 'utf8');
const end = hostText.lastIndexOf('})();');
const hook = 'window.__folderBench = { renderFolders, openSettings, settings: () => settings, setScanned: (map) => { scanned = map; } };\n';
const patched = hostText.slice(0, end) + hook + hostText.slice(end);

const sandbox = makeSandbox('folder-bench-');
const session = await openPage({
  env: sandbox.env,
  beforeLoad: (context) =>
    context.route(`${ORIGIN}/host.js`, (route) => route.fulfill({ body: patched, contentType: 'text/javascript; charset=utf-8' })),
});
try {
  const { page } = session;
  await page.waitForSelector('#cFlist', { state: 'attached' });
  await page.evaluate(() => Host.call('uiResult'));
  const figures = await page.evaluate(({ FOLDERS, FILES, ACTIVE, draws }) => {
    const bench = window.__folderBench;
    const folders = [];
    for (let f = 0; f < FOLDERS; f++) folders.push({ path: `/Volumes/字体库/第${f}组/fonts`, on: f % 5 !== 4 });
    const map = new Map();
    const active = [];
    for (let i = 0; i < FILES; i++) {
      const folder = folders[i % FOLDERS].path;
      const file = `${folder}/家族${i % 997}/sub${i % 7}/Font-${i}.ttf`;
      map.set(`Font-${i}`, { file, family: `家族${i % 997}`, style: 'Regular' });
      // A collection: a second face in the same file.
      if (i % 10 === 0) map.set(`Font-${i}-Bold`, { file, family: `家族${i % 997}`, style: 'Bold' });
      if (active.length < ACTIVE && i % 49 === 0) active.push(file);
    }
    bench.setScanned(map);
    const settings = bench.settings();
    settings.folders = folders;
    settings.active = active;
    bench.openSettings();
    const stats = (times) => {
      times.sort((a, b) => a - b);
      const at = (q) => times[Math.min(times.length - 1, Math.floor(times.length * q))];
      return { median: at(0.5), p95: at(0.95), max: times[times.length - 1], draws: times.length };
    };
    const draw = () => {
      const t0 = performance.now();
      bench.renderFolders();
      document.getElementById('cFlist').getBoundingClientRect();
      return performance.now() - t0;
    };
    // The first draw over a new scan map counts the files; later ones (after an activation) reuse that.
    const fresh = [];
    for (let i = 0; i < Math.max(10, draws / 10); i++) {
      bench.setScanned(new Map(map));
      fresh.push(draw());
    }
    const again = [];
    for (let i = 0; i < draws; i++) {
      settings.active.push(`/Volumes/字体库/第${i % FOLDERS}组/fonts/新启用-${i}.ttf`);
      again.push(draw());
    }
    return {
      fresh: stats(fresh),
      again: stats(again),
      rows: document.querySelectorAll('#cFlist .frow2').length,
      first: document.querySelector('#cFlist .frow2').textContent,
    };
  }, { FOLDERS, FILES, ACTIVE, draws });
  console.log(`renderFolders, ${FOLDERS} folders over ${FILES} files, layout included (${figures.rows} rows; the first reads "${figures.first}")`);
  for (const [label, f] of [['first draw over a new scan map', figures.fresh], ['redraw after an activation', figures.again]]) {
    const over = f.median <= LIMIT_MS ? '' : '  OVER';
    console.log(`  ${label} (${f.draws} draws): median ${f.median.toFixed(2)} ms (limit ${LIMIT_MS} ms)${over}, p95 ${f.p95.toFixed(2)} ms, slowest ${f.max.toFixed(2)} ms`);
  }
} finally {
  await session.close();
  sandbox.remove();
}
