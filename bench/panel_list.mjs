#!/usr/bin/env node
// The font list at 10,000 families in Chromium (the synthetic catalogue through the real host
// layer), script time including the layout it forces: a scroll that stays inside the painted
// margin, a scroll that paints, a size-slider input, and one search keystroke (refilter and the
// whole redraw), the latter both for results painted for the first time (the browser looks up
// every new font name then) and again once their fonts are known.
//   node bench/panel_list.mjs [families]       (default 10000; medians are printed)
import { openPage } from '../tests/support/page.mjs';
import { makeSandbox } from '../tests/support/sandbox.mjs';
import { makeSyntheticCatalogue } from '../tests/support/synthetic_catalogue.mjs';

const families = Number(process.argv[2]) || 10000;
const median = (xs) => xs.slice().sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const ms = (x) => x.toFixed(3).padStart(9) + ' ms';

// In the page. A debounced handler's work is timed on its own: the panel's timer is caught in
// place of the page's and run directly.
function measure() {
  const list = document.getElementById('list');
  const frame = () => new Promise(requestAnimationFrame);
  const timed = (fn) => {
    const t0 = performance.now();
    fn();
    return performance.now() - t0;
  };
  const deferred = (trigger) => {
    const own = window.setTimeout;
    let later = null;
    window.setTimeout = (fn) => {
      later = fn;
      return 0;
    };
    try {
      trigger();
    } finally {
      window.setTimeout = own;
    }
    return later ? timed(later) : NaN;
  };
  const rowHeight = () => list.querySelector('.row').getBoundingClientRect().height;
  return (async () => {
    const out = { margin: [], paint: [], size: [], cold: [], warm: [] };
    for (let r = 0; r < 20; r++) {
      list.scrollTop = list.scrollHeight / 2 + r * 7;
      await frame();
      await frame();
      // Scroll events within the margin, a hundred in a row, since one is below the clock's grain.
      const h = rowHeight();
      const from = list.scrollTop;
      out.margin.push(timed(() => {
        for (let k = 0; k < 100; k++) {
          list.scrollTop = from + (k % 2 ? h : -h);
          list.dispatchEvent(new Event('scroll'));
        }
      }) / 100);
      await frame();
      list.scrollTop += 60 * h;
      out.paint.push(timed(() => list.dispatchEvent(new Event('scroll'))));
      await frame();
      const fs = document.getElementById('fs');
      fs.value = String(r % 2 ? 22 : 30);
      out.size.push(timed(() => fs.dispatchEvent(new Event('input', { bubbles: true }))));
      await frame();
    }
    const q = document.getElementById('q');
    const words = ['f', 'fz', 'h', 'he', 'hei', 's', 'so', 'son', 'song', 'a', 'al', 'ali', 'x', 'xi', 'k', 'ka', 'kai', 'z', 'zh', 'y'];
    for (let pass = 0; pass < 3; pass++) {
      for (const word of words) {
        q.value = word;
        (pass ? out.warm : out.cold).push(deferred(() => q.dispatchEvent(new Event('input', { bubbles: true }))));
        await frame();
        await frame();
      }
    }
    return out;
  })();
}

const sandbox = makeSandbox('bench-panel-list-');
try {
  await makeSyntheticCatalogue(sandbox, { count: families });
  const session = await openPage({ env: sandbox.env });
  try {
    const { page } = session;
    await page.setViewportSize({ width: 400, height: 780 });
    await page.waitForFunction(() => document.getElementById('loading').classList.contains('hide') &&
      document.querySelector('#list .row'), null, { timeout: 180000 });
    const out = await page.evaluate(measure);
    console.log(`${families} families, medians:`);
    console.log(`  scroll inside the margin          ${ms(median(out.margin))}`);
    console.log(`  scroll that paints                ${ms(median(out.paint))}`);
    console.log(`  size slider input                 ${ms(median(out.size))}`);
    console.log(`  search keystroke, new results     ${ms(median(out.cold))}`);
    console.log(`  search keystroke, results seen    ${ms(median(out.warm))}`);
  } finally {
    await session.close();
  }
} finally {
  sandbox.remove();
}
