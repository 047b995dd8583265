#!/usr/bin/env node
// Speed at a designer's scale, in one run on one machine: every figure beside its peer or limit,
// medians of `runs` runs, and a last line "figure goal met/not met" to read at a glance.
//  - `native` "info" round trip from the page in the real program, beside native-driver
//    (bench/native_roundtrip.mjs);
//  - cold catalogue of the installed Debian fonts in the program, beside fc-scan over the same files
//    in the same go (bench/catalogue_startup.mjs);
//  - warm start with 15,000 font files in an enabled user folder: program start to the first
//    painted row, and where the catalogue load's time went;
//  - warm start at 10,000 families (tests/support/synthetic_catalogue.mjs): the `init` answer;
//  - search keystroke, scroll and web-process memory at 10,000 families (bench/panel_scale.mjs);
//  - cold start with the 15,000 files (no scan cache): program start to a usable list beside
//    fc-cache over the same files in the same round (fontconfig cold: it parses every file), the
//    longest task on the page's main thread meanwhile, the peak memory of the program and of its
//    web process, and where the load's time went (read, parse, merge, rules);
// The font folders (1,000 / 5,000 / 15,000 small valid fonts made by bench/speed/make_fonts.py)
// are kept under build/speed/ between runs.
//  - with GLYPHARY_BENCH_AB="build-a,build-b" (paths relative to build/bin), the two builds' warm
//    starts (15,000 files, 10,000 families) alternate, so that load from elsewhere on a shared
//    machine falls on both alike: the fair before/after comparison.
//  - warm start with the 15,000 files installed in ~/.local/share/fonts: first painted row, Pss,
//    and a burst of 20 wheel steps over the list (xdotool): the first step's frame, the rest, and
//    how long the list still moves after the last step;
//  - with GLYPHARY_BENCH_AB set, the round trip and the cold sections (cold, cold15k) alternate
//    the builds too;
//   node bench/speed.mjs [runs] [section,...]     sections: roundtrip cold warm15k installed15k cold15k init10k list10k ab
// GLYPHARY_BENCH_PROGRAM=../speed/glyphary-test (relative to build/bin) runs another build of the program;
// GLYPHARY_BENCH_LIST_RUNS sets the runs of the 10,000-family list (default min(runs, 3): a run takes minutes).
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import { repoDir } from '../tests/support/paths.mjs';
import { mainWindow, startProgram, startXvfb, xdotool } from '../tests/support/program.mjs';
import { makeSandbox } from '../tests/support/sandbox.mjs';
import { makeSyntheticCatalogue } from '../tests/support/synthetic_catalogue.mjs';
import { loadCore } from '../tests/support/core/load-core.mjs';
import { timeColdFontconfig } from './speed/cold_fontconfig.mjs';
import { INIT_PROBE } from './speed/init_probe.mjs';
import { fontFolder, groupProcesses, pssOfGroup } from './speed/processes.mjs';

const runs = Number(process.argv[2]) || 5;
const only = process.argv[3] ? new Set(process.argv[3].split(',')) : null;
const wanted = (name) => !only || only.has(name);
const listRuns = Number(process.env.GLYPHARY_BENCH_LIST_RUNS) || Math.min(runs, 3);
const binary = process.env.GLYPHARY_BENCH_PROGRAM || undefined;
const median = (xs) => xs.slice().sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const LOAD_LINE = /字体：文件 (\d+) 个（新解析 (\d+)），家族 (\d+) 个，(\d+) ms/;
const SPLIT_LINE = /字体载入分段：读缓存 (\d+) ms，扫描 (\d+) ms，合并 (\d+) ms，预览规则 (\d+) ms/;

// Runs another bench script (with `env`, else this one's); resolves with its standard output.
function runScript(name, args, env = process.env) {
  return new Promise((resolve, reject) => {
    const child = spawn(process.execPath, [path.join(repoDir, 'bench', name), ...args], { env, stdio: ['ignore', 'pipe', 'inherit'] });
    let out = '';
    child.stdout.on('data', (chunk) => {
      out += chunk;
    });
    child.on('exit', (code) => (code === 0 ? resolve(out) : reject(new Error(`${name} failed (${code}):\n${out}`))));
  });
}

const number = (text, re) => {
  const match = text.match(re);
  return match ? Number(match[1]) : NaN;
};

function rssOf(pid, field) {
  try {
    const match = fs.readFileSync(`/proc/${pid}/status`, 'utf8').match(new RegExp(`^${field}:\\s+(\\d+) kB`, 'm'));
    return match ? Number(match[1]) / 1024 : NaN;
  } catch {
    return NaN;
  }
}

