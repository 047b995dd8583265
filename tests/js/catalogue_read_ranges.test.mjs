// Reading several ranges of a file in one request: the scanner's results are those of one read per
// range, byte for byte, in fewer requests; a batched request that fails or answers short leaves
// out only the faces it was for; the host layer's reader sends and decodes the ranges.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import test from 'node:test';

import { loadHost } from '../support/host_vm.mjs';
import { fixtureDir, fixtures } from './core/fixtures.mjs';
import { loadCore, plain } from './core/load-core.mjs';
import { memoryIo } from './core/memory-io.mjs';
import { fsScanIo } from '../../bench/scan-io.mjs';

const { scanner } = loadCore();

// `io` with a several-ranges read over its own single read; every request is counted per file,
// and `fail(path, ranges)` may answer a batch in its own way.
function withRanges(io, { fail } = {}) {
  const requests = new Map();
  const count = (p) => requests.set(p, (requests.get(p) || 0) + 1);
  return {
    requests,
    io: {
      ...io,
      reader: async (p, size) => {
        const reader = await io.reader(p, size);
        return {
          read: (offset, length) => {
            count(p);
            return reader.read(offset, length);
          },
          readRanges: async (ranges) => {
            count(p);
            if (fail) return fail(p, ranges);
            return Promise.all(ranges.map(([offset, length]) => reader.read(offset, length)));
          },
          close: () => reader.close(),
        };
      },
    },
  };
}

// The same io counting single reads only.
function counted(io) {
  const requests = new Map();
  return {
    requests,
    io: {
      ...io,
      reader: async (p, size) => {
        const reader = await io.reader(p, size);
        return {
          read: (offset, length) => {
            requests.set(p, (requests.get(p) || 0) + 1);
            return reader.read(offset, length);
          },
          close: () => reader.close(),
        };
      },
    },
  };
}

function fixtureIo() {
  fixtures();
  const io = memoryIo();
  for (const name of fs.readdirSync(fixtureDir).sort()) io.put(`/fonts/${name}`, fs.readFileSync(path.join(fixtureDir, name)));
  return io;
}

const sfntFaces = (bytes) => (bytes.toString('latin1', 0, 4) === 'ttcf' ? bytes.readUInt32BE(8) : 1);

test('fixtures: the same cache and map as one read per range, in at most two requests per face file', async () => {
  const single = counted(fixtureIo());
  const batched = withRanges(fixtureIo());
  const before = await scanner.scan(single.io, ['/fonts'], null);
  const after = await scanner.scan(batched.io, ['/fonts'], null);
  assert.equal(JSON.stringify(plain(after.cache)), JSON.stringify(plain(before.cache)));
  assert.deepEqual(plain(after.scanned), plain(before.scanned));
  assert.ok(after.parsed > 10, `${after.parsed} fixtures parsed`);
  for (const [file, n] of batched.requests) {
    const bytes = fs.readFileSync(path.join(fixtureDir, path.basename(file)));
    assert.ok(n <= single.requests.get(file), `${file}: ${n} requests, ${single.requests.get(file)} without ranges`);
    // One face: the header with its directory, then the tables. A collection: the header, the
    // directories of up to eight faces, then each face's tables.
    const faces = sfntFaces(bytes);
    const most = faces === 1 ? 2 : 1 + Math.ceil(faces / 8) + faces;
    assert.ok(n <= most, `${file}: ${n} requests for ${faces} faces`);
  }
});

test('installed fonts: the scan cache is the same byte for byte with several-ranges reads', async (t) => {
  const dirs = scanner.fontDirs('linux', '/nonexistent');
  const files = await scanner.listFonts(fsScanIo(), dirs);
  if (files.length === 0) return t.skip('no font files installed');
  const single = counted(fsScanIo());
  const batched = withRanges(fsScanIo());
  const before = await scanner.scan(single.io, dirs, null);
  const after = await scanner.scan(batched.io, dirs, null);
  assert.equal(JSON.stringify(plain(after.cache)), JSON.stringify(plain(before.cache)));
  const sum = (m) => [...m.values()].reduce((a, b) => a + b, 0);
  assert.ok(sum(batched.requests) < sum(single.requests) / 2, `${sum(batched.requests)} requests, ${sum(single.requests)} without ranges`);
});

test('a batched request that fails or answers short leaves out only the faces it was for', async () => {
  const cases = [
    ['rejects', async () => {
      throw new Error('Input/output error (os error 5)');
    }],
    ['throws at once', () => {
      throw new Error('Bad file descriptor (os error 9)');
    }],
    ['answers no parts', async () => []],
    ['answers something else', async () => null],
    ['answers empty parts', async (p, ranges) => ranges.map(() => new Uint8Array(0))],
  ];
  const reference = await scanner.scan(fixtureIo(), ['/fonts'], null);
  for (const [label, fail] of cases) {
    const io = fixtureIo();
    // Only one file's batches misbehave; every other file reads as usual.
    const target = '/fonts/three.ttc';
    const wrapped = withRanges(io, {
      fail: (p, ranges) => (p === target ? fail(p, ranges) : Promise.all(ranges.map(([o, l]) => io.reader(p).then((r) => r.read(o, l))))),
    });
    const result = await scanner.scan(wrapped.io, ['/fonts'], null);
    for (const [file, entry] of Object.entries(plain(result.cache.files))) {
      if (file === target) assert.deepEqual(entry.faces, [], `${label}: ${file}`);
      else assert.deepEqual(entry, plain(reference.cache.files[file]), `${label}: ${file}`);
    }
  }
});

test('the host layer reader sends ranges in one call and decodes each base64 part', async () => {
  const parts = { '/fonts/a.ttf': ['AAEC', '', '/w=='] };
  const native = (m, a) => {
    if (m === 'read' && a.ranges) return parts[a.path];
    if (m === 'read') return 'AQI=';
    return null;
  };
  const { inner, calls } = loadHost({ native, names: ['io'] });
  const reader = await inner.io.reader('/fonts/a.ttf', 10);
  const got = await reader.readRanges([[0, 3], [50, 4], [9, 1]]);
  assert.deepEqual(got.map((b) => [...b]), [[0, 1, 2], [], [255]]);
  assert.deepEqual(plain(calls.at(-1)), { m: 'read', a: { path: '/fonts/a.ttf', ranges: [[0, 3], [50, 4], [9, 1]] } });
  assert.deepEqual([...(await reader.read(0, 2))], [1, 2]);
  // An answer that is not a list gives no parts: the parser then sees every table as empty.
  parts['/fonts/a.ttf'] = 'AAEC';
  assert.deepEqual(plain(await reader.readRanges([[0, 3]])), []);
});
