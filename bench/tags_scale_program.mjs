#!/usr/bin/env node
// Many tags in the real program under Xvfb (the web view's own engine), over the Debian fonts:
// the wall time from starting the program until the panel has booted, with no tags and with
// 30,000 tags spread over the families' records (the two alternate in every round); then, once
// each, an import merged into an empty library of a backup with 30,000 and with 100,000 tags
// spread likewise, from the click on 合并 to the toast 已导入 with the panel drawn again, and the
// longest the page's thread was held meanwhile (the widest gap between turns of a timer loop, until
// the save after it has gone out) and how often it was held over 200 ms.
//   node bench/tags_scale_program.mjs [runs] [start|import]   (default 5 runs of both; medians)
// GLYPHARY_BENCH_PROGRAM=<path relative to build/bin> runs another build.
import fs from 'node:fs';

import { median, ms, programBench } from './program_start.mjs';

const runs = Number(process.argv[2]) || 5;
const only = process.argv[3] || '';

const BOOTED = `
  const $ = (s) => document.querySelector(s);
  const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
  const until = async (test) => { while (!test()) await sleep(5); };
  await until(() => $('#loading') && $('#loading').classList.contains('hide'));
  const page = performance.now();
`;

// Reports the boot, and the family ids the host layer lists.
const IDS = `(async () => {${BOOTED}
  const reply = await Host.call('init', {});
  console.log('BENCH ' + JSON.stringify({ page, ids: reply.fams.map((f) => f.id) }));
})();`;

const START = `(async () => {${BOOTED}
  console.log('BENCH ' + JSON.stringify({ page }));
})();`;

// The open dialog is answered by the page itself: the bridge's call for importLib gives the backup.
function importing(json) {
  return `(async () => {${BOOTED}
  const call = Host.call;
  Host.call = (method, payload) => (method === 'importLib' ? Promise.resolve({ json: ${JSON.stringify(json)} }) : call(method, payload));
  if ($('#tour').classList.contains('show')) { $('#tourSkip').click(); await sleep(300); }
  $('[data-a="import"]').click();
  await until(() => $('#dialog').classList.contains('show'));
  await sleep(200);
  let held = 0;
  let over = 0;
  let watching = true;
  let tick = performance.now();
  const watch = () => {
    const now = performance.now();
    held = Math.max(held, now - tick);
    if (now - tick > 200) over++;
    tick = now;
    if (watching) setTimeout(watch, 0);
  };
  setTimeout(watch, 0);
  const begun = performance.now();
  $('#dlgOk').click();
  await until(() => $('#toast').classList.contains('show') && $('#toast').textContent === '已导入');
  await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
  const took = performance.now() - begun;
  await sleep(1500);
  watching = false;
  console.log('BENCH ' + JSON.stringify({ page, import: took, held, over, tags: document.querySelectorAll('[data-tag]').length }));
})();`;
}

// A library of `n` tags, each family's record holding an equal share of them.
function tagged(ids, n) {
  const tags = Array.from({ length: n }, (_, i) => ({ id: 't' + i.toString(36), name: '标签' + i, c: '#3366cc' }));
  const fonts = {};
  ids.forEach((id, k) => {
    fonts[id] = { tags: tags.filter((_, i) => i % ids.length === k).map((t) => t.id) };
  });
  return { v: 1, tags, fonts, first: Object.fromEntries(ids.map((id) => [id, 1])), settings: {} };
}

const bench = await programBench('tags-bench-');
const once = (probe) => bench.start(probe, 600000);
try {
  const { ids } = await once(IDS);
  const states = [
    ['no tags', { v: 1, tags: [], fonts: {}, first: Object.fromEntries(ids.map((id) => [id, 1])), settings: {} }],
    ['30,000 tags', tagged(ids, 30000)],
  ];
  const times = states.map(() => []);
  for (let round = 0; round < (only === 'import' ? 0 : runs); round++) {
    for (const [i, [, library]] of states.entries()) {
      fs.writeFileSync(bench.libFile, JSON.stringify(library));
      times[i].push((await once(START)).wall);
    }
  }
  if (only !== 'import') {
    console.log(`start to booted panel, median of ${runs} (${ids.length} families, warm scan cache):`);
    for (const [i, [name]] of states.entries()) console.log(`  ${name.padEnd(12)} wall ${ms(median(times[i]))}`);
  }
  for (const n of only === 'start' ? [] : [30000, 100000]) {
    const backup = JSON.stringify({ app: 'Glyphary', type: 'library', exported: new Date().toISOString(), library: tagged(ids, n) });
    const got = [];
    for (let round = 0; round < runs; round++) {
      fs.writeFileSync(bench.libFile, JSON.stringify(states[0][1]));
      got.push(await once(importing(backup)));
    }
    const of = (key) => median(got.map((g) => g[key]));
    console.log(`import (合并) of a backup of ${n.toLocaleString('en')} tags, median of ${runs}: ${ms(of('import'))} to 已导入 and the panel drawn, page held at most ${ms(of('held'))}, ${of('over')} times over 200 ms (${got[0].tags} tag chips)`);
  }
} finally {
  bench.close();
}