const webProcesses = (group) => groupProcesses(group).filter((p) => p.name.startsWith('WebKitWebProc'));

// The peak resident size of the program's largest web process, in MB.
function webPeakOfGroup(group) {
  const peaks = webProcesses(group).map((p) => rssOf(p.pid, 'VmHWM'));
  return peaks.length ? Math.max(...peaks) : NaN;
}

// The processor time a process has used so far, all its threads (or its main thread alone), user
// and system, in ms.
function cpuOf(pid, mainThread = false) {
  try {
    const stat = fs.readFileSync(mainThread ? `/proc/${pid}/task/${pid}/stat` : `/proc/${pid}/stat`, 'utf8');
    const [utime, stime] = stat.slice(stat.lastIndexOf(')') + 2).split(' ').slice(11, 13).map(Number);
    return ((utime + stime) * 1000) / 100;
  } catch {
    return NaN;
  }
}

// A sandbox whose settings enable `folder` as a user font folder.
function userFolderSandbox(prefix, folder) {
  const sandbox = makeSandbox(prefix);
  const shared = path.join(sandbox.dataHome, 'Quillon');
  fs.mkdirSync(shared, { recursive: true, mode: 0o700 });
  fs.writeFileSync(path.join(shared, 'client.json'), JSON.stringify({ folders: [{ path: folder, on: true }] }));
  return { sandbox, cacheFile: path.join(shared, 'client-scan-cache.json') };
}

// Prints "BENCH-PAINT" once the list holds a row and the next frame has run. A probe placed before
// it may set window.benchPainted: called when the row appears, what it returns joins the report.
const PAINT_PROBE = `(() => {
  const report = (extra) => console.log('BENCH-PAINT ' + JSON.stringify({ page: performance.now(), ...extra }));
  const list = document.getElementById('list');
  const painted = () => list && list.querySelector('.row');
  const after = () => {
    const extra = window.benchPainted ? window.benchPainted() : {};
    requestAnimationFrame(() => setTimeout(() => report(extra), 0));
  };
  if (painted()) return after();
  const observer = new MutationObserver(() => {
    if (!painted()) return;
    observer.disconnect();
    after();
  });
  observer.observe(list, { childList: true });
})();`;

// The program writes its scan cache a moment after the load: a start that sets up the next ones
// stays open this long before it is stopped.
const LINGER = 3000;
const linger = () => new Promise((resolve) => setTimeout(resolve, LINGER));

// One start of the program: the wall time from its start to the first painted row, the load
// line, its breakdown, the peak memory of the native process and of its web process, and the
// paint probe's report (`probe` may add to it). With `settle`, it stays open until its scan cache
// is written.
async function paintedStart(display, sandbox, program_ = binary, settle = false, probe = PAINT_PROBE) {
  const begun = performance.now();
  const program = startProgram({ binary: program_, display, env: sandbox.env, probe });
  try {
    const line = await program.waitForLine(/BENCH-PAINT /, 600000);
    const wall = performance.now() - begun;
    const loaded = await program.waitForLine(LOAD_LINE, 600000);
    // A row painted before the catalogue was complete is no usable list yet.
    const loadedFirst = program.lines.indexOf(loaded) < program.lines.indexOf(line);
    const split = program.lines.find((l) => SPLIT_LINE.test(l)) || '';
    const [, total, parsed, families, load] = loaded.match(LOAD_LINE).map(Number);
    const parts = split ? split.match(SPLIT_LINE).slice(1).map(Number) : [NaN, NaN, NaN, NaN];
    const report = JSON.parse(line.slice(line.indexOf('BENCH-PAINT ') + 12));
    const peak = rssOf(program.child.pid, 'VmHWM');
    const webPeak = webPeakOfGroup(program.child.pid);
    const web = webProcesses(program.child.pid);
    const cpu = [cpuOf(program.child.pid), cpuOf(program.child.pid, true)];
    const webCpu = [0, 1].map((k) => web.reduce((sum, p) => sum + cpuOf(p.pid, k === 1), 0));
    const pss = pssOfGroup(program.child.pid).total;
    if (settle) await linger();
    return { wall, page: report.page, report, loadedFirst, total, parsed, families, load, parts, peak, webPeak, cpu, webCpu, pss };
  } finally {
    await program.stop();
  }
}


const results = {};
const notes = [];

// The builds' order in a round of an A/B run: each round starts with the next, so that whatever
// comes just before the first start falls on each build alike.
const turns = (builds, round) => builds.map((_, b) => (b + round) % builds.length);

