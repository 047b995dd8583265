#!/usr/bin/env node
// The first start after a commercial-use list is cached, in the real program under Xvfb (the web
// view's own engine): wall time from starting the program until the panel has booted (marks made,
// list drawn, loading overlay gone), and the page's time from navigation to that moment, for a
// library without a list, with a cached list of 800 KB of ordinary rows, and with one of 800 KB
// of long rows (100,000-character names made of weight words). The three alternate in every round.
// Also, inside the web view, the weight-word stripping of one 100,000-character key: the earlier
// form (end patterns searched through the whole key at every word) beside the form in use.
//   node bench/com_list_start.mjs [runs]        (default 5; medians are printed)
// GLYPHARY_BENCH_PROGRAM=<path relative to build/bin> runs another build.
import fs from 'node:fs';

import { median, ms, programBench } from './program_start.mjs';

const runs = Number(process.argv[2]) || 5;

const KEY_LENGTH = 100000;
const STRIP_TIMING = `
  const KEY_LENGTH = ${KEY_LENGTH};
  const WORDS = ['regular', 'bold', 'heavy', 'light', 'medium', 'thin', 'black', 'semibold', 'extrabold', 'extralight',
    'ultralight', 'book', 'normal', 'std', 'pro', '常规', '粗体', '细体', '中等'];
  const CODED = [/w\\d$/, /\\d00$/];
  const ENDS = new Set([...WORDS.map((w) => w.slice(-1)), ...'0123456789']);
  function earlier(key) {
    let rest = key;
    for (;;) {
      if (!ENDS.has(rest.slice(-1))) return rest;
      let cut = 0;
      for (const word of WORDS) if (word.length > cut && rest.endsWith(word)) cut = word.length;
      for (const coded of CODED) { const hit = coded.exec(rest); if (hit && hit[0].length > cut) cut = hit[0].length; }
      if (!cut) return rest;
      rest = rest.slice(0, rest.length - cut);
    }
  }
  const comStripInUse = new Function('COM_WORDS', inUse + '; return comStrip;')(WORDS);
  const key = 'x' + 'regularw3'.repeat(Math.round(KEY_LENGTH / 9));
  let t = performance.now();
  const a = earlier(key);
  const earlierMs = performance.now() - t;
  t = performance.now();
  const b = comStripInUse(key);
  const nowMs = performance.now() - t;
  if (a !== b) throw new Error('the two forms differ');
  strip = { earlierMs, nowMs };
`;

// The page reports once the overlay is gone; the stripping is timed once, on request.
function probe(timeStrip) {
  return `
(async () => {
  const until = async (test) => { while (!test()) await new Promise((r) => setTimeout(r, 5)); };
  await until(() => document.querySelector('#loading') && document.querySelector('#loading').classList.contains('hide'));
  const page = performance.now();
  let strip = null;
  ${timeStrip ? `try {
    const source = await (await fetch('app.js')).text();
    const begin = source.indexOf('function comDigit(');
    const end = source.indexOf('// A row as cached');
    const inUse = source.slice(begin, end);
    ${STRIP_TIMING}
  } catch (error) { strip = { error: String(error) }; }` : ''}
  console.log('BENCH ' + JSON.stringify({ page, strip }));
})();`;
}

// Rows of the long kind: a name of this many characters made of weight words.
const ROW_LENGTH = 100000;

function listRows(long) {
  const word = (w) => w.repeat(Math.ceil(ROW_LENGTH / w.length));
  const rows = [];
  for (let i = 0; JSON.stringify(rows).length < 800000; i++) {
    rows.push(long && i % 2 ? ['Face ' + i + word('regular'), 'Face' + i, 'OFL'] : ['Commercial Face ' + i + ' Sans', 'CommercialFace' + i + 'Sans-Regular', 'SIL Open Font License 1.1']);
  }
  return rows;
}

const STATES = [
  ['no list', null],
  ['800 KB list', listRows(false)],
  ['800 KB list, long rows', listRows(true)],
];

const bench = await programBench('com-list-bench-');
const once = (timeStrip = false) => bench.start(probe(timeStrip), 300000);
try {
  // One start to write the scan cache and settle the machine's own caches.
  await once();
  const times = STATES.map(() => ({ wall: [], page: [] }));
  for (let round = 0; round < runs; round++) {
    for (const [i, [, rows]] of STATES.entries()) {
      const library = { v: 1, tags: [], fonts: {}, first: { x: 1 }, settings: {} };
      if (rows) library.com = { updated: '', at: Date.now(), fonts: rows };
      fs.writeFileSync(bench.libFile, JSON.stringify(library));
      const got = await once();
      times[i].wall.push(got.wall);
      times[i].page.push(got.page);
    }
  }
  console.log(`start to booted panel, median of ${runs} (warm scan cache, Debian fonts):`);
  for (const [i, [name]] of STATES.entries()) {
    console.log(`  ${name.padEnd(24)} wall ${ms(median(times[i].wall))}   page ${ms(median(times[i].page))}   ` +
      `(wall over no list ${ms(median(times[i].wall) - median(times[0].wall))})`);
  }
  const { strip } = await once(true);
  if (strip && strip.error) console.log(`stripping in the web view: ${strip.error}`);
  else console.log(`stripping one ${KEY_LENGTH}-character key in the web view: earlier form ${ms(strip.earlierMs)}, form in use ${ms(strip.nowMs)}`);
} finally {
  bench.close();
}
