#!/usr/bin/env node
// The scan cache of 10,000 families read in the real program: the `native` "readText" crossing and
// one JSON.parse, for the file as the panel writes it and for the same JSON with every character
// above U+007F written as a \u escape (ASCII only). Reads alternate, medians of `runs`.
//   node bench/scan_cache_read.mjs [runs]
import fs from 'node:fs';
import path from 'node:path';

import { startProgram, startXvfb } from '../tests/support/program.mjs';
import { makeSandbox } from '../tests/support/sandbox.mjs';
import { makeSyntheticCatalogue } from '../tests/support/synthetic_catalogue.mjs';

const runs = Number(process.argv[2]) || 7;
const median = (xs) => xs.slice().sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const ascii = (text) => text.replace(/[\u0080-\uffff]/g, (c) => '\\u' + c.charCodeAt(0).toString(16).padStart(4, '0'));

const sandbox = makeSandbox('bench-cache-read-');
const x = await startXvfb();
try {
  const { cacheFile } = await makeSyntheticCatalogue(sandbox, { count: 10000 });
  const text = fs.readFileSync(cacheFile, 'utf8');
  const asciiFile = path.join(sandbox.tmp, 'cache-ascii.json');
  fs.writeFileSync(asciiFile, ascii(text));
  const files = { utf8: cacheFile, ascii: asciiFile };
  const probe = `(async () => {
    await new Promise((r) => setTimeout(r, 3000));
    const files = ${JSON.stringify(files)};
    const out = {};
    for (let round = 0; round < ${runs}; round++) {
      for (const [kind, path] of Object.entries(files)) {
        const t0 = performance.now();
        const text = await window.__SHELL__.invoke('native', { m: 'readText', a: { path } });
        const t1 = performance.now();
        JSON.parse(text);
        const t2 = performance.now();
        (out[kind] = out[kind] || []).push([t1 - t0, t2 - t1, text.length]);
      }
    }
    console.log('BENCH-READ ' + JSON.stringify(out));
  })();`;
  const program = startProgram({ display: x.display, env: sandbox.env, probe });
  try {
    const line = await program.waitForLine(/BENCH-READ /, 600000);
    const out = JSON.parse(line.slice(line.indexOf('BENCH-READ ') + 11));
    console.log(`scan cache of 10,000 families: ${(fs.statSync(cacheFile).size / 1e6).toFixed(1)} MB as written, ${(fs.statSync(asciiFile).size / 1e6).toFixed(1)} MB ASCII only; medians of ${runs}`);
    for (const [kind, list] of Object.entries(out)) {
      const read = median(list.map((r) => r[0]));
      const parse = median(list.map((r) => r[1]));
      console.log(`  ${kind.padEnd(6)} crossing ${read.toFixed(0)} ms, JSON.parse ${parse.toFixed(0)} ms, together ${(read + parse).toFixed(0)} ms`);
    }
  } finally {
    await program.stop();
  }
} finally {
  x.stop();
  sandbox.remove();
}