// With GLYPHARY_BENCH_AB, `runs` rounds in which the builds take turns; their medians are printed.
async function roundtrip() {
  const builds = process.env.GLYPHARY_BENCH_AB ? process.env.GLYPHARY_BENCH_AB.split(',') : [binary];
  const got = builds.map(() => []);
  for (let round = 0; round < (builds.length > 1 ? runs : 1); round++) {
    for (const b of turns(builds, round)) {
      const env = builds[b] ? { ...process.env, GLYPHARY_BENCH_PROGRAM: builds[b] } : process.env;
      const out = await runScript('native_roundtrip.mjs', ['2000'], env);
      const page = out.match(/from the page[^:]*: median ([\d.]+) ms, p90 ([\d.]+) ms/);
      const driver = out.match(/through native-driver: *median ([\d.]+) ms, p90 ([\d.]+) ms/);
      // The web view's own floor: a bare message crossing to the program and back, no command run.
      const floor = out.match(/bare message[^:]*: *median ([\d.]+) ms, p90 ([\d.]+) ms/) || [];
      got[b].push({ median: Number(page[1]), p90: Number(page[2]), driver: Number(driver[1]), driverP90: Number(driver[2]), floor: Number(floor[1]), floorP90: Number(floor[2]) });
    }
  }
  const of = (list, key) => median(list.map((r) => r[key]));
  if (builds.length === 1) {
    const [only] = got;
    Object.assign(results, { rtMedian: of(only, 'median'), rtP90: of(only, 'p90'), rtDriver: of(only, 'driver'), rtDriverP90: of(only, 'driverP90'), rtFloor: of(only, 'floor'), rtFloorP90: of(only, 'floorP90') });
    return;
  }
  console.log(`info round trip from the page, builds alternating, medians of ${runs} runs of 2,000 calls:`);
  builds.forEach((build, b) => {
    console.log(`  ${build.padEnd(28)} median ${fmt(of(got[b], 'median'))}, p90 ${fmt(of(got[b], 'p90'))}; native-driver median ${fmt(of(got[b], 'driver'))}, p90 ${fmt(of(got[b], 'driverP90'))}; bare message median ${fmt(of(got[b], 'floor'))}, p90 ${fmt(of(got[b], 'floorP90'))}`);
  });
}

// With GLYPHARY_BENCH_AB the script alternates the builds and gives a block of figures to each.
async function cold() {
  const out = await runScript('catalogue_startup.mjs', [String(runs)]);
  results.fc = number(out, /fc-scan, same files\s+(\d+) ms/);
  results.debianFiles = number(out, /^(\d+) font files/m);
  const blocks = out.split(/^-- /m);
  for (const block of blocks.length > 1 ? blocks.slice(1) : blocks) {
    const load = number(block, /cold: catalogue load \(page log\)\s+(\d+) ms/);
    const ratio = number(block, /ratio to fc-scan ([\d.]+)/);
    const split = (block.match(/cold: load split: (.*)/) || [])[1];
    if (blocks.length === 1) Object.assign(results, { coldLoad: load, coldRatio: ratio });
    const build = blocks.length > 1 ? ` ${block.split('\n')[0]}` : '';
    notes.push(`cold catalogue, ${results.debianFiles} Debian files${build}: load ${fmt(load)} (fc-scan ${fmt(results.fc)}, ratio ${ratio}): ${split}`);
  }
}

async function warm15k(display) {
  const folder = fontFolder(15000);
  const { sandbox, cacheFile } = userFolderSandbox('speed-warm-', folder);
  try {
    // The first start scans and writes the cache; one more settles the machine's caches.
    const first = await paintedStart(display, sandbox, binary, true);
    results.coldPeak15k = first.peak;
    results.cold15kLoad = first.load;
    results.cold15kParts = first.parts;
    if (!fs.existsSync(cacheFile)) throw new Error('the first start wrote no scan cache');
    await paintedStart(display, sandbox, binary, true);
    const list = [];
    for (let round = 0; round < runs; round++) list.push(await paintedStart(display, sandbox));
    if (list.some((r) => r.parsed !== 0)) throw new Error('a warm start parsed files');
    results.warm15k = median(list.map((r) => r.wall));
    results.pss15k = median(list.map((r) => r.pss));
    results.warm15kLoad = median(list.map((r) => r.load));
    results.warm15kParts = [0, 1, 2, 3].map((k) => median(list.map((r) => r.parts[k])));
    results.warm15kFiles = list[0].total;
    results.warm15kFamilies = list[0].families;
  } finally {
    sandbox.remove();
  }
}

