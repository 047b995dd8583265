#!/usr/bin/env node
// The panel at 10,000 families (tests/support/synthetic_catalogue.mjs, plus the machine's own
// fonts), from start-up to a scroll through the whole list, in Chromium (the page against
// native-driver) and in the real program under Xvfb, each figure beside its limit:
//  - init: from the `init` request to its answer reaching the page;
//  - boot: from that answer to the first painted row (rows in the page, then the next frame);
//  - one search keystroke: the debounced refilter and render it starts (typing "hwkt", then
//    deleting it), script time;
//  - one scroll event inside the painted margin, script time (timed over batches: the program's
//    page clock is coarse);
//  - the web process's memory growth over a scroll through the whole list, one view per frame
//    (resident memory from /proc: Chromium's renderer, the program's WebKitWebProcess).
// A probe in the page measures and prints its figures; every run starts the page afresh. A run
// takes a few minutes, most of it the full scroll.
//   node bench/panel_scale.mjs [runs] [chromium|program]     (default 5 runs of both; medians)
// GLYPHARY_BENCH_QUICK=1 leaves out the full scroll (and its figures).
import fs from 'node:fs';
import path from 'node:path';

import { startProgram, startXvfb } from '../tests/support/program.mjs';
import { makeSandbox } from '../tests/support/sandbox.mjs';
import { makeSyntheticCatalogue } from '../tests/support/synthetic_catalogue.mjs';
import { chromiumReport } from './page_report.mjs';

const FAMILIES = 10000;
const runs = Number(process.argv[2]) || 5;
const only = process.argv[3] || '';
const VIEWPORT = { width: 400, height: 780 }; // the program's window
const REPORT_WAIT = 1800000;
const QUICK = Boolean(process.env.GLYPHARY_BENCH_QUICK);
// The search field's text after each keystroke: typing, then deleting.
const KEYSTROKES = ['h', 'hw', 'hwk', 'hwkt', 'hw', ''];

// [key, label, unit, limits [Chromium, program] or null when only printed]
const FIGURES = [
  ['init', 'init: request to answer', 'ms', null],
  ['boot', 'boot: init answer to first painted row', 'ms', [200, 350]],
  ['bootRows', '  of which: answer to rows in the page', 'ms', null],
  ['keyMedian', 'search keystroke: refilter + render (median)', 'ms', [60, 100]],
  ['keyMax', 'search keystroke: refilter + render (slowest)', 'ms', [60, 100]],
  ['scroll', 'scroll event inside the margin: script', 'ms', [0.3, 0.3]],
  ['memory', 'memory growth over a full scroll', 'MB', [150, 150]],
  ['perView', '  the full scroll: one view per frame, each', 'ms', null],
  ['stepMax', '  the full scroll: script + layout of a view, slowest', 'ms', [16, 16]],
  ['stepP99', '  the full scroll: script + layout of a view, p99', 'ms', null],
  ['nativeMemory', 'native memory growth over a full scroll', 'MB', null],
  ['sizeStep', 'size slider step to its frame (slowest)', 'ms', [16, 16]],
  ['sizeSharp', 'size slider at rest: view sharp after the redraw', 'ms', [100, 100]],
  ['jumpP95', 'rows in view drawn after a jump (p95)', 'ms', [100, 100]],
  ['jumpMedian', '  rows in view drawn after a jump (median)', 'ms', null],
  ['ptChange', 'preview text: view shows it after the pause', 'ms', [100, 100]],
];

