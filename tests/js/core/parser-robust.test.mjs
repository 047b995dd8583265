// Hundreds of damaged copies of real fonts: truncated, bytes flipped, counts, offsets and lengths
// set to huge values. Every file must end in a result or a clear failure, within its own bytes:
// no uncaught exception, no hang, no read request beyond the file.
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { loadCore } from '../../support/core/load-core.mjs';
import { fixture } from '../../support/core/fixtures.mjs';

const { fontscan } = loadCore({ internals: true });

const REAL = [
  '/usr/share/fonts/truetype/wqy/wqy-microhei.ttc', // collection, format 4 and 12 cmaps
  '/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf',
  '/usr/share/fonts/opentype/cantarell/Cantarell-Regular.otf',
];
const FIXTURES = ['var-instances.ttf', 'three.ttc', 'cmap-first.ttf', 'licence.ttf', 'mac-names.ttf'];
const HUGE = [0xffffffff, 0x80000000, 0x7fffffff, 0xfffffff0];

// A small seeded generator, so a failure names a case that can be run again.
function random(seed) {
  let s = seed >>> 0 || 1;
  return (n) => {
    s ^= s << 13;
    s >>>= 0;
    s ^= s >>> 17;
    s ^= s << 5;
    s >>>= 0;
    return s % n;
  };
}

// Directory entries of every face of the file: [{tag, recordAt, offset, length}].
function directory(bytes) {
  const faces = bytes.toString('latin1', 0, 4) === 'ttcf'
    ? Array.from({ length: Math.min(bytes.readUInt32BE(8), 64) }, (_, i) => bytes.readUInt32BE(12 + 4 * i))
    : [0];
  const tables = [];
  for (const face of faces) {
    const count = bytes.readUInt16BE(face + 4);
    for (let i = 0; i < count; i++) {
      const r = face + 12 + 16 * i;
      tables.push({ tag: bytes.toString('latin1', r, r + 4), recordAt: r, offset: bytes.readUInt32BE(r + 8), length: bytes.readUInt32BE(r + 12), face });
    }
  }
  return tables;
}

// Header fields worth breaking, per table: byte offsets of u16 / u32 fields in the table.
const FIELDS = {
  name: [[2, 2], [4, 2]],
  cmap: [[2, 2], [8, 4], [16, 4]],
  fvar: [[4, 2], [8, 2], [10, 2], [12, 2], [14, 2]],
  'OS/2': [[4, 2]],
};

function mutants(bytes, seed) {
  const rnd = random(seed);
  const tables = directory(bytes);
  const list = [];
  const copy = () => Buffer.from(bytes);
  for (let k = 0; k < 12; k++) list.push(['truncated', bytes.subarray(0, rnd(bytes.length))]);
  for (const t of tables.filter((t) => ['name', 'cmap', 'fvar'].includes(t.tag))) {
    list.push([`truncated inside ${t.tag}`, bytes.subarray(0, Math.min(bytes.length, t.offset + rnd(Math.max(1, t.length))))]);
  }
  for (let k = 0; k < 30; k++) {
    const b = copy();
    for (let j = 0, n = 1 + rnd(64); j < n; j++) b[rnd(b.length)] ^= 1 + rnd(255);
    list.push(['bytes flipped', b]);
  }
  for (let k = 0; k < 30; k++) {
    // Flips concentrated in the tables the parser reads.
    const b = copy();
    const t = tables[rnd(tables.length)];
    for (let j = 0, n = 1 + rnd(16); j < n; j++) {
      const at = t.offset + rnd(Math.max(1, Math.min(t.length, 4096)));
      if (at < b.length) b[at] ^= 1 + rnd(255);
    }
    list.push([`bytes flipped in ${t.tag}`, b]);
  }
  for (const t of tables) {
    for (const huge of HUGE.slice(0, 2)) {
      const b = copy();
      b.writeUInt32BE(huge, t.recordAt + 8);
      list.push([`${t.tag} offset ${huge}`, b]);
      const c = copy();
      c.writeUInt32BE(huge, t.recordAt + 12);
      list.push([`${t.tag} length ${huge}`, c]);
    }
    for (const [at, width] of FIELDS[t.tag] || []) {
      if (t.offset + at + width > bytes.length) continue;
      const b = copy();
      if (width === 2) b.writeUInt16BE(0xffff, t.offset + at);
      else b.writeUInt32BE(HUGE[rnd(HUGE.length)], t.offset + at);
      list.push([`${t.tag} field at ${at} huge`, b]);
    }
  }
  const faces = [...new Set(tables.map((t) => t.face))];
  for (const face of faces) {
    const b = copy();
    b.writeUInt16BE(0xffff, face + 4);
    list.push(['numTables 65535', b]);
  }
  if (bytes.toString('latin1', 0, 4) === 'ttcf') {
    for (const huge of HUGE) {
      const b = copy();
      b.writeUInt32BE(huge, 8);
      list.push([`face count ${huge}`, b]);
    }
    const b = copy();
    b.writeUInt32BE(0xfffffff0, 12);
    list.push(['face offset huge', b]);
  }
  return list;
}

test('damaged fonts end in a result or a failure, reading only inside the file', { timeout: 300_000 }, async (t) => {
  const sources = FIXTURES.map((name) => [name, fixture(name)]);
  for (const path of REAL) {
    if (fs.existsSync(path)) sources.push([path, fs.readFileSync(path)]);
    else t.diagnostic(`${path} missing: its package is not installed, only fixtures are damaged`);
  }
  let cases = 0;
  let results = 0;
  // Checked inside the reader, whose exceptions the parser would take as a failed face.
  const badReads = [];
  for (const [name, bytes] of sources) {
    for (const [kind, damaged] of mutants(bytes, bytes.length)) {
      cases++;
      const label = `${name}: ${kind}`;
      const read = async (offset, length) => {
        const whole = Number.isSafeInteger(offset) && Number.isSafeInteger(length);
        if (!whole || offset < 0 || length <= 0 || offset + length > damaged.length) {
          badReads.push(`${label}: read(${offset}, ${length}) of ${damaged.length} bytes`);
        }
        return damaged.subarray(offset, offset + length);
      };
      let faces;
      try {
        faces = await fontscan.parseFontFile(read, damaged.length);
      } catch (error) {
        // A failing file must fail with an Error of the parser's own, not a crash inside it.
        assert.ok(error && typeof error.message === 'string' && !(error instanceof TypeError) && !(error instanceof RangeError), `${label}: ${error && error.stack}`);
        assert.ok(!/read\(/.test(error.message), `${label}: ${error.message}`);
        continue;
      }
      results++;
      assert.ok(Array.isArray(faces), label);
      for (const face of faces) {
        for (const key of ['family', 'style', 'ps', 'familyZh', 'styleZh', 'licenceText']) assert.equal(typeof face[key], 'string', `${label}: ${key}`);
        assert.ok(Number.isFinite(face.weight) && Number.isFinite(face.chars), label);
        assert.equal(face.bmp.length, 8192, label);
        assert.ok(face.licenceText.length < 4000 + 65536, label);
      }
    }
  }
  assert.deepEqual(badReads, []);
  t.diagnostic(`${cases} damaged files, ${results} parsed to a list, ${cases - results} failed cleanly`);
  assert.ok(cases >= 300, `${cases} cases`);
});