// A burst of wheel steps over the list: from the first wheel event, the frame that shows it; the
// time until the list rests (no scroll for 300 ms and every preview in view drawn); and whether
// anything in the list changes in the 1.5 s after that (a late repaint). Prints "BENCH-WHEEL".
const WHEEL_PROBE = `(() => {
  const list = document.getElementById('list');
  const now = () => performance.now();
  const sharp = () => {
    const box = list.getBoundingClientRect();
    for (const el of list.querySelectorAll('.pv')) {
      const r = el.getBoundingClientRect();
      if (r.bottom >= box.top && r.top <= box.bottom && el.classList.contains('pn')) return false;
    }
    return !!list.querySelector('.row');
  };
  const R = {};
  let first = null;
  let lastWheel = 0;
  let lastScroll = 0;
  let rested = null;
  let late = 0;
  list.addEventListener('wheel', (event) => { lastWheel = now(); if (first === null) first = lastWheel; }, { passive: true, capture: true });
  list.addEventListener('scroll', () => {
    lastScroll = now();
    if (R.step === undefined && first !== null) R.step = -1, requestAnimationFrame(() => { R.step = now() - first; });
  }, { passive: true });
  new MutationObserver(() => { if (rested !== null) late++; }).observe(list, { childList: true, subtree: true, attributes: true, attributeFilter: ['class', 'style'] });
  const ready = () => {
    if (!sharp()) return setTimeout(ready, 100);
    setTimeout(() => console.log('BENCH-WHEEL-READY'), 500);
  };
  ready();
  const watch = () => {
    if (first !== null && lastScroll && now() - lastScroll > 300 && sharp()) {
      rested = now();
      R.rest = rested - first - 300;
      R.moving = Math.max(0, lastScroll - lastWheel);
      return setTimeout(() => { R.late = late; console.log('BENCH-WHEEL ' + JSON.stringify(R)); }, 1500);
    }
    requestAnimationFrame(watch);
  };
  requestAnimationFrame(watch);
})();`;

// One start with the wheel probe: 20 wheel steps down over the list, 20 ms apart.
async function wheelBurst(display, sandbox) {
  const program = startProgram({ binary, display, env: sandbox.env, probe: WHEEL_PROBE });
  try {
    await program.waitForLine(/BENCH-WHEEL-READY/, 600000);
    xdotool(display, ['mousemove', '--window', mainWindow(display).id, '200', '500']);
    await new Promise((resolve) => setTimeout(resolve, 300));
    xdotool(display, ['click', '--repeat', '20', '--delay', '20', '5']);
    const line = await program.waitForLine(/BENCH-WHEEL /, 60000);
    return JSON.parse(line.slice(line.indexOf('BENCH-WHEEL ') + 12));
  } finally {
    await program.stop();
  }
}

// Warm start with the 15,000 files installed in ~/.local/share/fonts, the normal case, where
// fontconfig (and so the web process) sees them all: start to the first painted row, and the Pss of
// all the program's processes.
async function installed15k(display) {
  const sandbox = makeSandbox('speed-installed-');
  try {
    fs.cpSync(fontFolder(15000), path.join(sandbox.dataHome, 'fonts'), { recursive: true });
    // The first start scans and writes the caches (ours and fontconfig's); one more settles them.
    await paintedStart(display, sandbox, binary, true);
    await paintedStart(display, sandbox, binary, true);
    const list = [];
    for (let round = 0; round < runs; round++) list.push(await paintedStart(display, sandbox));
    results.installed15k = median(list.map((r) => r.wall));
    results.installedPss15k = median(list.map((r) => r.pss));
    results.installed15kFiles = list[0].total;
    const wheels = [];
    for (let round = 0; round < runs; round++) wheels.push(await wheelBurst(display, sandbox));
    results.wheelStep = median(wheels.map((w) => w.step));
    results.wheelRest = median(wheels.map((w) => w.rest));
    results.wheelLate = Math.max(...wheels.map((w) => w.late));
    results.wheelMoving = median(wheels.map((w) => w.moving));
  } finally {
    sandbox.remove();
  }
}