// Runs in the page: before its scripts in Chromium, right after them in the program. `config.go`
// is the path prefix of the files the program's probe waits for at each memory checkpoint;
// `config.keystrokes` the search texts typed.
function probe(config) {
  const R = { hook: 'host', inits: 0 };
  const now = () => performance.now();
  const frame = () => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
  const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

  // The `init` request and its answer, seen on their way between the bridge and the host layer.
  let initId = null;
  const wrapHost = (real) => ({
    listen(deliver) {
      real.listen((message) => {
        if (message && message.id === initId && R.initAnswer === undefined) R.initAnswer = now();
        deliver(message);
      });
    },
    postMessage(message) {
      if (message && message.kind === 'request' && message.method === 'init') {
        R.inits++;
        R.initSent = now();
        initId = message.id;
      }
      return real.postMessage(message);
    },
  });
  if (window.NativeHost) {
    // The host layer came first: its log line, written just before it answers, stands in.
    R.hook = 'log';
  } else {
    let host;
    Object.defineProperty(window, 'NativeHost', { configurable: true, get: () => host, set: (real) => { host = wrapHost(real); } });
  }
  const log = console.log;
  console.log = function (...args) {
    if (typeof args[0] === 'string' && args[0].startsWith('字体：文件') && R.loaded === undefined) {
      R.loaded = now();
      R.loadLine = args[0];
    }
    return log.apply(this, args);
  };

  const checkpoint = async (name) => {
    if (window.__benchCheckpoint) return window.__benchCheckpoint(name);
    console.log('BENCH-CHECKPOINT ' + name);
    for (;;) {
      const st = await window.__SHELL__.invoke('native', { m: 'stat', a: { path: config.go + name } }).catch(() => null);
      if (st) return null;
      await sleep(50);
    }
  };

  // The debounced work that one input starts, timed where its timer fires.
  async function timedInput(id, value, delay) {
    const field = document.getElementById(id);
    const plain = window.setTimeout;
    let span = null;
    window.setTimeout = function (fn, ms, ...rest) {
      if (ms === delay && typeof fn === 'function') {
        return plain.call(window, () => {
          const start = now();
          fn();
          span = now() - start;
        }, ms, ...rest);
      }
      return plain.apply(window, arguments);
    };
    try {
      field.value = value;
      field.dispatchEvent(new Event('input', { bubbles: true }));
    } finally {
      window.setTimeout = plain;
    }
    while (span === null) await sleep(10);
    await frame();
    return span;
  }

  async function measure() {
    const list = document.getElementById('list');
    // Every preview in view shows its exact image: none waits for one. (A build whose previews are
    // text is sharp at once.)
    const sharp = () => {
      const box = list.getBoundingClientRect();
      for (const el of list.querySelectorAll('.pv')) {
        const r = el.getBoundingClientRect();
        if (r.bottom < box.top || r.top > box.bottom) continue;
        if (el.classList.contains('pn')) return false;
      }
      return true;
    };
    const untilSharp = async (from) => {
      while (!sharp()) {
        if (now() - from > 20000) return NaN;
        await new Promise(requestAnimationFrame);
      }
      return now() - from;
    };
    await sleep(1000);
    const keys = [];
    for (const text of config.keystrokes) keys.push(await timedInput('q', text, 120));
    const sorted = keys.slice().sort((a, b) => a - b);
    R.keys = keys;
    R.keyMedian = sorted[Math.floor(sorted.length / 2)];
    R.keyMax = sorted[sorted.length - 1];

    // Near the end of the list, a few rows up: inside the painted margin. The list's own handler
    // runs for each event dispatched there; it is the same work as for any scroll inside the margin.
    list.scrollTop = list.scrollHeight;
    await frame();
    await frame();
    list.scrollTop -= 3 * list.querySelector('.row').getBoundingClientRect().height;
    await frame();
    const batches = [];
    for (let b = 0; b < 9; b++) {
      const start = now();
      for (let k = 0; k < 200; k++) list.dispatchEvent(new Event('scroll'));
      batches.push((now() - start) / 200);
      await frame();
    }
    batches.sort((a, b) => a - b);
    R.scroll = batches[Math.floor(batches.length / 2)];

    // Jumps, as a click on the scroll bar's track (a page), a drag of its thumb (anywhere) or End
    // does them: from the jump to the frame in which every row in view shows its own image.
    const jumps = [];
    for (const to of [0.07, 'page', 0.93, 0.31, 'page', 0.62, 0.18, 'page', 0.81, 0.45, 0.02, 'page', 0.71, 0.27, 0.55, 'page', 0.88, 0.12, 0.38, 1]) {
      await untilSharp(now());
      await sleep(300);
      const from = now();
      list.scrollTop = to === 'page' ? list.scrollTop + list.clientHeight : Math.round(to * (list.scrollHeight - list.clientHeight));
      // The scroll event, and with it the paint of the rows now in view, comes with the next frame.
      await new Promise(requestAnimationFrame);
      jumps.push(await untilSharp(from));
    }
    jumps.sort((a, b) => a - b);
    R.jumps = jumps;
    R.jumpMedian = jumps[Math.floor(jumps.length / 2)];
    R.jumpP95 = jumps[Math.min(jumps.length - 1, Math.floor(jumps.length * 0.95))];

    list.scrollTop = 0;
    await frame();
    await sleep(500);
    await checkpoint('before');
    const start = now();
    let steps = 0;
    // The script and layout of each step, from the scroll to the next frame's callbacks.
    const spans = [];
    // GLYPHARY_BENCH_QUICK leaves the full scroll out: the preview figures in minutes.
    for (;;) {
      if (config.quick) break;
      const at = list.scrollTop;
      const t0 = now();
      list.scrollTop = at + list.clientHeight;
      list.dispatchEvent(new Event('scroll'));
      void list.firstElementChild.offsetHeight;
      spans.push(now() - t0);
      await new Promise(requestAnimationFrame);
      steps++;
      if (list.scrollTop <= at) break;
    }
    R.fullScroll = now() - start;
    R.steps = steps;
    spans.sort((a, b) => a - b);
    R.stepMax = config.quick ? null : spans[spans.length - 1];
    R.stepP99 = config.quick ? null : spans[Math.floor(spans.length * 0.99)];
    await frame();
    await sleep(500);
    await checkpoint('after');

    list.scrollTop = 0;
    await frame();
    await sleep(1000);
    // Size slider steps, each to the frame that shows it; then the redraw 150 ms after the last.
    const slider = document.getElementById('fs');
    const sizeSpans = [];
    let last = 0;
    for (let v = 24; v <= 36; v += 2) {
      last = now();
      slider.value = String(v);
      slider.dispatchEvent(new Event('input', { bubbles: true }));
      void list.firstElementChild.offsetHeight;
      await new Promise(requestAnimationFrame);
      sizeSpans.push(now() - last);
      await sleep(40);
    }
    R.sizeStep = Math.max(...sizeSpans);
    await sleep(160);
    R.sizeSharp = (await untilSharp(last)) - 150;
    await sleep(500);
    // A new preview text, from the end of its 120 ms pause until every row in view shows it.
    const pt = document.getElementById('pt');
    const typed = now();
    pt.value = '永和九年';
    pt.dispatchEvent(new Event('input', { bubbles: true }));
    await sleep(130);
    R.ptChange = (await untilSharp(typed)) - 120;
  }

  function whenPainted() {
    const list = document.getElementById('list');
    const observer = new MutationObserver(() => {
      if (!list.querySelector('.row')) return;
      observer.disconnect();
      R.rows = now();
      requestAnimationFrame(() => setTimeout(() => {
        R.painted = now();
        measure().then(
          () => console.log('BENCH-RESULT ' + JSON.stringify(R)),
          (error) => console.log('BENCH-RESULT ' + JSON.stringify({ error: String((error && error.stack) || error) })),
        );
      }, 0));
    });
    observer.observe(list, { childList: true });
  }
  if (document.getElementById('list')) whenPainted();
  else document.addEventListener('DOMContentLoaded', whenPainted);
}

