// The scanner examines several files at once. Whatever order the host's answers come back in, the
// result and the progress calls must be those of a scan that waits on every file.
import assert from 'node:assert/strict';
import test from 'node:test';

import { fixture } from '../support/core/fixtures.mjs';
import { loadCore, plain } from '../support/core/load-core.mjs';
import { memoryIo } from '../support/core/memory-io.mjs';

const { scanner } = loadCore();
const FONT = fixture('weight-zero.ttf');
const OTHER = fixture('mono-italic.ttf');

// Every asynchronous answer of `io` arrives after a pseudo-random delay, so later calls often
// finish first. With `serial`, only one call is outstanding at a time: the reference order.
function delayed(io, { seed = 7, serial = false } = {}) {
  let state = seed;
  const random = () => (state = (state * 1103515245 + 12345) % 2147483648) / 2147483648;
  let queue = Promise.resolve();
  let open = 0;
  const trace = { maxOpen: 0 };
  const later = (fn) => {
    const run = async () => {
      open++;
      trace.maxOpen = Math.max(trace.maxOpen, open);
      await new Promise((resolve) => setTimeout(resolve, Math.floor(random() * 4)));
      try {
        return await fn();
      } finally {
        open--;
      }
    };
    if (!serial) return run();
    const result = queue.then(run);
    queue = result.catch(() => {});
    return result;
  };
  return {
    trace,
    io: {
      sep: io.sep,
      readdir: (dir) => later(() => io.readdir(dir)),
      stat: (path) => later(() => io.stat(path)),
      reader: (path, size) => later(async () => {
        const reader = await io.reader(path, size);
        return { read: (offset, length) => later(() => reader.read(offset, length)), close: () => reader.close() };
      }),
    },
  };
}

// 70 files: new, cached and unchanged, cached but touched, unparsable, vanishing between listing
// and scan, failing reads, and one folder reached twice.
function tree() {
  const io = memoryIo();
  const files = {};
  for (let i = 0; i < 70; i++) {
    const path = `/f/${i % 3 ? 'a' : 'b'}/${String(i).padStart(3, '0')}.ttf`;
    const kind = i % 10;
    io.put(path, kind === 3 ? Buffer.from('not a font') : i % 2 ? FONT : OTHER, 100 + i);
    if (kind === 1 || kind === 2) files[path] = { size: (i % 2 ? FONT : OTHER).length, mtime: kind === 1 ? 100 + i : 1, faces: [] };
    if (kind === 5) io.broken.add(path);
  }
  const cache = { v: 4, files };
  return { io, cache };
}

async function run(make, dirs, cache) {
  const { io } = tree();
  const gone = ['/f/a/004.ttf', '/f/b/066.ttf'];
  const { io: slow, trace } = make(io);
  // Files that vanish after the listing: their stat fails.
  const stat = slow.stat;
  slow.stat = (path) => (gone.includes(path) ? Promise.reject(new Error('没有这个文件')) : stat(path));
  const progress = [];
  let pending = 0;
  const result = await scanner.scan(slow, dirs, cache, async (i, n) => {
    assert.equal(pending, 0, 'one progress call at a time');
    pending++;
    progress.push([i, n, io.calls.open.length]);
    await new Promise((resolve) => setTimeout(resolve, 10));
    pending--;
  });
  assert.equal(pending, 0, 'the scan returns after the last progress call');
  return { result: plain(result), progress, closes: io.calls.close.slice(), trace };
}

test('a scan with answers out of order gives the result and progress of one that waits on every file', async () => {
  const dirs = ['/f', '/f/b'];
  const { cache } = tree();
  const reference = await run((io) => delayed(io, { serial: true }), dirs, cache);
  assert.equal(reference.trace.maxOpen, 1);
  for (const seed of [1, 2, 3, 4, 5]) {
    const ahead = await run((io) => delayed(io, { seed }), dirs, cache);
    assert.deepEqual(ahead.result, reference.result, `seed ${seed}`);
    assert.deepEqual(Object.keys(ahead.result.cache.files), Object.keys(reference.result.cache.files), `seed ${seed}: cache order`);
    assert.deepEqual(Object.keys(ahead.result.scanned), Object.keys(reference.result.scanned), `seed ${seed}: map order`);
    // Same positions, and no file past a progress call was opened before that call.
    assert.deepEqual(ahead.progress, reference.progress, `seed ${seed}`);
    assert.deepEqual(ahead.closes, reference.closes, `seed ${seed}: readers closed in listing order`);
    assert.ok(ahead.trace.maxOpen > 1, `seed ${seed}: files were read at the same time`);
  }
  const { result, progress } = reference;
  assert.equal(result.total, 70 + 24, 'the folder reached twice counts twice');
  assert.ok(result.changed);
  assert.equal(progress.length, Math.floor(result.parsed / 25));
  assert.deepEqual(progress.map(([, n, opened]) => [n, opened]), progress.map((_, k) => [94, 25 * (k + 1)]));
});

test('a scan without a progress callback reads ahead and gives the same result', async () => {
  const { io } = tree();
  const { io: slow } = delayed(io, { seed: 9 });
  const { io: io2 } = tree();
  const { io: serial } = delayed(io2, { serial: true });
  const [a, b] = await Promise.all([scanner.scan(slow, ['/f'], null), scanner.scan(serial, ['/f'], null)]);
  assert.deepEqual(plain(a), plain(b));
});