// Before the paint probe in a cold start: how long the page's main thread was held during the scan
// and until the list's first row, seen as the longest gap between timer ticks 4 ms apart (less the
// 4 ms; with the number of the scan's gaps over 50 ms), and as the longest "longtask" entry where
// the web view reports them (null where it does not); and the longest time the progress line stood
// still, with the number of its changes.
const STALL_PROBE = `(() => {
  const TICK = 4;
  const now = () => performance.now();
  let last = now();
  let gap = 0;
  let scanGap = 0;
  let scanLong = 0;
  let scanning = true;
  let moves = 0;
  let stop = false;
  const tick = () => {
    const t = now();
    gap = Math.max(gap, t - last);
    if (moves && scanning) {
      scanGap = Math.max(scanGap, t - last);
      if (t - last - TICK > 50) scanLong++;
    }
    last = t;
    if (!stop) setTimeout(tick, TICK);
  };
  setTimeout(tick, TICK);
  let longtask = null;
  try {
    if ((PerformanceObserver.supportedEntryTypes || []).includes('longtask')) {
      longtask = 0;
      new PerformanceObserver((list) => {
        for (const entry of list.getEntries()) longtask = Math.max(longtask, entry.duration);
      }).observe({ type: 'longtask', buffered: true });
    }
  } catch {}
  let moved = now();
  let still = 0;
  const text = document.getElementById('loadText');
  if (text) new MutationObserver(() => {
    const t = now();
    still = Math.max(still, t - moved);
    moved = t;
    moves++;
  }).observe(text, { childList: true, characterData: true, subtree: true });
  // The scan runs from the progress line's first change to the page's log of the catalogue's load
  // line; the page's own start comes before, the list's arrival after.
  let scanStall = null;
  const log = console.log;
  console.log = (...args) => {
    if (scanning && String(args[0]).startsWith('字体：文件')) {
      scanning = false;
      scanStall = Math.max(scanGap, now() - last) - TICK;
    }
    return log.apply(console, args);
  };
  window.benchPainted = () => {
    stop = true;
    return { stall: Math.max(gap, now() - last) - TICK, scanStall, scanLong, longtask, still, moves };
  };
})();`;

// Cold starts with the 15,000 files (and the system's), the scan cache removed before each: in
// every round fontconfig's fc-cache over the same folders, cold, then one start of each build
// (GLYPHARY_BENCH_AB alternates them; else the one program).
async function cold15k(display) {
  const builds = process.env.GLYPHARY_BENCH_AB ? process.env.GLYPHARY_BENCH_AB.split(',') : [binary];
  const folder = fontFolder(15000);
  const homes = builds.map(() => userFolderSandbox('speed-cold-', folder));
  const start = async (b) => {
    fs.rmSync(homes[b].cacheFile, { force: true });
    const r = await paintedStart(display, homes[b].sandbox, builds[b], false, STALL_PROBE + PAINT_PROBE);
    if (r.parsed < 15000) throw new Error(`the cold start parsed ${r.parsed} files`);
    if (!r.loadedFirst) throw new Error('a row was painted before the catalogue was complete');
    return r;
  };
  try {
    const dirs = [...loadCore().scanner.fontDirs('linux', homes[0].sandbox.home), folder];
    // One start of each settles the machine's own caches (program, page, font files).
    for (let b = 0; b < builds.length; b++) await start(b);
    const fcTimes = [];
    const got = builds.map(() => []);
    for (let round = 0; round < runs; round++) {
      fcTimes.push(timeColdFontconfig(homes[0].sandbox.tmp, 'fc-cache', ['-f', ...dirs]));
      for (const b of turns(builds, round)) got[b].push(await start(b));
    }
    const fc = median(fcTimes);
    const of = (list, pick) => median(list.map(pick));
    const ofMaybe = (list, pick) => (list.some((r) => pick(r) === null) ? NaN : of(list, pick));
    console.log(`cold 15,000 files, ${got[0][0].total} files, ${got[0][0].families} families; fc-cache over the same folders ${fmt(fc)}; medians of ${runs}:`);
    builds.forEach((build, b) => {
      const list = got[b];
      const wall = of(list, (r) => r.wall);
      const parts15 = [0, 1, 2, 3].map((k) => of(list, (r) => r.parts[k]));
      console.log(`  ${(build || 'glyphary-test').padEnd(28)} usable list ${fmt(wall)}, ratio to fc-cache ${(wall / fc).toFixed(2)} ` +
        `(load ${fmt(of(list, (r) => r.load))}: ${parts(parts15)}); longest main-thread task: scan ${fmt(ofMaybe(list, (r) => r.report.scanStall))} (${of(list, (r) => r.report.scanLong)} over 50 ms), until the list shows ${fmt(of(list, (r) => r.report.stall))} ` +
        `(longtask ${fmt(ofMaybe(list, (r) => r.report.longtask))}); progress line still at most ${fmt(of(list, (r) => r.report.still))} ` +
        `(${of(list, (r) => r.report.moves)} changes); processor time until then (main thread): program ${fmt(of(list, (r) => r.cpu[0]))} ` +
        `(${fmt(of(list, (r) => r.cpu[1]))}), web process ${fmt(of(list, (r) => r.webCpu[0]))} (${fmt(of(list, (r) => r.webCpu[1]))}); peak memory: program ${fmt(of(list, (r) => r.peak), 'MB')}, web process ${fmt(of(list, (r) => r.webPeak), 'MB')}`);
      if (builds.length > 1) return;
      Object.assign(results, {
        cold15k: wall,
        fcCache15k: fc,
        cold15kFiles: list[0].total,
        stall15k: ofMaybe(list, (r) => r.report.scanStall),
        listStall15k: of(list, (r) => r.report.stall),
        coldPeak15k: of(list, (r) => r.peak),
        coldWebPeak15k: of(list, (r) => r.webPeak),
        cold15kLoad: of(list, (r) => r.load),
        cold15kParts: parts15,
        coldCpu15k: of(list, (r) => r.cpu[0] + r.webCpu[0]),
      });
    });
  } finally {
    for (const home of homes) home.sandbox.remove();
  }
}