// The figures of one run from the probe's report and the memory read at its checkpoints.
function figures(report, memory) {
  if (report.error) throw new Error(`the probe failed: ${report.error}`);
  if (report.hook === 'host' && report.inits !== 1) throw new Error(`${report.inits} init requests`);
  const answer = report.hook === 'host' ? report.initAnswer : report.loaded;
  return {
    init: report.hook === 'host' ? report.initAnswer - report.initSent : NaN,
    boot: report.painted - answer,
    bootRows: report.rows - answer,
    keyMedian: report.keyMedian,
    keyMax: report.keyMax,
    keys: report.keys,
    scroll: report.scroll,
    memory: (memory.after - memory.before) / 1024,
    perView: report.fullScroll / report.steps,
    stepMax: report.stepMax,
    stepP99: report.stepP99,
    nativeMemory: (memory.nativeAfter - memory.nativeBefore) / 1024,
    sizeStep: report.sizeStep,
    sizeSharp: report.sizeSharp,
    jumpP95: report.jumpP95,
    jumpMedian: report.jumpMedian,
    ptChange: report.ptChange,
    hook: report.hook,
    steps: report.steps,
    loadLine: report.loadLine,
  };
}

function rssKb(pid) {
  try {
    const match = fs.readFileSync(`/proc/${pid}/status`, 'utf8').match(/^VmRSS:\s+(\d+) kB/m);
    return match ? Number(match[1]) : 0;
  } catch {
    return 0;
  }
}

