#!/usr/bin/env node
// The scan cache of 10,000 families in the real program.
//  1. Read: the `native` "readText" crossing, JSON.parse and, for the column form, its unpacking,
//     for the forms earlier builds wrote (version 4 with the names as they are; version 4 ASCII
//     only) and the form this build writes (version 6). Reads alternate, medians of `runs`.
//  2. With builds named (paths relative to build/bin, each with the cache form it writes: 4 or 6),
//     warm starts alternate between them, each on a HOME of its own holding the same catalogue in
//     its own form: the `init` answer from page start and the load's split, medians of `runs`.
//   node bench/scan_cache_read.mjs [runs] [build:form,build:form,...]
//   e.g. node bench/scan_cache_read.mjs 7 ../speed/old:4,glyphary-test:6
import fs from 'node:fs';
import path from 'node:path';

import { loadCore } from '../tests/support/core/load-core.mjs';
import { loadHost } from '../tests/support/host_vm.mjs';
import { repoDir } from '../tests/support/paths.mjs';
import { startProgram, startXvfb } from '../tests/support/program.mjs';
import { makeSandbox } from '../tests/support/sandbox.mjs';
import { makeSyntheticCatalogue } from '../tests/support/synthetic_catalogue.mjs';
import { INIT_PROBE } from './speed/init_probe.mjs';

const runs = Number(process.argv[2]) || 7;
const builds = (process.argv[3] || '').split(',').filter(Boolean).map((spec) => {
  const cut = spec.lastIndexOf(':');
  return { binary: spec.slice(0, cut), form: Number(spec.slice(cut + 1)) };
});
const median = (xs) => xs.slice().sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const ascii = (text) => text.replace(/[\u0080-\uffff]/g, (c) => '\\u' + c.charCodeAt(0).toString(16).padStart(4, '0'));
const LOAD_LINE = /字体：文件 (\d+) 个（新解析 (\d+)），家族 (\d+) 个，(\d+) ms/;
const SPLIT_LINE = /字体载入分段：读缓存 (\d+) ms，扫描 (\d+) ms，合并 (\d+) ms，预览规则 (\d+) ms/;

// The host layer's unpacking of the column form, taken from its source to run in the probe.
function unpackSource() {
  const source = fs.readFileSync(path.join(repoDir, 'client', 'scan_cache.js'), 'utf8');
  const start = source.indexOf('function unpackScanCache');
  const end = source.indexOf('\n}\n', start) + 3;
  return source.slice(start, end);
}

// The catalogue's cache file in each form: 4 as earlier builds wrote it, "4a" ASCII only, 6 as the
// host layer writes it now.
async function forms(sandbox) {
  const { cacheFile } = await makeSyntheticCatalogue(sandbox, { count: 10000, packed: false });
  const v4 = fs.readFileSync(cacheFile, 'utf8');
  const host = loadHost({ names: ['scanCacheText'] });
  host.context.QLCore = loadCore();
  return { cacheFile, texts: { 4: v4, '4a': ascii(v4), 6: host.inner.scanCacheText(JSON.parse(v4)) } };
}