// One start to the `init` answer: its time from page start, the load line and its breakdown.
async function initStart(display, sandbox, program_ = binary, settle = false) {
  const program = startProgram({ binary: program_, display, env: sandbox.env, probe: INIT_PROBE });
  try {
    const line = await program.waitForLine(/BENCH-INIT /, 600000);
    const loaded = await program.waitForLine(LOAD_LINE, 60000);
    if (settle) await linger();
    const split = program.lines.find((l) => SPLIT_LINE.test(l)) || '';
    const report = JSON.parse(line.slice(line.indexOf('BENCH-INIT ') + 11));
    return { page: report.page, load: Number(loaded.match(LOAD_LINE)[4]), parts: split ? split.match(SPLIT_LINE).slice(1).map(Number) : [NaN, NaN, NaN, NaN] };
  } finally {
    await program.stop();
  }
}

// Two builds side by side on a shared machine: their starts alternate, so that load from
// elsewhere falls on both alike. GLYPHARY_BENCH_AB="../speed/old,glyphary-test".
async function ab(display) {
  const builds = process.env.GLYPHARY_BENCH_AB.split(',');
  // Each build starts on a HOME of its own: a build may write its caches in another form, which
  // the other would then read.
  const warm = builds.map(() => userFolderSandbox('speed-ab-warm-', fontFolder(15000)));
  const syn = builds.map(() => makeSandbox('speed-ab-init-'));
  try {
    // Each build starts from the older cache form, which every build reads; a build that writes a
    // newer one does so at its first start, which is not counted.
    for (const sandbox of syn) await makeSyntheticCatalogue(sandbox, { count: 10000, packed: false });
    // The first build scans the folder once; the others start from a copy of the cache it wrote.
    await paintedStart(display, warm[0].sandbox, builds[0], true);
    for (let b = 1; b < builds.length; b++) fs.copyFileSync(warm[0].cacheFile, warm[b].cacheFile);
    for (let b = 0; b < builds.length; b++) await paintedStart(display, warm[b].sandbox, builds[b], true);
    const got = builds.map(() => ({ paint: [], load15: [], split15: [], init: [], load10: [], split10: [] }));
    for (let round = 0; round <= runs; round++) {
      for (let b = 0; b < builds.length; b++) {
        const p = await paintedStart(display, warm[b].sandbox, builds[b], round === 0);
        const i = await initStart(display, syn[b], builds[b], round === 0);
        if (round === 0) continue;
        got[b].paint.push(p.wall);
        got[b].load15.push(p.load);
        got[b].split15.push(p.parts);
        got[b].init.push(i.page);
        got[b].load10.push(i.load);
        got[b].split10.push(i.parts);
      }
    }
    console.log(`A/B, alternating starts, medians of ${runs}:`);
    const split = (list) => parts([0, 1, 2, 3].map((k) => median(list.map((p) => p[k]))));
    builds.forEach((build, b) => {
      const g = got[b];
      console.log(`  ${build.padEnd(28)} warm 15,000 files: first painted row ${fmt(median(g.paint))} (load ${fmt(median(g.load15))}: ${split(g.split15)}); ` +
        `10,000 families: init answer ${fmt(median(g.init))} (load ${fmt(median(g.load10))}: ${split(g.split10)})`);
    });
  } finally {
    for (const w of warm) w.sandbox.remove();
    for (const sandbox of syn) sandbox.remove();
  }
}

async function init10k(display) {
  const sandbox = makeSandbox('speed-init-');
  try {
    await makeSyntheticCatalogue(sandbox, { count: 10000 });
    const list = [];
    for (let round = 0; round <= runs; round++) {
      const r = await initStart(display, sandbox, binary, round === 0);
      // The first start only settles the machine's caches.
      if (round > 0) list.push(r);
    }
    results.init10k = median(list.map((r) => r.page));
    results.init10kLoad = median(list.map((r) => r.load));
    results.init10kParts = [0, 1, 2, 3].map((k) => median(list.map((r) => r.parts[k])));
  } finally {
    sandbox.remove();
  }
}

