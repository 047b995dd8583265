// The watch on "library.json": one `library` event per rewrite by another program, none for the
// host layer's own saves, none for a missing or broken file.
import assert from 'node:assert/strict';
import test from 'node:test';

import { loadHost } from '../support/host_vm.mjs';
import { loadCore } from '../support/core/load-core.mjs';

const INFO = { home: '/h', support: '/h/.local/share', tmp: '/t/', version: '0.1.5', platform: 'linux' };
const LIB = '/h/.local/share/Quillon/library.json';

// A library file whose stamp and text the test changes; `statGate` can hold `stat` answers back.
function libraryHost() {
  const file = { stamp: 1000, text: '{"v":1}', statGate: null };
  const h = loadHost({
    native: async (m, a) => {
      if (m === 'info') return INFO;
      if (m === 'stat' && a.path === LIB) {
        // The file is examined now; a held-back answer arrives later with what was seen now.
        const stamp = file.stamp;
        if (file.statGate) await file.statGate;
        return stamp ? { dir: false, size: 7, mtime: Math.floor(stamp / 1000), mtimeMs: stamp } : null;
      }
      if (m === 'list') return [];
      if (m === 'readText') return a.path === LIB ? file.text : null;
      if (m === 'writeText' && a.path === LIB) {
        file.text = a.text;
        file.stamp += 1;
        return true;
      }
      return null;
    },
    names: ['watchLibrary'],
  });
  // `init` scans before it reads the library; there are no font folders here.
  h.context.QLCore = loadCore();
  return { h, file, tick: () => h.inner.watchLibrary(), settle: () => new Promise((r) => setTimeout(r, 5)) };
}

test('the watch runs every 2000 ms and stays idle until the panel has read the library', async () => {
  const { h, tick } = libraryHost();
  assert.deepEqual(h.intervals.map((i) => i.ms), [2000]);
  await tick();
  assert.equal(h.calls.filter((c) => c.m === 'stat').length, 0);
});

test('a rewrite by another program raises one event; a broken or missing file raises none', async () => {
  const { h, file, tick, settle } = libraryHost();
  await h.request('init');
  const steps = [
    [() => {}, 0],
    [() => { file.stamp = 2000; file.text = '{"v":1,"tags":[1]}'; }, 1],
    [() => {}, 0],
    [() => { file.stamp = 3000; file.text = '{broken'; }, 0],
    [() => {}, 0],
    [() => { file.stamp = 0; }, 0],
    [() => { file.stamp = 3000; }, 0],
    [() => { file.stamp = 4000; file.text = '\uFEFF{"v":2}'; }, 1],
  ];
  for (const [change, raised] of steps) {
    const before = h.events('library').length;
    change();
    await tick();
    await settle();
    assert.equal(h.events('library').length - before, raised, JSON.stringify(file));
  }
  assert.deepEqual(h.events('library').map((e) => JSON.parse(JSON.stringify(e.data))), [{ v: 1, tags: [1] }, { v: 2 }]);
  assert.deepEqual(h.logs.filter((l) => !/^字体：/.test(l.args[0])), [], 'the watch writes nothing to the page log');
});

test('the host layer\'s own save raises no event, even when a check overlaps it', async () => {
  const { h, file, tick, settle } = libraryHost();
  await h.request('init');
  await h.request('saveLibrary', { v: 1, fonts: {} });
  await tick();

  // A check that saw the file before the save, and whose answer arrives after the save has ended.
  let open;
  file.statGate = new Promise((resolve) => { open = resolve; });
  const check = tick();
  await settle();
  file.statGate = null;
  const saved = h.request('saveLibrary', { v: 1, fonts: { a: {} } });
  await settle();
  open();
  await Promise.all([check, saved]);
  await tick();
  await settle();
  assert.equal(h.events('library').length, 0);
});
