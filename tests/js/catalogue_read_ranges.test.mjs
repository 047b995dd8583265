// Reading several ranges of a file in one request: the scanner's results are those of one read per
// range, byte for byte, in fewer requests; a batched request that fails or answers short leaves
// out only the faces it was for; the host layer's reader sends and decodes the ranges.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import test from 'node:test';

import { loadHost } from '../support/host_vm.mjs';
import { fixtureDir, fixtures } from '../support/core/fixtures.mjs';
import { loadCore, plain } from '../support/core/load-core.mjs';
import { memoryIo } from '../support/core/memory-io.mjs';
import { fsScanIo } from '../support/scan_io.mjs';

const { scanner } = loadCore();

// `io` with a several-ranges read over its own single read (none with `ranges: false`); every
// request is counted per file, and `fail(path, ranges)` may answer a batch in its own way.
function withRanges(io, { fail, ranges: several = true } = {}) {
  const requests = new Map();
  const count = (p) => requests.set(p, (requests.get(p) || 0) + 1);
  return {
    requests,
    io: {
      ...io,
      reader: async (p, size) => {
        const reader = await io.reader(p, size);
        const counting = {
          read: (offset, length) => {
            count(p);
            return reader.read(offset, length);
          },
          close: () => reader.close(),
        };
        if (several) {
          counting.readRanges = async (ranges) => {
            count(p);
            if (fail) return fail(p, ranges);
            return Promise.all(ranges.map(([offset, length]) => reader.read(offset, length)));
          };
        }
        return counting;
      },
    },
  };
}

// The same io counting single reads only.
const counted = (io) => withRanges(io, { ranges: false });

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

// The framework's "native" over real files, answering a little later as the host does: `list`,
// `stat` and the three forms of `read`. A `files` read fails whole when one of its files fails;
// `broken(path)` names files whose every read fails.
function filesNative({ broken = () => false } = {}) {
  const part = (p, offset, length) => {
    if (broken(p)) throw 'Input/output error (os error 5)';
    let fd;
    try {
      fd = fs.openSync(p, 'r');
    } catch {
      throw 'No such file or directory (os error 2)';
    }
    try {
      const buffer = Buffer.alloc(Math.max(0, Math.min(length, fs.fstatSync(fd).size - offset)));
      return buffer.subarray(0, fs.readSync(fd, buffer, 0, buffer.length, offset)).toString('base64');
    } finally {
      fs.closeSync(fd);
    }
  };
  const answer = (m, a) => {
    if (m === 'list') {
      let names = [];
      try {
        names = fs.readdirSync(a.dir);
      } catch {
        return [];
      }
      return names.map((name) => {
        const st = fs.statSync(path.join(a.dir, name));
        return [name, st.isDirectory(), st.size, Math.floor(st.mtimeMs / 1000)];
      });
    }
    if (m === 'read' && a.files) return a.files.flatMap((f) => f.ranges.map(([o, l]) => part(f.path, o, l)));
    if (m === 'read' && a.ranges) return a.ranges.map(([o, l]) => part(a.path, o, l));
    if (m === 'read') return part(a.path, a.offset, a.length);
    return null;
  };
  return (m, a) => new Promise((resolve, reject) => setImmediate(() => {
    try {
      resolve(answer(m, a));
    } catch (error) {
      reject(error);
    }
  }));
}

const readCalls = (calls) => calls.filter((c) => c.m === 'read');

test('the host layer gathers the reads of the files examined at once: the same results in fewer calls', async (t) => {
  fixtures();
  const installed = await scanner.listFonts(fsScanIo(), scanner.fontDirs('linux', '/nonexistent'));
  const cases = [['fixtures', [fixtureDir]], ['installed fonts', installed.length ? scanner.fontDirs('linux', '/nonexistent') : null]];
  for (const [label, dirs] of cases) {
    if (!dirs) {
      t.diagnostic(`${label}: none`);
      continue;
    }
    const alone = withRanges(fsScanIo());
    const reference = await scanner.scan(alone.io, dirs, null);
    const { inner, calls } = loadHost({ native: filesNative(), names: ['io'] });
    const result = await scanner.scan(inner.io, dirs, null);
    assert.equal(JSON.stringify(plain(result.cache)), JSON.stringify(plain(reference.cache)), label);
    const reads = readCalls(calls).length;
    const one = [...alone.requests.values()].reduce((x, y) => x + y, 0);
    assert.ok(reads < one / 2, `${label}: ${reads} calls, ${one} one file at a time`);
    t.diagnostic(`${label}: ${reads} calls, ${one} one file at a time`);
    assert.ok(readCalls(calls).some((c) => c.a.files && c.a.files.length > 1), label);
  }
});

