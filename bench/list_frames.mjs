#!/usr/bin/env node
// The list's frames in the real program at 10,000 families (tests/support/synthetic_catalogue.mjs):
// every frame's length, so that work a paint leaves to later frames is counted where it runs.
//  - boot: page start to the first painted row's next frame (page clock);
//  - search keystroke: the longest frame in the second after typing (one per keystroke of
//    "hwkt" typed and deleted); median and slowest over the keystrokes;
//  - scroll: one view per frame from the top, 200 views: slowest, p99 and median frame, all frames;
//  - scroll back: the same 200 views up again, over rows painted before: the same figures;
//  - held ↓: 150 steps of the selection, one key per frame: slowest frame, frames over 50 ms, all
//    frames together.
// With two builds (paths relative to build/bin) their runs alternate, so that load from elsewhere
// on a shared machine falls on both alike.
//   node bench/list_frames.mjs [runs] [build,...]      (default 3 runs of glyphary-test)
import path from 'node:path';

import { startProgram, startXvfb } from '../tests/support/program.mjs';
import { makeSandbox } from '../tests/support/sandbox.mjs';
import { makeSyntheticCatalogue } from '../tests/support/synthetic_catalogue.mjs';

const runs = Number(process.argv[2]) || 3;
const builds = (process.argv[3] || 'glyphary-test').split(',');
const KEYSTROKES = ['h', 'hw', 'hwk', 'hwkt', 'hw', ''];

function probe(keystrokes) {
  const now = () => performance.now();
  const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
  // `n` frames; `act(k)` runs at the start of frame k. Each length is the time from one frame's
  // callbacks to the next one's: everything the page did in between.
  const frames = (n, act) => new Promise((resolve) => {
    const spans = [];
    let last = null;
    let k = 0;
    const tick = () => {
      const t = now();
      if (last !== null) spans.push(t - last);
      last = t;
      if (k >= n) return resolve(spans);
      if (act) act(k);
      k++;
      requestAnimationFrame(tick);
    };
    requestAnimationFrame(tick);
  });
  const sorted = (xs) => xs.slice().sort((a, b) => a - b);
  const R = {};

  async function measure() {
    const list = document.getElementById('list');
    const q = document.getElementById('q');
    await sleep(1500);
    const worst = [];
    for (const text of keystrokes) {
      const spans = await frames(60, (k) => {
        if (k) return;
        q.value = text;
        q.dispatchEvent(new Event('input', { bubbles: true }));
      });
      worst.push(Math.max(...spans));
    }
    R.keys = worst;
    R.keyMedian = sorted(worst)[worst.length >> 1];
    R.keyMax = Math.max(...worst);
    if (document.activeElement && document.activeElement.blur) document.activeElement.blur();

    list.scrollTop = 0;
    await sleep(1000);
    const views = sorted(await frames(200, () => {
      list.scrollTop += list.clientHeight;
      list.dispatchEvent(new Event('scroll'));
    }));
    R.scrollMax = views[views.length - 1];
    R.scrollP99 = views[Math.floor(views.length * 0.99)];
    R.scrollMedian = views[views.length >> 1];
    R.scrollAll = views.reduce((a, b) => a + b, 0);

    await sleep(1000);
    const back = sorted(await frames(200, () => {
      list.scrollTop -= list.clientHeight;
      list.dispatchEvent(new Event('scroll'));
    }));
    R.backMax = back[back.length - 1];
    R.backP99 = back[Math.floor(back.length * 0.99)];
    R.backMedian = back[back.length >> 1];
    R.backAll = back.reduce((a, b) => a + b, 0);

    list.scrollTop = 0;
    await sleep(1000);
    const held = await frames(150, () => {
      document.dispatchEvent(new KeyboardEvent('keydown', { key: 'ArrowDown', code: 'ArrowDown', bubbles: true }));
    });
    R.heldMax = Math.max(...held);
    R.heldOver50 = held.filter((x) => x > 50).length;
    R.heldAll = held.reduce((a, b) => a + b, 0);
  }

  function whenPainted() {
    const list = document.getElementById('list');
    const observer = new MutationObserver(() => {
      if (!list.querySelector('.row')) return;
      observer.disconnect();
      requestAnimationFrame(() => setTimeout(() => {
        R.boot = now();
        measure().then(
          () => console.log('BENCH-FRAMES ' + JSON.stringify(R)),
          (error) => console.log('BENCH-FRAMES ' + JSON.stringify({ error: String((error && error.stack) || error) })),
        );
      }, 0));
    });
    observer.observe(list, { childList: true });
  }
  if (document.getElementById('list')) whenPainted();
  else document.addEventListener('DOMContentLoaded', whenPainted);
}

async function run(display, sandbox, binary) {
  const program = startProgram({ binary, display, env: sandbox.env, probe: `(${probe})(${JSON.stringify(KEYSTROKES)})` });
  try {
    const line = await program.waitForLine(/BENCH-FRAMES /, 1800000);
    const report = JSON.parse(line.slice(line.indexOf('BENCH-FRAMES ') + 13));
    if (report.error) throw new Error(report.error);
    return report;
  } finally {
    await program.stop();
  }
}

const median = (xs) => xs.slice().sort((a, b) => a - b)[xs.length >> 1];
const ms = (x) => `${x.toFixed(0)} ms`;

// Each build on a HOME of its own, from the older scan cache form that every build reads: a build
// may rewrite it in a newer form, which an older build could not read.
const sandboxes = builds.map(() => makeSandbox('list-frames-'));
const x = await startXvfb();
try {
  for (const sandbox of sandboxes) await makeSyntheticCatalogue(sandbox, { count: 10000, packed: false });
  // One start of each to settle the machine's caches (and rewrite the scan cache).
  for (let b = 0; b < builds.length; b++) await run(x.display, sandboxes[b], builds[b]);
  const got = builds.map(() => []);
  for (let round = 0; round < runs; round++) {
    for (let b = 0; b < builds.length; b++) got[b].push(await run(x.display, sandboxes[b], builds[b]));
  }
  console.log(`List frames at 10,000 families, ${new Date().toISOString().slice(0, 16)}Z, medians of ${runs} runs, builds alternating`);
  builds.forEach((build, b) => {
    const m = (key) => median(got[b].map((r) => r[key]));
    console.log(`  ${path.basename(build).padEnd(24)} boot ${ms(m('boot'))}; keystroke worst frame median ${ms(m('keyMedian'))}, slowest ${ms(m('keyMax'))}; ` +
      `scroll frame slowest ${ms(m('scrollMax'))}, p99 ${ms(m('scrollP99'))}, median ${ms(m('scrollMedian'))}, all ${ms(m('scrollAll'))}; ` +
      `scroll back slowest ${ms(m('backMax'))}, p99 ${ms(m('backP99'))}, median ${ms(m('backMedian'))}, all ${ms(m('backAll'))}; ` +
      `held ↓ slowest ${ms(m('heldMax'))}, ${m('heldOver50')} frames over 50 ms, all ${ms(m('heldAll'))}`);
  });
} finally {
  x.stop();
  for (const sandbox of sandboxes) sandbox.remove();
}
