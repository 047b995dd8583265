#!/usr/bin/env node
// Where the page's script time goes at 10,000 families, in Chromium (the page against
// native-driver, the synthetic catalogue): a CPU profile of search keystrokes, or of a held ↓
// key / a scroll through the list, printed as the functions with the most self time.
//   node bench/speed/profile_page.mjs [search|keys|scroll|load] [families]
// FONT_FOLDER=<folder> uses that folder of fonts (enabled as a user folder) in place of the catalogue.
import fs from 'node:fs';
import path from 'node:path';

import { openPage } from '../../tests/support/page.mjs';
import { makeSandbox } from '../../tests/support/sandbox.mjs';
import { makeSyntheticCatalogue } from '../../tests/support/synthetic_catalogue.mjs';

const what = process.argv[2] || 'search';
const families = Number(process.argv[3]) || 10000;

function drive(what) {
  const frame = () => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
  const list = document.getElementById('list');
  return (async () => {
    const spans = [];
    if (what === 'search') {
      const q = document.getElementById('q');
      for (const word of ['h', 'hw', 'hwk', 'hwkt', 'hw', '', 'f', 'fz', '', 's', 'so', 'son', '']) {
        const own = window.setTimeout;
        let later = null;
        window.setTimeout = (fn) => {
          later = fn;
          return 0;
        };
        try {
          q.value = word;
          q.dispatchEvent(new Event('input', { bubbles: true }));
        } finally {
          window.setTimeout = own;
        }
        const t0 = performance.now();
        if (later) later();
        void list.offsetHeight;
        spans.push(performance.now() - t0);
        await frame();
      }
    } else if (what === 'keys') {
      list.querySelector('.row .pv').dispatchEvent(new MouseEvent('click', { bubbles: true }));
      await frame();
      for (let k = 0; k < 200; k++) {
        const t0 = performance.now();
        document.dispatchEvent(new KeyboardEvent('keydown', { key: 'ArrowDown', code: 'ArrowDown', bubbles: true }));
        void list.offsetHeight;
        spans.push(performance.now() - t0);
        await frame();
      }
    } else {
      for (let k = 0; k < 300; k++) {
        const t0 = performance.now();
        list.scrollTop += list.clientHeight;
        list.dispatchEvent(new Event('scroll'));
        void list.offsetHeight;
        spans.push(performance.now() - t0);
        await frame();
      }
    }
    const order = spans.map((x) => Math.round(x));
    spans.sort((a, b) => a - b);
    return { median: spans[spans.length >> 1], max: spans[spans.length - 1], n: spans.length, order };
  })();
}

const sandbox = makeSandbox('profile-page-');
try {
  if (process.env.FONT_FOLDER) {
    // A folder of real font files, enabled as a user folder, in place of the synthetic catalogue.
    const shared = path.join(sandbox.dataHome, 'Quillon');
    fs.mkdirSync(shared, { recursive: true });
    fs.writeFileSync(path.join(shared, 'client.json'), JSON.stringify({ folders: [{ path: process.env.FONT_FOLDER, on: true }] }));
  } else {
    await makeSyntheticCatalogue(sandbox, { count: families });
  }
  const session = await openPage({ env: sandbox.env });
  try {
    const { page } = session;
    await page.setViewportSize({ width: 400, height: 780 });
    await page.waitForFunction(() => document.getElementById('loading').classList.contains('hide') &&
      document.querySelector('#list .row'), null, { timeout: 900000 });
    // One pass first, so that fonts and caches settle; the profile covers the second.
    if (what !== 'load') await page.evaluate(drive, what);
    const cdp = await page.context().newCDPSession(page);
    await cdp.send('Profiler.enable');
    await cdp.send('Profiler.setSamplingInterval', { interval: 100 });
    await cdp.send('Profiler.start');
    let spans;
    if (what === 'load') {
      // A warm start: the page again, from its first script to the first painted row.
      await page.reload();
      await page.waitForFunction(() => document.getElementById('loading').classList.contains('hide') &&
        document.querySelector('#list .row'), null, { timeout: 180000 });
      const at = await page.evaluate(() => performance.now());
      spans = { median: at, max: at, n: 1, order: [] };
    } else {
      spans = await page.evaluate(drive, what);
    }
    const { profile } = await cdp.send('Profiler.stop');
    const byId = new Map(profile.nodes.map((n) => [n.id, n]));
    const self = new Map();
    profile.samples.forEach((id, i) => {
      const f = byId.get(id).callFrame;
      const key = `${f.functionName || '(anonymous)'} ${f.url.split('/').pop()}:${f.lineNumber + 1}`;
      self.set(key, (self.get(key) || 0) + profile.timeDeltas[i]);
    });
    console.log(`${what}, ${families} families: each step median ${spans.median.toFixed(1)} ms, slowest ${spans.max.toFixed(1)} ms (${spans.n} steps)`);
    if (spans.n <= 20) console.log(`each step in order, ms: ${spans.order.join(' ')}`);
    for (const [key, us] of [...self].sort((a, b) => b[1] - a[1]).slice(0, 25)) console.log(`${(us / 1000).toFixed(1).padStart(8)} ms  ${key}`);
    // Total time (self and callees) of the page's own functions: which drawing step the self time
    // above (layout forced by a read, the engine's own work) belongs to.
    const parent = new Map();
    for (const n of profile.nodes) for (const c of n.children || []) parent.set(c, n.id);
    const total = new Map();
    profile.samples.forEach((id, i) => {
      const seen = new Set();
      for (let at = id; at !== undefined; at = parent.get(at)) {
        const f = byId.get(at).callFrame;
        if (!f.url.endsWith('app.js')) continue;
        const key = `${f.functionName || '(anonymous)'} ${f.url.split('/').pop()}:${f.lineNumber + 1}`;
        if (seen.has(key)) continue;
        seen.add(key);
        total.set(key, (total.get(key) || 0) + profile.timeDeltas[i]);
      }
    });
    console.log('total time, the page script\'s functions:');
    for (const [key, us] of [...total].sort((a, b) => b[1] - a[1]).slice(0, 25)) console.log(`${(us / 1000).toFixed(1).padStart(8)} ms  ${key}`);
  } finally {
    await session.close();
  }
} finally {
  sandbox.remove();
}
