#!/usr/bin/env node
// Peak memory of the font core's parser over huge sparse "font" files whose table directory gives a
// table the whole file: a 768 MiB file with `name` over all of it, the same with `cmap`, and two of
// 512 MiB parsed at once. Each case runs in a Node process of its own; its peak resident size is
// printed beside that of a process that only loads the core. The files cost nothing on disk.
//   node bench/parser_bounds_memory.mjs
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { fixture } from '../tests/support/core/fixtures.mjs';

const MiB = 1024 * 1024;
const here = path.dirname(fileURLToPath(import.meta.url));

// A copy of a single-face font whose `tag` record covers the whole of a file of `size` bytes.
function whole(bytes, tag, size) {
  const copy = Buffer.from(bytes);
  for (let i = 0; i < copy.readUInt16BE(4); i++) {
    const r = 12 + 16 * i;
    if (copy.toString('latin1', r, r + 4) !== tag) continue;
    copy.writeUInt32BE(0, r + 8);
    copy.writeUInt32BE(size, r + 12);
  }
  return copy;
}

// Parses `files` at once in a fresh process; answers its peak resident size in MiB and the faces.
function peak(files) {
  const script = `
    import { loadCore } from ${JSON.stringify(path.join(here, '../tests/support/core/load-core.mjs'))};
    import { fileRead } from ${JSON.stringify(path.join(here, '../tests/support/core/readers.mjs'))};
    const { fontscan } = loadCore({ internals: true });
    const files = ${JSON.stringify(files)};
    const faces = await Promise.all(files.map(async (file) => {
      const { read, size, close } = await fileRead(file);
      try { return (await fontscan.parseFontFile(read, size)).length; } finally { await close(); }
    }));
    console.log(JSON.stringify({ rss: process.resourceUsage().maxRSS / 1024, faces }));
  `;
  return JSON.parse(execFileSync(process.execPath, ['--input-type=module', '-e', script]).toString());
}

const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'parser-memory-'));
try {
  const font = fixture('mono-italic.ttf');
  const make = (name, bytes, size) => {
    const file = path.join(dir, name);
    fs.writeFileSync(file, bytes);
    fs.truncateSync(file, size);
    return file;
  };
  const plain = make('plain.ttf', font, font.length);
  const cases = [
    ['core and one real face', [plain]],
    ['768 MiB, name over the whole file', [make('name.ttf', whole(font, 'name', 768 * MiB), 768 * MiB)]],
    ['768 MiB, cmap over the whole file', [make('cmap.ttf', whole(font, 'cmap', 768 * MiB), 768 * MiB)]],
    ['two of 512 MiB at once, name', [0, 1].map((i) => make(`two${i}.ttf`, whole(font, 'name', 512 * MiB), 512 * MiB))],
  ];
  console.log('peak resident size of a process parsing the files (faces found):');
  for (const [name, files] of cases) {
    const got = peak(files);
    console.log(`  ${name.padEnd(36)} ${got.rss.toFixed(0).padStart(6)} MiB   faces ${got.faces.join(', ')}`);
  }
} finally {
  fs.rmSync(dir, { recursive: true, force: true });
}
