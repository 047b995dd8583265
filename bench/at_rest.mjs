#!/usr/bin/env node
// What the real program spends while nobody uses it, and the memory it keeps after use: with
// `files` font files installed in ~/.local/share/fonts (default 15,000, made by
// bench/speed/make_fonts.py), under Xvfb with openbox and a tray host, after a warm start:
//  - Pss of all its processes (program and web processes) once the list has painted and settled;
//  - processor time at rest, per second, over `seconds` (default 10), with the window shown, and
//    the busiest threads;
//  - Pss after a burst of wheel steps over the list, 4 s and 25 s after it;
//  - processor time at rest with the window hidden to the tray.
//   node bench/at_rest.mjs [files] [seconds]
// GLYPHARY_BENCH_PROGRAM=<path relative to build/bin> runs another build.
import fs from 'node:fs';
import path from 'node:path';

import { mainWindow, startProgram, startTrayHost, startXvfb, xdotool } from '../tests/support/program.mjs';
import { makeSandbox } from '../tests/support/sandbox.mjs';
import { commOf, fontFolder, groupProcesses, pssOfGroup } from './speed/processes.mjs';

const files = Number(process.argv[2]) || 15000;
const seconds = Number(process.argv[3]) || 10;
const binary = process.env.GLYPHARY_BENCH_PROGRAM || undefined;
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Prints one line once the list shows its first row, then does nothing more: the probe itself
// must not spend anything at rest.
const PAINT_PROBE = `(() => {
  const list = document.getElementById('list');
  const done = () => requestAnimationFrame(() => setTimeout(() => console.log('REST-PAINTED'), 0));
  if (list.querySelector('.row')) return done();
  const observer = new MutationObserver(() => {
    if (!list.querySelector('.row')) return;
    observer.disconnect();
    done();
  });
  observer.observe(list, { childList: true });
})();`;

// Time on a processor so far of every thread of the group, in ns, keyed "process/thread": the
// scheduler's own count (schedstat), exact where the tick-sampled times of stat are not for
// threads that wake briefly and often.
function threadTimes(group) {
  const times = new Map();
  for (const { pid } of groupProcesses(group)) {
    let tids = [];
    try {
      tids = fs.readdirSync(`/proc/${pid}/task`);
    } catch {
      continue;
    }
    let process_ = '?';
    try {
      process_ = commOf(fs.readFileSync(`/proc/${pid}/stat`, 'utf8'));
    } catch {}
    for (const tid of tids) {
      try {
        const ns = Number(fs.readFileSync(`/proc/${pid}/task/${tid}/schedstat`, 'utf8').split(' ')[0]);
        times.set(`${pid}/${tid}`, { name: `${process_}/${commOf(fs.readFileSync(`/proc/${pid}/task/${tid}/stat`, 'utf8'))}${tid === String(pid) ? ' (main)' : ''}`, ns });
      } catch {
        // Gone meanwhile.
      }
    }
  }
  return times;
}

// Processor time per second over `seconds`, all threads, and the five busiest threads.
async function cpuAtRest(group) {
  const before = threadTimes(group);
  const begun = performance.now();
  await sleep(seconds * 1000);
  const after = threadTimes(group);
  const span = (performance.now() - begun) / 1000;
  const spent = [];
  for (const [key, { name, ns }] of after) spent.push({ name, ms: (ns - (before.get(key)?.ns ?? 0)) / 1e6 / span });
  spent.sort((a, b) => b.ms - a.ms);
  return { total: spent.reduce((sum, t) => sum + t.ms, 0), busiest: spent.slice(0, 5).filter((t) => t.ms > 0) };
}

const x = await startXvfb({ windowManager: 'openbox' });
const tray = await startTrayHost(x.display);
const sandbox = makeSandbox('rest-');
try {
  fs.cpSync(fontFolder(files), path.join(sandbox.dataHome, 'fonts'), { recursive: true });
  // The first start scans and writes the caches (ours and fontconfig's): what follows is warm.
  {
    const program = startProgram({ binary, display: x.display, env: sandbox.env, probe: PAINT_PROBE });
    await program.waitForLine(/REST-PAINTED/, 900000);
    await sleep(5000);
    await program.stop();
  }
  const program = startProgram({ binary, display: x.display, env: sandbox.env, probe: PAINT_PROBE });
  try {
    await program.waitForLine(/REST-PAINTED/, 300000);
    const group = program.child.pid;
    // Previews drawn, caches written, the first passes of every watch done.
    await sleep(5000);
    const warm = pssOfGroup(group);
    const shown = await cpuAtRest(group);
    xdotool(x.display, ['mousemove', '--window', mainWindow(x.display).id, '200', '500']);
    await sleep(300);
    xdotool(x.display, ['click', '--repeat', '20', '--delay', '20', '5']);
    await sleep(4000);
    const scrolled = pssOfGroup(group);
    // Pointer away from the window, as when the user works elsewhere, once the previews the burst
    // asked for have arrived; then hidden to the tray.
    xdotool(x.display, ['mousemove', '1200', '1000']);
    await sleep(10000);
    const away = await cpuAtRest(group);
    const rested = pssOfGroup(group);
    xdotool(x.display, ['windowactivate', '--sync', mainWindow(x.display).id]);
    xdotool(x.display, ['key', 'ctrl+q']);
    await sleep(2000);
    if (mainWindow(x.display)?.mapped) throw new Error('the window did not hide to the tray');
    const hidden = await cpuAtRest(group);

    const line = (label, value, goal) => console.log(`${label.padEnd(58)} ${value.padStart(10)}   goal ${goal}`);
    const threads = (r) => r.busiest.map((t) => `    ${t.ms.toFixed(1).padStart(6)} ms/s  ${t.name}`).join('\n');
    console.log(`At rest, ${files} installed font files, ${seconds} s per figure`);
    line('memory after a warm start (Pss, all processes)', `${warm.total.toFixed(0)} MB`, '≤ 250 MB');
    console.log(`    ${warm.parts}`);
    line('memory after a burst of 20 wheel steps (Pss, all processes)', `${scrolled.total.toFixed(0)} MB`, '≤ 250 MB');
    console.log(`    ${scrolled.parts}`);
    line('the same, 25 s after the burst', `${rested.total.toFixed(0)} MB`, '≤ 250 MB');
    console.log(`    ${rested.parts}`);
    line('processor time at rest, window shown, pointer over it', `${shown.total.toFixed(1)} ms/s`, '≤ 5 ms/s');
    console.log(threads(shown));
    line('processor time at rest, window shown, pointer away', `${away.total.toFixed(1)} ms/s`, '≤ 5 ms/s');
    console.log(threads(away));
    line('processor time at rest, window hidden to the tray', `${hidden.total.toFixed(1)} ms/s`, '≤ 5 ms/s');
    console.log(threads(hidden));
  } finally {
    await program.stop();
  }
} finally {
  tray.kill();
  x.stop();
  sandbox.remove();
}
