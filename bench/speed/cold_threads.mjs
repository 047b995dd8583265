#!/usr/bin/env node
// Where the processor time of a cold start goes, thread by thread: cold starts of the program over
// the 15,000 synthetic files (scan cache removed before each), and when the list shows, the
// processor time of every thread of the program and of its web processes, summed by thread name
// (workers, GC and JIT helpers, the bytes path's readers...), medians of `runs` starts.
//   node bench/speed/cold_threads.mjs [runs] [build,...]      builds relative to build/bin
// With several builds the starts alternate, so that load from elsewhere falls on each alike.
// GLYPHARY_BENCH_WARM=1 keeps the scan cache instead: the same figures for a warm start, the part
// of a cold start's time that is no scan.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import { buildDir, repoDir } from '../../tests/support/paths.mjs';
import { startProgram, startXvfb } from '../../tests/support/program.mjs';
import { makeSandbox } from '../../tests/support/sandbox.mjs';

const runs = Number(process.argv[2]) || 3;
const builds = (process.argv[3] || 'glyphary-test').split(',');
const median = (xs) => xs.slice().sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const LOAD_LINE = /字体：文件 (\d+) 个（新解析 (\d+)），家族 (\d+) 个，(\d+) ms/;

function fontFolder(count) {
  const dir = path.join(buildDir, 'speed', `fonts-${count}`);
  execFileSync('/usr/bin/python3', [path.join(repoDir, 'bench', 'speed', 'make_fonts.py'), dir, String(count)], { stdio: 'ignore' });
  return dir;
}

const statOf = (file) => {
  const text = fs.readFileSync(file, 'utf8');
  return { name: text.slice(text.indexOf('(') + 1, text.lastIndexOf(')')), rest: text.slice(text.lastIndexOf(')') + 2).split(' ') };
};

// The processes of the process group: pid, name.
function group(pgid) {
  const found = [];
  for (const name of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const { name: comm, rest } = statOf(`/proc/${name}/stat`);
      if (Number(rest[2]) === pgid) found.push({ pid: Number(name), name: comm });
    } catch {
      // Gone meanwhile.
    }
  }
  return found;
}

// Thread name -> processor ms (user + system), of one process; "main" for its main thread.
function threads(pid) {
  const out = {};
  let tids = [];
  try {
    tids = fs.readdirSync(`/proc/${pid}/task`);
  } catch {
    // Gone meanwhile.
  }
  for (const tid of tids) {
    try {
      const { name, rest } = statOf(`/proc/${pid}/task/${tid}/stat`);
      const cpu = ((Number(rest[11]) + Number(rest[12])) * 1000) / 100;
      const key = Number(tid) === pid ? 'main' : name.replace(/\d+$/, '#');
      out[key] = (out[key] || 0) + cpu;
    } catch {
      // Gone meanwhile.
    }
  }
  return out;
}

const PROBE = `(() => {
  const list = document.getElementById('list');
  const painted = () => list && list.querySelector('.row');
  const report = () => requestAnimationFrame(() => setTimeout(() => console.log('BENCH-PAINT ' + performance.now()), 0));
  if (painted()) return report();
  const observer = new MutationObserver(() => {
    if (!painted()) return;
    observer.disconnect();
    report();
  });
  observer.observe(list, { childList: true });
})();`;

const warm = process.env.GLYPHARY_BENCH_WARM === '1';

async function coldStart(display, home, build) {
  if (!warm) fs.rmSync(home.cacheFile, { force: true });
  const begun = performance.now();
  const program = startProgram({ binary: build, display, env: home.sandbox.env, probe: PROBE });
  try {
    await program.waitForLine(/BENCH-PAINT /, 600000);
    const wall = performance.now() - begun;
    const loaded = await program.waitForLine(LOAD_LINE, 60000);
    // The first start writes the cache a moment after the load.
    if (warm) await new Promise((resolve) => setTimeout(resolve, 3000));
    const [, total, parsed, families, load] = loaded.match(LOAD_LINE).map(Number);
    const procs = group(program.child.pid);
    const byKind = {};
    for (const p of procs) {
      const kind = p.pid === program.child.pid ? 'program' : p.name.startsWith('WebKitWebProc') ? 'web' : p.name;
      for (const [name, ms] of Object.entries(threads(p.pid))) byKind[`${kind}: ${name}`] = (byKind[`${kind}: ${name}`] || 0) + ms;
    }
    return { wall, total, parsed, families, load, threads: byKind };
  } finally {
    await program.stop();
  }
}

const folder = fontFolder(15000);
const x = await startXvfb();
const homes = builds.map(() => {
  const sandbox = makeSandbox('speed-threads-');
  const shared = path.join(sandbox.dataHome, 'Quillon');
  fs.mkdirSync(shared, { recursive: true, mode: 0o700 });
  fs.writeFileSync(path.join(shared, 'client.json'), JSON.stringify({ folders: [{ path: folder, on: true }] }));
  return { sandbox, cacheFile: path.join(shared, 'client-scan-cache.json') };
});
try {
  for (let b = 0; b < builds.length; b++) await coldStart(x.display, homes[b], builds[b]);
  const got = builds.map(() => []);
  for (let round = 0; round < runs; round++) {
    for (let k = 0; k < builds.length; k++) {
      const b = (k + round) % builds.length;
      got[b].push(await coldStart(x.display, homes[b], builds[b]));
    }
  }
  console.log(`load average ${os.loadavg().map((l) => l.toFixed(1)).join(' ')}`);
  builds.forEach((build, b) => {
    const list = got[b];
    const names = [...new Set(list.flatMap((r) => Object.keys(r.threads)))];
    const rows = names.map((name) => [name, median(list.map((r) => r.threads[name] || 0))]).filter(([, ms]) => ms >= 20).sort((p, q) => q[1] - p[1]);
    const sum = (kind) => median(list.map((r) => Object.entries(r.threads).filter(([k]) => k.startsWith(kind + ':')).reduce((s, [, ms]) => s + ms, 0)));
    console.log(`${build}: ${list[0].total} files, ${list[0].families} families; usable list ${Math.round(median(list.map((r) => r.wall)))} ms, load ${median(list.map((r) => r.load))} ms; ` +
      `processor time: program ${Math.round(sum('program'))} ms, web process ${Math.round(sum('web'))} ms`);
    console.log(`  each start: usable list ${list.map((r) => Math.round(r.wall)).join(', ')} ms; load ${list.map((r) => r.load).join(', ')} ms`);
    for (const [name, ms] of rows) console.log(`  ${String(Math.round(ms)).padStart(7)} ms  ${name}`);
  });
} finally {
  for (const home of homes) home.sandbox.remove();
  x.stop();
}