test('a file that cannot be read fails only its own faces, in company or alone', async () => {
  fixtures();
  const reference = plain((await scanner.scan(fsScanIo(), [fixtureDir], null)).cache.files);
  const names = Object.keys(reference).map((p) => path.basename(p));
  // The first file of the first gathered call, one in the middle and the last file listed.
  for (const name of [names[0], names[Math.floor(names.length / 2)], names.at(-1)]) {
    const target = path.join(fixtureDir, name);
    const { inner, calls } = loadHost({ native: filesNative({ broken: (p) => p === target }), names: ['io'] });
    const result = plain((await scanner.scan(inner.io, [fixtureDir], null)).cache.files);
    assert.deepEqual(Object.keys(result), Object.keys(reference), name);
    for (const [file, entry] of Object.entries(result)) {
      if (file === target) assert.deepEqual(entry.faces, [], name);
      else assert.deepEqual(entry, reference[file], `${name}: ${file}`);
    }
    // The failed call was asked again file by file.
    assert.ok(readCalls(calls).some((c) => c.a.path === target), name);
  }
});

test('reads asked for in one turn go in calls of a few files, each answered its own bytes', async () => {
  const content = { '/f/a': [0, 1, 2, 3], '/f/b': [10, 11, 12], '/f/c': [20], '/f/d': [30, 31], '/f/e': [40, 41, 42], '/f/bad': [] };
  const slice = (p, o, l) => {
    if (p === '/f/bad') throw 'Input/output error (os error 5)';
    return Buffer.from(content[p].slice(o, o + l)).toString('base64');
  };
  const native = (m, a) => {
    if (m !== 'read') return null;
    if (a.files) return a.files.flatMap((f) => f.ranges.map(([o, l]) => slice(f.path, o, l)));
    if (a.ranges) return a.ranges.map(([o, l]) => slice(a.path, o, l));
    return slice(a.path, a.offset, a.length);
  };
  const { inner, calls } = loadHost({ native, names: ['io'] });
  const open = async (p) => inner.io.reader(p);
  const [a, b, c, d, e, bad] = await Promise.all(['/f/a', '/f/b', '/f/c', '/f/d', '/f/e', '/f/bad'].map(open));
  const bytes = (promise) => promise.then((list) => (Array.isArray(list) ? list.map((x) => [...x]) : [...list]), (error) => String(error));
  const got = await Promise.all([
    bytes(a.read(1, 2)),
    bytes(b.readRanges([[0, 1], [2, 5]])),
    bytes(c.readRanges([])),
    bytes(d.read(1, 9)),
    bytes(e.readRanges([[1, 1]])),
  ]);
  assert.deepEqual(got, [[1, 2], [[10], [12]], [], [31], [[41]]]);
  assert.deepEqual(readCalls(calls).map((call) => plain(call.a)), [
    { files: [{ path: '/f/a', ranges: [[1, 2]] }, { path: '/f/b', ranges: [[0, 1], [2, 5]] }, { path: '/f/c', ranges: [] }, { path: '/f/d', ranges: [[1, 9]] }] },
    // A lone file keeps the one-file form.
    { path: '/f/e', ranges: [[1, 1]] },
  ]);

  // A call that fails is asked again file by file: only the bad file's reads fail.
  calls.length = 0;
  const mixed = await Promise.all([bytes(a.read(0, 1)), bytes(bad.read(0, 1)), bytes(b.readRanges([[1, 1]]))]);
  assert.deepEqual(mixed, [[0], 'Input/output error (os error 5)', [[11]]]);
  assert.deepEqual(readCalls(calls).map((call) => Object.keys(call.a).join()), ['files', 'path,offset,length', 'path,offset,length', 'path,ranges']);
});
