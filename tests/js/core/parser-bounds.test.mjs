// Huge sparse "font" files: a table directory may give a table the whole file. The parser reads
// each table only up to a bound fit for it, and one file's parse holds a bounded number of bytes,
// so a file of hundreds of MiB that costs nothing on disk costs little in memory.
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import { loadCore } from '../../support/core/load-core.mjs';
import { fixture } from '../../support/core/fixtures.mjs';
import { fileRead } from '../../support/core/readers.mjs';

const { fontscan } = loadCore({ internals: true });
const MiB = 1024 * 1024;

// Table records of a single-face font: tag -> byte offset of its record.
function records(bytes, face = 0) {
  const map = new Map();
  const count = bytes.readUInt16BE(face + 4);
  for (let i = 0; i < count; i++) map.set(bytes.toString('latin1', face + 12 + 16 * i, face + 16 + 16 * i), face + 12 + 16 * i);
  return map;
}

// A copy of `bytes` whose `tag` record points at (offset, length).
function pointed(bytes, tag, offset, length) {
  const copy = Buffer.from(bytes);
  const at = records(copy).get(tag);
  copy.writeUInt32BE(offset, at + 8);
  copy.writeUInt32BE(length, at + 12);
  return copy;
}

// A collection of `n` faces, each the font's own directory, with its cmap moved to a distinct 8 MiB
// stretch of zeros past the real bytes.
function spreadCollection(font, n) {
  const head = Buffer.alloc(12 + 4 * n);
  head.write('ttcf', 0, 'latin1');
  head.writeUInt32BE(0x10000, 4);
  head.writeUInt32BE(n, 8);
  const base = 64 * 1024;
  const dirSize = 12 + 16 * font.readUInt16BE(4);
  const parts = [head];
  let at = head.length;
  const dirs = [];
  for (let i = 0; i < n; i++) {
    head.writeUInt32BE(at, 12 + 4 * i);
    const dir = Buffer.from(font.subarray(0, dirSize));
    dirs.push(dir);
    parts.push(dir);
    at += dirSize;
  }
  const tablesAt = at;
  parts.push(font);
  for (const [i, dir] of dirs.entries()) {
    for (const [tag, r] of records(dir)) {
      const offset = tag === 'cmap' ? base * 16 + i * 8 * MiB : tablesAt + dir.readUInt32BE(r + 8);
      dir.writeUInt32BE(offset, r + 8);
      if (tag === 'cmap') dir.writeUInt32BE(8 * MiB, r + 12);
    }
  }
  return Buffer.concat(parts);
}

// Writes `bytes` into a sparse file of `size` bytes and parses it, counting the bytes asked for.
async function parseSparse(dir, bytes, size) {
  const file = path.join(dir, 'sparse.ttf');
  fs.writeFileSync(file, bytes);
  fs.truncateSync(file, size);
  const { read, close } = await fileRead(file);
  let asked = 0;
  try {
    const faces = await fontscan.parseFontFile(async (offset, length) => {
      asked += length;
      return read(offset, length);
    }, size);
    return { faces, asked };
  } finally {
    await close();
    fs.rmSync(file);
  }
}

test('a table given the whole of a huge sparse file is read up to its bound, and its face left out as broken', async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'parser-bounds-'));
  try {
    const plain = fixture('var-instances.ttf');
    const mono = fixture('mono-italic.ttf');
    const size = 768 * MiB;
    // Without its variation table the face is one face under the file's own names.
    const unvaried = (await parseSparse(dir, pointed(plain, 'fvar', 0, 0), plain.length)).faces;
    assert.equal(unvaried.length, 1);
    const cases = [
      // name, bytes, file size, faces wanted, bytes asked at most
      ['name gives the whole file', pointed(mono, 'name', 0, size), size, (faces) => faces.length === 0, 64 * 1024],
      ['cmap gives the whole file', pointed(mono, 'cmap', 0, size), size, (faces) => faces.length === 0, 64 * 1024],
      ['name just past 1 MiB', pointed(mono, 'name', 0, MiB + 1), size, (faces) => faces.length === 0, 64 * 1024],
      ['fvar gives the whole file', pointed(plain, 'fvar', 0, size), size,
        (faces) => JSON.stringify(faces) === JSON.stringify(unvaried), 64 * 1024],
      ['a collection of 48 faces, each with a cmap of its own of 8 MiB', spreadCollection(mono, 48), 512 * MiB,
        (faces) => faces.length >= 1 && faces.length < 48, 64 * MiB + 256 * 1024],
    ];
    for (const [name, bytes, fileSize, wanted, most] of cases) {
      const got = await parseSparse(dir, bytes, fileSize);
      assert.ok(wanted(got.faces), `${name}: ${JSON.stringify(got.faces.map((f) => f.ps))}`);
      assert.ok(got.asked <= most, `${name}: asked for ${got.asked} bytes`);
    }
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
});