async function list10k() {
  // A full scroll of 10,000 families in the program takes minutes, so fewer runs here by default.
  const out = await runScript('panel_scale.mjs', [String(listRuns), 'program']);
  const figure = (label) => {
    const line = out.split('\n').find((l) => l.startsWith(label));
    if (!line) return NaN;
    const cells = line.slice(46).trim().split(/\s{2,}/);
    const value = (cells[cells.length - 1] || '').match(/^([\d.]+) (ms|MB)/);
    return value ? Number(value[1]) : NaN;
  };
  results.keyMedian = figure('search keystroke: refilter + render (median)');
  results.keyMax = figure('search keystroke: refilter + render (slowest)');
  results.scroll = figure('scroll event inside the margin: script');
  results.webGrowth = figure('memory growth over a full scroll');
  results.stepMax = figure('  the full scroll: script + layout of a view, slowest');
  results.stepP99 = figure('  the full scroll: script + layout of a view, p99');
  results.boot10k = figure('boot: init answer to first painted row');
  results.nativeGrowth = figure('native memory growth over a full scroll');
  results.sizeStep = figure('size slider step to its frame (slowest)');
  results.sizeSharp = figure('size slider at rest: view sharp after the redraw');
  results.jumpP95 = figure('rows in view drawn after a jump (p95)');
  results.jumpMedian = figure('  rows in view drawn after a jump (median)');
  results.ptChange = figure('preview text: view shows it after the pause');
  notes.push(...out.split('\n').filter((l) => /each keystroke/.test(l)));
}

const fmt = (value, unit = 'ms') => (Number.isFinite(value) ? `${value < 1 ? value.toFixed(3) : value < 10 ? value.toFixed(1) : value.toFixed(0)} ${unit}` : '—');
const parts = (p) => (p && p.every(Number.isFinite) ? `read ${p[0]} ms, parse ${p[1]} ms, merge ${p[2]} ms, rules ${p[3]} ms` : '—');

const x = await startXvfb();
try {
  console.log(`Glyphary speed, ${new Date().toISOString().slice(0, 16)}Z, ${os.cpus().length} cores (nproc ${os.availableParallelism()}), load average ${os.loadavg()[0].toFixed(1)}, medians of ${runs} runs (list: ${listRuns})${binary ? `, program ${binary}` : ''}`);
  // A section that fails is reported and the others still run.
  const section = async (name, run) => {
    if (!wanted(name)) return;
    const started = performance.now();
    try {
      await run();
      console.log(`  ${name}: done in ${((performance.now() - started) / 1000).toFixed(0)} s`);
    } catch (error) {
      console.log(`  ${name}: FAILED ${String((error && error.stack) || error).split('\n').slice(0, 6).join(' | ')}`);
    }
  };
  await section('roundtrip', roundtrip);
  await section('cold', cold);
  await section('warm15k', () => warm15k(x.display));
  await section('installed15k', () => installed15k(x.display));
  await section('cold15k', () => cold15k(x.display));
  await section('init10k', () => init10k(x.display));
  await section('list10k', list10k);
  if (process.env.GLYPHARY_BENCH_AB) await section('ab', () => ab(x.display));
} finally {
  x.stop();
}

