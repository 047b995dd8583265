#!/usr/bin/env node
// Acting on the list at 10,000 families (tests/support/synthetic_catalogue.mjs, plus the machine's
// own fonts), in Chromium (the page against native-driver) and in the real program under Xvfb,
// each figure beside its limit:
//  - a row click to the `jsx` native call leaving the page (the apply's way through the bridge, the
//    host layer and its script building), median and p95; no design application runs, so each
//    call fails at once and the next click waits for that;
//  - one ↓ key outside try-font mode, one a frame: select, reveal and paint the rows around it,
//    then style and layout (forced), script time (the program's page clock is coarse: its mean
//    over all keys is printed too); once over rows new to the page, then again over the same rows;
//  - the rows in the page after each ↓ against the most rows in view + 50, and the most rows one ↓
//    painted afresh.
// The `jsx` call is seen where it leaves the page: the framework object's `invoke` in Chromium, the
// WebKit message handler in the program (the program's framework object is frozen).
//   node bench/panel_actions.mjs [runs] [chromium|program]     (default 3 runs of both; medians)
import { startProgram, startXvfb } from '../tests/support/program.mjs';
import { makeSandbox } from '../tests/support/sandbox.mjs';
import { makeSyntheticCatalogue } from '../tests/support/synthetic_catalogue.mjs';
import { chromiumReport } from './page_report.mjs';

const FAMILIES = 10000;
const runs = Number(process.argv[2]) || 3;
const only = process.argv[3] || '';
const VIEWPORT = { width: 400, height: 780 }; // the program's window
const REPORT_WAIT = 300000;
const CLICKS = 61;
const KEYS = 300;

// [key, label, unit, limit or null when only printed]
const FIGURES = [
  ['clickMedian', 'row click to `jsx` leaving the page (median)', 'ms', 16],
  ['clickP95', 'row click to `jsx` leaving the page (p95)', 'ms', null],
  ['keyMedian', 'one ↓, rows new to the page (median)', 'ms', 4],
  ['keyP95', 'one ↓, rows new to the page (p95)', 'ms', 4],
  ['keyMax', 'one ↓, rows new to the page (slowest)', 'ms', null],
  ['keyMean', 'one ↓, rows new to the page (mean)', 'ms', null],
  ['againMedian', 'one ↓, rows painted before (median)', 'ms', 4],
  ['againP95', 'one ↓, rows painted before (p95)', 'ms', 4],
  ['againMax', 'one ↓, rows painted before (slowest)', 'ms', null],
  ['againMean', 'one ↓, rows painted before (mean)', 'ms', null],
  ['rowsMax', 'rows in the page after a ↓ (most)', 'rows', 'rowsLimit'],
  ['addedMax', 'rows one ↓ painted afresh (most)', 'rows', null],
];