function processes() {
  const list = [];
  for (const name of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${name}/stat`, 'utf8');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      const comm = stat.slice(stat.indexOf('(') + 1, stat.lastIndexOf(')'));
      const cmdline = fs.readFileSync(`/proc/${name}/cmdline`, 'utf8').split('\0').join(' ');
      list.push({ pid: Number(name), ppid: Number(fields[1]), pgrp: Number(fields[2]), comm, cmdline });
    } catch {
      // Gone meanwhile.
    }
  }
  return list;
}

// Chromium's renderers among this process's descendants.
function rendererRss() {
  const all = processes();
  const mine = new Set([process.pid]);
  for (let grew = true; grew;) {
    grew = false;
    for (const p of all) {
      if (!mine.has(p.pid) && mine.has(p.ppid)) {
        mine.add(p.pid);
        grew = true;
      }
    }
  }
  return all.filter((p) => mine.has(p.pid) && p.cmdline.includes('--type=renderer')).reduce((sum, p) => sum + rssKb(p.pid), 0);
}

// The program's web processes, in the process group it was started in.
function webProcessRss(group) {
  return processes().filter((p) => p.pgrp === group && p.comm.startsWith('WebKitWebProces')).reduce((sum, p) => sum + rssKb(p.pid), 0);
}

async function chromiumRun(sandbox) {
  const memory = {};
  const report = await chromiumReport({
    env: sandbox.env,
    viewport: VIEWPORT,
    wait: REPORT_WAIT,
    beforeLoad: async (context) => {
      await context.exposeBinding('__benchCheckpoint', (_source, name) => {
        memory[name] = rendererRss();
        return null;
      });
      await context.addInitScript(`(${probe})(${JSON.stringify({ go: '', keystrokes: KEYSTROKES, quick: QUICK })})`);
    },
  });
  return figures(report, memory);
}

async function programRun(sandbox, display, round) {
  const go = path.join(sandbox.tmp, `bench-go-${round}-`);
  const program = startProgram({ binary: process.env.GLYPHARY_BENCH_PROGRAM, display, env: sandbox.env, probe: `(${probe})(${JSON.stringify({ go, keystrokes: KEYSTROKES, quick: QUICK })})` });
  const memory = {};
  try {
    for (const name of ['before', 'after']) {
      await program.waitForLine(new RegExp(`BENCH-CHECKPOINT ${name}`), REPORT_WAIT);
      memory[name] = webProcessRss(program.child.pid);
      memory[name === 'before' ? 'nativeBefore' : 'nativeAfter'] = rssKb(program.child.pid);
      fs.writeFileSync(go + name, '');
    }
    const line = await program.waitForLine(/BENCH-RESULT /, 120000);
    return figures(JSON.parse(line.slice(line.indexOf('BENCH-RESULT ') + 'BENCH-RESULT '.length)), memory);
  } finally {
    await program.stop();
  }
}

const median = (xs) => xs.slice().sort((a, b) => a - b)[Math.floor(xs.length / 2)];

function summary(results) {
  if (!results.length) return null;
  const out = {};
  for (const [key] of FIGURES) out[key] = median(results.map((r) => r[key]));
  out.hook = [...new Set(results.map((r) => r.hook))].join('/');
  out.steps = median(results.map((r) => r.steps));
  out.loadLine = results[results.length - 1].loadLine;
  out.keys = results[0].keys.map((_, k) => median(results.map((r) => r.keys[k])));
  return out;
}

function cell(value, unit, limit) {
  if (value === undefined || value === null || Number.isNaN(value)) return '—'.padStart(10).padEnd(26);
  const digits = unit === 'MB' ? 0 : value < 1 ? 3 : value < 10 ? 1 : 0;
  const text = `${value.toFixed(digits)} ${unit}`.padStart(10);
  if (limit === null || limit === undefined) return text.padEnd(26);
  return `${text} (≤ ${limit}) ${value <= limit ? 'ok' : 'OVER'}`.padEnd(26);
}

const sandbox = makeSandbox('panel-scale-bench-');
let x = null;
try {
  const catalogue = await makeSyntheticCatalogue(sandbox, { count: FAMILIES });
  const results = { chromium: [], program: [] };
  if (only !== 'program') {
    for (let round = 0; round < runs; round++) results.chromium.push(await chromiumRun(sandbox));
  }
  if (only !== 'chromium') {
    x = await startXvfb();
    for (let round = 0; round < runs; round++) results.program.push(await programRun(sandbox, x.display, round));
  }
  const c = summary(results.chromium);
  const p = summary(results.program);
  console.log(`The panel at ${FAMILIES} families (and the machine's ${catalogue.systemFiles} font files); medians of ${runs} runs`);
  for (const [name, s] of [['Chromium', c], ['program', p]]) if (s) console.log(`  ${name}, host layer: ${s.loadLine}`);
  console.log(`${''.padEnd(46)}${'Chromium'.padEnd(26)}program`);
  for (const [key, label, unit, limits] of FIGURES) {
    console.log(`${label.padEnd(46)}${cell(c && c[key], unit, limits && limits[0])}${cell(p && p[key], unit, limits && limits[1])}`);
  }
  for (const [name, s] of [['Chromium', c], ['program', p]]) {
    if (!s) continue;
    const from = s.hook === 'host' ? 'the init request and answer as the bridge saw them'
      : 'the host layer\'s load line (the host layer started before the probe, so init is not timed)';
    console.log(`${name}: boot timed from ${from}; the full scroll took ${s.steps} views`);
    const typed = KEYSTROKES.map((text, k) => `${JSON.stringify(text)} ${s.keys[k].toFixed(0)}`).join(', ');
    console.log(`${name}: each keystroke in ms: ${typed}`);
  }
} finally {
  if (x) x.stop();
  sandbox.remove();
}