const r = results;
const rows = [
  // [figure, measured, peer or limit, goal text, met]
  ['info round trip from the page (median)', fmt(r.rtMedian), `native-driver ${fmt(r.rtDriver)}; ratio ${(r.rtMedian / r.rtDriver).toFixed(1)}; bare message ${fmt(r.rtFloor)}`, '≤ 0.3 ms', r.rtMedian <= 0.3],
  ['info round trip from the page (p90)', fmt(r.rtP90), `native-driver ${fmt(r.rtDriverP90)}; bare message ${fmt(r.rtFloorP90)}`, '≤ 0.5 ms', r.rtP90 <= 0.5],
  [`cold catalogue, ${r.debianFiles} Debian files`, fmt(r.coldLoad), `fc-scan ${fmt(r.fc)}; ratio ${Number.isFinite(r.coldRatio) ? r.coldRatio.toFixed(2) : '—'}`, 'ratio ≤ 1.0', r.coldRatio <= 1],
  [`warm start, 15,000 files: start to first painted row`, fmt(r.warm15k), `${r.warm15kFiles} files, ${r.warm15kFamilies} families`, '≤ 1000 ms', r.warm15k <= 1000],
  ['warm start, 15,000 installed: first painted row', fmt(r.installed15k), `${r.installed15kFiles} files in ~/.local/share/fonts`, '≤ 1000 ms', r.installed15k <= 1000],
  ['wheel step at 15,000 installed, to its frame', fmt(r.wheelStep), 'first of a burst of 20', '≤ 16 ms', r.wheelStep <= 16],
  ['wheel burst of 20 at 15,000 installed: list rests', fmt(r.wheelRest), `changes after rest: ${r.wheelLate}`, '≤ 400 ms', r.wheelRest <= 400 && r.wheelLate === 0],
  ['wheel burst of 20 at 15,000 installed: moving after', fmt(r.wheelMoving), 'last scroll after the last wheel step', '≤ 50 ms', r.wheelMoving <= 50],
  ['memory, warm start, 15,000 installed (Pss)', fmt(r.installedPss15k, 'MB'), 'program and web processes', '≤ 300 MB', r.installedPss15k <= 300],
  ['warm start, 10,000 families: init answer', fmt(r.init10k), 'from page start', '≤ 400 ms', r.init10k <= 400],
  ['search keystroke, 10,000 families (median)', fmt(r.keyMedian), `slowest ${fmt(r.keyMax)}`, '≤ 16 ms', r.keyMedian <= 16],
  ['scroll 10,000 families: slowest view', fmt(r.stepMax), `p99 ${fmt(r.stepP99)}`, '≤ 16 ms', r.stepMax <= 16],
  ['scroll event inside the margin: script', fmt(r.scroll), '', '≤ 0.3 ms', r.scroll <= 0.3],
  ['web-process memory growth, full scroll', fmt(r.webGrowth, 'MB'), 'over start-up', '≤ 100 MB', r.webGrowth <= 100],
  ['native memory growth, full scroll', fmt(r.nativeGrowth, 'MB'), 'over start-up', '≤ 150 MB', r.nativeGrowth <= 150],
  ['size slider step, 10,000 families (slowest)', fmt(r.sizeStep), 'input to its frame', '≤ 16 ms', r.sizeStep <= 16],
  ['size slider at rest: sharp after the redraw', fmt(r.sizeSharp), 'after the 150 ms pause', '≤ 100 ms', r.sizeSharp <= 100],
  ['rows in view drawn after a jump (p95)', fmt(r.jumpP95), `median ${fmt(r.jumpMedian)}; track, thumb and End`, '≤ 100 ms', r.jumpP95 <= 100],
  ['preview text change: every row in view shows it', fmt(r.ptChange), 'after the 120 ms pause', '≤ 100 ms', r.ptChange <= 100],
  ['memory after a warm start, 15,000 files, all processes (Pss)', fmt(r.pss15k, 'MB'), 'program and web processes', '≤ 300 MB', r.pss15k <= 300],
  ['cold start, 15,000 files: to a usable list', fmt(r.cold15k), `fc-cache ${fmt(r.fcCache15k)}; ratio ${(r.cold15k / r.fcCache15k).toFixed(2)}`, 'ratio ≤ 1.0', r.cold15k <= r.fcCache15k],
  ['processor time of the cold start, 15,000 files', fmt(r.coldCpu15k), 'program and web processes, until a usable list', '≤ 15000 ms', r.coldCpu15k <= 15000],
  ['longest main-thread task, cold scan of 15,000 files', fmt(r.stall15k), `until the list shows ${fmt(r.listStall15k)}`, '≤ 50 ms', r.stall15k <= 50],
  ['native peak memory, cold scan of 15,000 files', fmt(r.coldPeak15k, 'MB'), `load ${fmt(r.cold15kLoad)}; web process ${fmt(r.coldWebPeak15k, 'MB')}`, '≤ 300 MB', r.coldPeak15k <= 300],
].filter((row) => row[1] !== '—');

for (const [name, value, peer, goal] of rows) console.log(`${name.padEnd(54)}${value.padStart(10)}   ${goal.padEnd(12)} ${peer}`);
if (r.warm15kParts) console.log(`warm 15,000 files, catalogue load ${fmt(r.warm15kLoad)}: ${parts(r.warm15kParts)}`);
if (r.cold15kParts) console.log(`cold 15,000 files, catalogue load ${fmt(r.cold15kLoad)}: ${parts(r.cold15kParts)}`);
if (r.init10kParts) console.log(`warm 10,000 families, catalogue load ${fmt(r.init10kLoad)}: ${parts(r.init10kParts)}`);
if (Number.isFinite(r.boot10k)) console.log(`10,000 families: init answer to first painted row ${fmt(r.boot10k)}`);
for (const note of notes) console.log(note);
if (rows.length) console.log('AT A GLANCE: ' + rows.map(([name, value, , goal, met]) => `${name} ${value} (goal ${goal}) ${met ? 'met' : 'not met'}`).join('; '));