// Runs in the page: before its scripts in Chromium, right after them in the program.
function probe(config) {
  const now = () => performance.now();
  const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
  const frame = () => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
  const until = async (test, ms) => {
    const end = Date.now() + ms;
    while (!test()) {
      if (Date.now() > end) throw new Error('timed out');
      await sleep(5);
    }
  };
  const pick = (xs, q) => xs.slice().sort((a, b) => a - b)[Math.min(xs.length - 1, Math.floor(xs.length * q))];

  // The latest `jsx` call: when it left the page and when its answer came back.
  const seen = { out: null, back: null, calls: 0 };
  const isJsx = (command, args) => command === 'native' && args && args.m === 'jsx';
  const watch = (promise) => {
    seen.calls++;
    seen.out = now();
    seen.back = null;
    const back = () => { seen.back = now(); };
    promise.then(back, back);
  };
  let hook = 'none';
  const handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.shell;
  if (handler) {
    const proto = Object.getPrototypeOf(handler);
    const real = proto.postMessage;
    proto.postMessage = function (message) {
      const sent = typeof message === 'string' ? JSON.parse(message) : message;
      const mine = sent && isJsx(sent.cmd, sent.args);
      const promise = real.call(this, message);
      if (mine) watch(promise);
      return promise;
    };
    hook = 'webkit';
  } else if (window.__SHELL__) {
    const shell = window.__SHELL__;
    const real = shell.invoke;
    shell.invoke = function (command, args) {
      const promise = real.call(this, command, args);
      if (isJsx(command, args)) watch(promise);
      return promise;
    };
    hook = 'shim';
  }

  const $ = (selector) => document.querySelector(selector);
  const rows = () => [...document.querySelectorAll('#list .row')];
  function inView() {
    const box = $('#list').getBoundingClientRect();
    return rows().filter((row) => {
      const r = row.getBoundingClientRect();
      return r.bottom > box.top && r.top < box.bottom;
    });
  }

  async function clicks() {
    const spans = [];
    for (let k = 0; k < config.clicks; k++) {
      const view = inView();
      const row = view[k % view.length];
      const calls = seen.calls;
      const start = now();
      row.click();
      await until(() => seen.calls > calls, 10000);
      spans.push(seen.out - start);
      // The apply is answered (and fails) before the next click.
      await until(() => seen.back !== null, 10000);
      await sleep(30);
    }
    return spans;
  }

  // One ↓ a frame, as a held key would come, from the top of the list.
  async function keys() {
    const list = $('#list');
    list.scrollTop = 0;
    await frame();
    list.focus();
    let added = 0;
    const count = (records) => {
      for (const record of records) for (const node of record.addedNodes) if (node.classList && node.classList.contains('row')) added++;
    };
    const observer = new MutationObserver(count);
    observer.observe(list, { childList: true });
    const spans = [];
    let viewMax = 0;
    let rowsMax = 0;
    let addedMax = 0;
    let selectedOk = true;
    try {
      for (let k = 0; k < config.keys; k++) {
        added = 0;
        const start = now();
        (document.activeElement || document.body).dispatchEvent(new KeyboardEvent('keydown', { key: 'ArrowDown', bubbles: true, cancelable: true }));
        const sel = list.querySelector('.row.sel');
        if (sel) sel.getBoundingClientRect();
        spans.push(now() - start);
        if (!sel) selectedOk = false;
        // The scroll event the reveal caused is handled before the frame.
        await frame();
        count(observer.takeRecords());
        addedMax = Math.max(addedMax, added);
        const painted = rows().length;
        rowsMax = Math.max(rowsMax, painted);
        viewMax = Math.max(viewMax, inView().length);
      }
    } finally {
      observer.disconnect();
    }
    return { spans, rowsMax, viewMax, addedMax, selectedOk };
  }

  async function measure() {
    await until(() => $('#loading') && $('#loading').classList.contains('hide') && rows().length > 0, config.wait);
    await frame();
    await sleep(1000);
    const spans = await clicks();
    // The last failure's toast out of the way.
    await sleep(200);
    const first = await keys();
    // Back to the top row (an apply, answered before going on), and the same keys over rows that
    // were painted before.
    $('#list').scrollTop = 0;
    await frame();
    const calls = seen.calls;
    inView()[0].click();
    await until(() => seen.calls > calls && seen.back !== null, 10000);
    await sleep(30);
    const again = await keys();
    const keyFigures = (k, prefix) => ({
      [prefix + 'Median']: pick(k.spans, 0.5),
      [prefix + 'P95']: pick(k.spans, 0.95),
      [prefix + 'Max']: Math.max(...k.spans),
      [prefix + 'Mean']: k.spans.reduce((a, b) => a + b, 0) / k.spans.length,
      [prefix + 'Slow']: k.spans.map((v, i) => [i, Math.round(v * 10) / 10]).filter(([, v]) => v > 4),
    });
    return {
      hook,
      total: $('#count').textContent,
      clickMedian: pick(spans, 0.5),
      clickP95: pick(spans, 0.95),
      ...keyFigures(first, 'key'),
      ...keyFigures(again, 'again'),
      rowsMax: Math.max(first.rowsMax, again.rowsMax),
      rowsLimit: Math.max(first.viewMax, again.viewMax) + 50,
      addedMax: Math.max(first.addedMax, again.addedMax),
      selectedOk: first.selectedOk && again.selectedOk,
      toast: $('#toast').textContent,
    };
  }

  const start = () => measure().then(
    (report) => console.log('BENCH-RESULT ' + JSON.stringify(report)),
    (error) => console.log('BENCH-RESULT ' + JSON.stringify({ error: String((error && error.stack) || error) })),
  );
  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', start);
  else start();
}

const CONFIG = { clicks: CLICKS, keys: KEYS, wait: REPORT_WAIT };

function checked(report) {
  if (report.error) throw new Error(`the probe failed: ${report.error}`);
  if (!report.selectedOk) throw new Error('a ↓ left no selected row in the page');
  return report;
}

