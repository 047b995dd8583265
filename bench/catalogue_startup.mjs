#!/usr/bin/env node
// Font list at start-up in the real program under Xvfb, over every font file of the installed Debian
// font packages (the system folders of an empty HOME): the time of the catalogue's load from the
// page-log line "字体：文件 …", the page's time from navigation to the `init` answer, and the wall
// time from starting the program to that answer; warm (the scan cache present) and cold (removed),
// beside fontconfig's fc-scan over the same files in the same go (run cold: it parses every file).
//   node bench/catalogue_startup.mjs [runs]        (default 5; medians are printed)
// GLYPHARY_BENCH_PROGRAM=../speed/glyphary-test (relative to build/bin) runs another build. With
// GLYPHARY_BENCH_AB="../speed/old,glyphary-test" the builds' cold and warm starts alternate within
// every round, so that load from elsewhere on a shared machine falls on both alike.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import { startProgram, startXvfb } from '../tests/support/program.mjs';
import { makeSandbox } from '../tests/support/sandbox.mjs';
import { loadCore } from '../tests/support/core/load-core.mjs';
import { fsScanIo } from '../tests/support/scan_io.mjs';
import { timeColdFontconfig } from './speed/cold_fontconfig.mjs';

const runs = Number(process.argv[2]) || 5;
const median = (xs) => xs.slice().sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const ms = (x) => x.toFixed(0).padStart(6) + ' ms';
const LOG_LINE = /字体：文件 (\d+) 个（新解析 (\d+)），家族 (\d+) 个，(\d+) ms/;
// Where the load's time went, as the page log breaks it down.
const SPLIT_LINE = /字体载入分段：读缓存 (\d+) ms，扫描 (\d+) ms，合并 (\d+) ms，预览规则 (\d+) ms/;

// `init` still fails while the window chrome's colour number is a stand-in, but only after the
// fonts are loaded; either answer ends the measured span.
const PROBE = `
(async () => {
  await Host.ready;
  let ok = true;
  try { await Host.call('init'); } catch (e) { ok = String(e && e.message || e); }
  console.log('BENCH ' + JSON.stringify({ page: performance.now(), ok }));
})();`;

// `cacheFile`, when given, is awaited before the program stops: the scan cache may be written
// after the `init` answer, and the next (warm) start needs it.
async function once(display, sandbox, binary = process.env.GLYPHARY_BENCH_PROGRAM, cacheFile = null) {
  const begun = performance.now();
  const program = startProgram({ binary, display, env: sandbox.env, probe: PROBE });
  try {
    const line = await program.waitForLine(/BENCH /, 120000);
    const wall = performance.now() - begun;
    const report = JSON.parse(line.slice(line.indexOf('BENCH ') + 6));
    const logged = program.lines.find((l) => LOG_LINE.test(l));
    if (!logged) throw new Error(`no font line in:\n${program.lines.join('\n')}`);
    const [, total, parsed, families, load] = logged.match(LOG_LINE).map(Number);
    const split = program.lines.find((l) => SPLIT_LINE.test(l));
    const [, cacheRead, scan, merge, rules] = split ? split.match(SPLIT_LINE).map(Number) : [0, NaN, NaN, NaN, NaN];
    for (let waited = 0; cacheFile && !fs.existsSync(cacheFile) && waited < 10000; waited += 50) await new Promise((r) => setTimeout(r, 50));
    return { wall, page: report.page, ok: report.ok, total, parsed, families, load, cacheRead, scan, merge, rules };
  } finally {
    await program.stop();
  }
}

const builds = process.env.GLYPHARY_BENCH_AB ? process.env.GLYPHARY_BENCH_AB.split(',') : [process.env.GLYPHARY_BENCH_PROGRAM];
// Each build starts on a HOME of its own: a build may write its cache in another form.
const sandboxes = builds.map(() => makeSandbox('catalogue-bench-'));
const x = await startXvfb();
try {
  const { scanner } = loadCore();
  const files = await scanner.listFonts(fsScanIo(), scanner.fontDirs('linux', sandboxes[0].home));
  const cacheFiles = sandboxes.map((sandbox) => path.join(sandbox.dataHome, 'Quillon', 'client-scan-cache.json'));
  const fcTimes = [];
  const times = builds.map(() => ({ cold: [], warm: [] }));
  let last = null;
  // One start each to settle the machine's own caches (program, page, font files) before measuring.
  for (let b = 0; b < builds.length; b++) await once(x.display, sandboxes[b], builds[b]);
  for (let round = 0; round < runs; round++) {
    fcTimes.push(timeColdFontconfig(sandboxes[0].tmp, 'fc-scan', files));
    for (let b = 0; b < builds.length; b++) {
      fs.rmSync(cacheFiles[b], { force: true });
      const cold = await once(x.display, sandboxes[b], builds[b], cacheFiles[b]);
      if (cold.parsed !== cold.total) throw new Error(`${builds[b] || 'glyphary-test'}: the cold start parsed ${cold.parsed} of ${cold.total} files`);
      times[b].cold.push(cold);
      const warm = await once(x.display, sandboxes[b], builds[b]);
      if (warm.parsed !== 0) throw new Error(`${builds[b] || 'glyphary-test'}: the warm start parsed ${warm.parsed} files`);
      times[b].warm.push(warm);
      last = warm;
    }
  }
  const fc = median(fcTimes);
  const of = (list, key) => median(list.map((r) => r[key]));
  console.log(`${new Date().toISOString().slice(0, 16).replace('T', ' ')} UTC, ${os.cpus().length} cores, load average ${os.loadavg()[0].toFixed(1)}`);
  console.log(`${last.total} font files, ${last.families} families; medians of ${runs} runs; init answered: ${last.ok}`);
  console.log(`fc-scan, same files                ${ms(fc)}`);
  for (let b = 0; b < builds.length; b++) {
    if (builds.length > 1) console.log(`-- ${builds[b]}`);
    for (const kind of ['warm', 'cold']) {
      const list = times[b][kind];
      const ratio = kind === 'cold' ? `   ratio to fc-scan ${(of(list, 'load') / fc).toFixed(2)}` : '';
      console.log(`${kind}: catalogue load (page log)     ${ms(of(list, 'load'))}${ratio}`);
      console.log(`${kind}: page start to init answer     ${ms(of(list, 'page'))}`);
      console.log(`${kind}: program start to init answer  ${ms(of(list, 'wall'))}`);
      console.log(`${kind}: load split: read cache ${of(list, 'cacheRead')} ms, scan ${of(list, 'scan')} ms, merge ${of(list, 'merge')} ms, rules ${of(list, 'rules')} ms`);
    }
    const perThousand = (of(times[b].warm, 'load') * 1000) / last.total;
    console.log(`warm load scaled to 1,000 files      ${ms(perThousand)}   (aim: under 300 ms)`);
  }
} finally {
  x.stop();
  for (const sandbox of sandboxes) sandbox.remove();
}