async function reads(x) {
  const sandbox = makeSandbox('bench-cache-read-');
  try {
    const { texts } = await forms(sandbox);
    const files = {};
    for (const [kind, text] of Object.entries(texts)) {
      files[kind] = path.join(sandbox.tmp, `cache-${kind}.json`);
      fs.writeFileSync(files[kind], text);
    }
    const probe = `(async () => {
      await new Promise((r) => setTimeout(r, 3000));
      const QLCore = { scanner: { CACHE_VERSION: 4 } };
      ${unpackSource()}
      const files = ${JSON.stringify(files)};
      const out = {};
      for (let round = 0; round < ${runs}; round++) {
        for (const [kind, path] of Object.entries(files)) {
          const t0 = performance.now();
          const text = await window.__SHELL__.invoke('native', { m: 'readText', a: { path } });
          const t1 = performance.now();
          const stored = JSON.parse(text);
          const t2 = performance.now();
          if (stored.v === 6 && !unpackScanCache(stored)) throw new Error('the column form did not unpack');
          const t3 = performance.now();
          (out[kind] = out[kind] || []).push([t1 - t0, t2 - t1, t3 - t2]);
        }
      }
      console.log('BENCH-READ ' + JSON.stringify(out));
    })().catch((e) => console.log('BENCH-READ-FAILED ' + e));`;
    const program = startProgram({ display: x.display, env: sandbox.env, probe });
    try {
      const line = await program.waitForLine(/BENCH-READ/, 600000);
      if (line.includes('BENCH-READ-FAILED')) throw new Error(line);
      const out = JSON.parse(line.slice(line.indexOf('BENCH-READ ') + 11));
      const label = { 4: 'version 4, names as they are', '4a': 'version 4, ASCII only', 6: 'version 6, columns' };
      console.log(`scan cache of 10,000 families, read in the program; medians of ${runs}:`);
      for (const [kind, list] of Object.entries(out)) {
        const [read, parse, unpack] = [0, 1, 2].map((k) => median(list.map((r) => r[k])));
        console.log(`  ${label[kind].padEnd(30)} ${(Buffer.byteLength(texts[kind]) / 1e6).toFixed(2)} MB: crossing ${read.toFixed(0)} ms, ` +
          `JSON.parse ${parse.toFixed(0)} ms, unpack ${unpack.toFixed(0)} ms, together ${(read + parse + unpack).toFixed(0)} ms`);
      }
    } finally {
      await program.stop();
    }
  } finally {
    sandbox.remove();
  }
}


async function initStart(x, sandbox, binary) {
  const program = startProgram({ binary, display: x.display, env: sandbox.env, probe: INIT_PROBE });
  try {
    const line = await program.waitForLine(/BENCH-INIT /, 600000);
    const loaded = (await program.waitForLine(LOAD_LINE, 60000)).match(LOAD_LINE).slice(1).map(Number);
    const split = (program.lines.find((l) => SPLIT_LINE.test(l)) || '').match(SPLIT_LINE);
    return { page: JSON.parse(line.slice(line.indexOf('BENCH-INIT ') + 11)).page, loaded, split: split ? split.slice(1).map(Number) : [] };
  } finally {
    await program.stop();
  }
}

async function starts(x) {
  const homes = builds.map(() => makeSandbox('bench-cache-ab-'));
  try {
    for (let b = 0; b < builds.length; b++) {
      const { cacheFile, texts } = await forms(homes[b]);
      // Each build reads the form it writes itself: version 4 as the build before the column form wrote it.
      fs.writeFileSync(cacheFile, builds[b].form === 6 ? texts[6] : texts['4a']);
    }
    const got = builds.map(() => []);
    for (let round = 0; round <= runs; round++) {
      for (let b = 0; b < builds.length; b++) {
        const r = await initStart(x, homes[b], builds[b].binary);
        if (r.loaded[1] !== 0) throw new Error(`${builds[b].binary} parsed ${r.loaded[1]} files: it does not read the cache form ${builds[b].form}`);
        // The first start only settles the machine's caches.
        if (round > 0) got[b].push(r);
      }
    }
    console.log(`warm starts at 10,000 families, alternating, medians of ${runs}:`);
    builds.forEach((build, b) => {
      const list = got[b];
      const part = (k) => median(list.map((r) => r.split[k]));
      console.log(`  ${(build.binary + ' (form ' + build.form + ')').padEnd(34)} init answer ${median(list.map((r) => r.page)).toFixed(0)} ms; ` +
        `load ${median(list.map((r) => r.loaded[3]))} ms: read ${part(0)} ms, scan ${part(1)} ms, merge ${part(2)} ms, rules ${part(3)} ms`);
    });
  } finally {
    for (const home of homes) home.remove();
  }
}

const x = await startXvfb();
try {
  await reads(x);
  if (builds.length) await starts(x);
} finally {
  x.stop();
}