async function chromiumRun(sandbox) {
  return checked(await chromiumReport({
    env: sandbox.env,
    viewport: VIEWPORT,
    wait: REPORT_WAIT,
    beforeLoad: (context) => context.addInitScript(`(${probe})(${JSON.stringify(CONFIG)})`),
  }));
}

async function programRun(sandbox, display) {
  const program = startProgram({ display, env: sandbox.env, probe: `(${probe})(${JSON.stringify(CONFIG)})` });
  try {
    const line = await program.waitForLine(/BENCH-RESULT /, REPORT_WAIT);
    return checked(JSON.parse(line.slice(line.indexOf('BENCH-RESULT ') + 'BENCH-RESULT '.length)));
  } finally {
    await program.stop();
  }
}

const median = (xs) => xs.slice().sort((a, b) => a - b)[Math.floor(xs.length / 2)];

function summary(results) {
  if (!results.length) return null;
  const out = {};
  for (const key of ['clickMedian', 'clickP95', 'keyMedian', 'keyP95', 'keyMean', 'againMedian', 'againP95', 'againMean']) out[key] = median(results.map((r) => r[key]));
  // The slowest key and the counts are worst cases, over every run.
  out.rowsLimit = Math.min(...results.map((r) => r.rowsLimit));
  out.slow = results.map((r) => `${r.keySlow.length}/${r.againSlow.length}`);
  out.slowest = results[0].keySlow.slice(0, 8);
  out.slowestAgain = results[0].againSlow.slice(0, 8);
  for (const key of ['keyMax', 'againMax', 'rowsMax', 'addedMax']) out[key] = Math.max(...results.map((r) => r[key]));
  out.hook = [...new Set(results.map((r) => r.hook))].join('/');
  out.total = results[results.length - 1].total;
  out.toast = results[results.length - 1].toast;
  return out;
}

function cell(s, key, unit, limit) {
  const value = s && s[key];
  if (value === undefined || value === null || Number.isNaN(value)) return '—'.padStart(10).padEnd(28);
  const bound = typeof limit === 'string' ? s[limit] : limit;
  const digits = unit === 'rows' ? 0 : value < 1 ? 3 : value < 10 ? 2 : 1;
  const text = `${value.toFixed(digits)} ${unit}`.padStart(10);
  if (bound === null || bound === undefined) return text.padEnd(28);
  return `${text} (≤ ${bound}) ${value <= bound ? 'ok' : 'OVER'}`.padEnd(28);
}

const sandbox = makeSandbox('panel-actions-bench-');
let x = null;
try {
  const catalogue = await makeSyntheticCatalogue(sandbox, { count: FAMILIES });
  const results = { chromium: [], program: [] };
  if (only !== 'program') {
    for (let round = 0; round < runs; round++) results.chromium.push(await chromiumRun(sandbox));
  }
  if (only !== 'chromium') {
    x = await startXvfb();
    for (let round = 0; round < runs; round++) results.program.push(await programRun(sandbox, x.display));
  }
  const c = summary(results.chromium);
  const p = summary(results.program);
  console.log(`Acting on the list at ${FAMILIES} families (and the machine's ${catalogue.systemFiles} font files); medians of ${runs} runs`);
  console.log(`${CLICKS} row clicks and twice ${KEYS} ↓ keys (one a frame, from the top) a run; the list paints the rows in view`);
  console.log('and 25 beyond each edge afresh whenever the view nears the edge of those');
  console.log(`${''.padEnd(50)}${'Chromium'.padEnd(28)}program`);
  for (const [key, label, unit, limit] of FIGURES) console.log(`${label.padEnd(50)}${cell(c, key, unit, limit)}${cell(p, key, unit, limit)}`);
  for (const [name, s] of [['Chromium', c], ['program', p]]) {
    if (!s) continue;
    console.log(`${name}: ${s.total}; jsx seen at the ${s.hook === 'webkit' ? 'WebKit message handler' : 'framework object'}; ` +
      `the last toast: ${s.toast}`);
    console.log(`${name}: ↓ keys over 4 ms in each run (rows new / painted before): ${s.slow.join(', ')}`);
    console.log(`${name}: the first run's, [key, ms]: new ${JSON.stringify(s.slowest)}; before ${JSON.stringify(s.slowestAgain)}`);
  }
} finally {
  if (x) x.stop();
  sandbox.remove();
}
