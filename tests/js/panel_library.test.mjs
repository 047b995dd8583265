// The panel's library model: loading and repair, accessors, first-seen times, the debounced save
// and the merge of a library written by another program.
import assert from 'node:assert/strict';
import test from 'node:test';
import vm from 'node:vm';

import { loadPanel } from '../support/panel_vm.mjs';

const NAMES = ['lib', 'S', 'loadLibrary', 'meta', 'disp', 'isFav', 'tagsOf', 'styleOf', 'usedOf', 'isNew', 'tagById',
  'dropJunkTags', 'stampFirstSeen', 'save', 'mergeLibrary'];
const DAY = 86400000;
const settle = () => new Promise((resolve) => setImmediate(resolve));
const saves = (p) => p.calls.filter((c) => c.method === 'saveLibrary');

function panel(options = {}) {
  return loadPanel({ names: NAMES, ...options });
}

test('loading lays the stored library over the defaults and keeps unknown members', () => {
  const cases = [
    { name: 'no library', stored: null, want: { v: 1, tags: [], fonts: {}, first: {}, settings: {} } },
    { name: 'an array is no library', stored: [1, 2], want: { v: 1, tags: [], fonts: {}, first: {}, settings: {} } },
    {
      name: 'stored members win whole, unknown ones stay',
      stored: { v: 3, tags: [{ id: 'ta', name: 'A', c: '#fff' }], settings: { fs: 30 }, extra: { keep: [1] } },
      want: { v: 3, tags: [{ id: 'ta', name: 'A', c: '#fff' }], fonts: {}, first: {}, settings: { fs: 30 }, extra: { keep: [1] } },
    },
  ];
  for (const c of cases) {
    const p = panel();
    assert.equal(p.inner.loadLibrary(c.stored), 0, c.name);
    assert.deepEqual(p.plain(p.inner.lib), c.want, c.name);
    p.clock.tick(1000);
    assert.equal(saves(p).length, 0, `${c.name}: nothing to repair, nothing saved`);
  }
});

test('junk tag ids 1 to 4 are dropped at load unless a tag has that id, with one save', async () => {
  const p = panel();
  const stored = {
    tags: [{ id: '2', name: 'Two', c: '#123456' }, { id: 'tx', name: 'X', c: '#654321' }],
    fonts: {
      a: { tags: ['1', '2', 'tx'] },
      b: { tags: ['3', 4], fav: true },
      c: { tags: ['2', 'tx'] },
      d: { tags: ['5', '12', 'ghost'] },
      e: 'not a record',
      f: { tags: 'not a list' },
    },
    unknown: 'kept',
  };
  assert.equal(p.inner.loadLibrary(stored), 2);
  assert.deepEqual(p.plain(p.inner.lib.fonts), {
    a: { tags: ['2', 'tx'] },
    b: { fav: true },
    c: { tags: ['2', 'tx'] },
    d: { tags: ['5', '12', 'ghost'] },
    e: 'not a record',
    f: { tags: 'not a list' },
  });
  p.clock.tick(399);
  assert.equal(saves(p).length, 0);
  p.clock.tick(1);
  await settle();
  assert.equal(saves(p).length, 1);
  assert.equal(saves(p)[0].payload.unknown, 'kept');
  assert.deepEqual(saves(p)[0].payload.fonts.b, { fav: true });
});

test('accessors give each absent or mistyped member its meaning', () => {
  const p = panel();
  p.inner.loadLibrary({
    tags: [{ id: 'ta', name: 'A', c: '#111111' }, { id: 'ta', name: 'second', c: '#222222' }],
    fonts: {
      full: { alias: '好记', fav: true, tags: ['ta'], st: 'kai', used: 5 },
      unstarred: { alias: '', fav: false },
      odd: { alias: 7, fav: 'yes', tags: 'ta', st: '', used: '9' },
      empty: {},
    },
  });
  const fam = (id) => ({ id, name: `${id} name`, st: 'hei' });
  const rows = [
    ['full', '好记', true, ['ta'], 'kai', 5],
    ['unstarred', 'unstarred name', false, [], 'hei', 0],
    ['odd', 'odd name', false, [], 'hei', 0],
    ['empty', 'empty name', false, [], 'hei', 0],
    ['missing', 'missing name', false, [], 'hei', 0],
  ];
  for (const [id, name, fav, tags, st, used] of rows) {
    const f = fam(id);
    assert.deepEqual([p.inner.disp(f), p.inner.isFav(f), p.plain(p.inner.tagsOf(f)), p.inner.styleOf(f), p.inner.usedOf(f)],
      [name, fav, tags, st, used], id);
  }
  assert.equal(p.inner.styleOf({ id: 'missing', name: 'm' }), '');
  assert.equal(p.inner.tagById('ta').name, 'A');
  assert.equal(p.inner.tagById('nope'), undefined);
  assert.equal(p.inner.lib.fonts.missing, undefined, 'readers create no record');
});

test('meta creates an empty own record, even for ids that name object internals', async () => {
  const p = panel();
  p.inner.loadLibrary(null);
  for (const id of ['__proto__', 'constructor', 'toString']) {
    const rec = p.inner.meta(id);
    assert.deepEqual(p.plain(rec), {});
    rec.fav = true;
    assert.equal(p.inner.meta(id), rec);
    assert.equal(p.inner.isFav({ id, name: id }), true, id);
  }
  assert.equal(Object.getPrototypeOf(p.inner.lib.fonts), vm.runInContext('Object.prototype', p.context));
  p.inner.save();
  p.clock.tick(400);
  await settle();
  assert.deepEqual(Object.keys(saves(p)[0].payload.fonts), ['__proto__', 'constructor', 'toString']);
});

test('a family is new for seven days after it was first seen', () => {
  const p = panel();
  const now = p.clock.now();
  p.inner.loadLibrary({ first: { a: now - 7 * DAY + 3600000, b: now - 7 * DAY, c: 1, d: 0, e: String(now) } });
  const cases = { a: true, b: false, c: false, d: false, e: false, missing: false };
  for (const [id, want] of Object.entries(cases)) assert.equal(p.inner.isNew({ id, name: id }), want, id);
});

test('first-seen times: 1 for every family on the first run, now for families added later', () => {
  const p = panel();
  p.inner.loadLibrary({ tags: [], fonts: { a: { fav: true } } }); // stored without `first`
  assert.equal(p.inner.stampFirstSeen([{ id: 'a' }, { id: 'b' }]), true);
  assert.deepEqual(p.plain(p.inner.lib.first), { a: 1, b: 1 });
  assert.equal(p.inner.isNew({ id: 'a' }), false);

  p.clock.tick(5000);
  p.inner.lib.first.b = 0;
  assert.equal(p.inner.stampFirstSeen([{ id: 'a' }, { id: 'b' }, { id: 'c' }]), false);
  assert.deepEqual(p.plain(p.inner.lib.first), { a: 1, b: p.clock.now(), c: p.clock.now() });
  assert.equal(p.inner.isNew({ id: 'c' }), true);

  const broken = panel();
  broken.inner.loadLibrary({ first: null });
  assert.equal(broken.inner.stampFirstSeen([{ id: 'a' }]), true, 'a mistyped `first` counts as none');
  assert.deepEqual(broken.plain(broken.inner.lib.first), { a: 1 });
});

test('while "library.json" cannot be read nothing is stamped and no family is made old', () => {
  const p = panel({ extra: 'function render() {}' });
  p.inner.loadLibrary(null, 'Unexpected end of JSON input');
  assert.equal(p.inner.stampFirstSeen([{ id: 'a' }, { id: 'b' }]), false, 'not a first run');
  assert.deepEqual(p.plain(p.inner.lib.first), {});
  // Once a readable library arrives, its families are stamped as usual.
  p.inner.mergeLibrary({ first: { a: 1 } });
  p.clock.tick(5000);
  assert.equal(p.inner.stampFirstSeen([{ id: 'a' }, { id: 'b' }]), false);
  assert.deepEqual(p.plain(p.inner.lib.first), { a: 1, b: p.clock.now() });
});

test('changes 100 ms apart make one save 400 ms after the last, with the state of that moment', async () => {
  const p = panel();
  p.inner.loadLibrary(null);
  for (let i = 1; i <= 3; i++) {
    p.inner.meta('a').used = i;
    p.inner.save();
    p.clock.tick(100);
  }
  p.inner.meta('a').alias = 'late';
  p.clock.tick(299);
  assert.equal(saves(p).length, 0);
  p.clock.tick(1);
  p.inner.meta('a').used = 99; // after the timer ran: not part of that save
  await settle();
  assert.equal(saves(p).length, 1);
  assert.deepEqual(saves(p)[0].payload.fonts, { a: { used: 3, alias: 'late' } });
  assert.equal(p.clock.pending(), 0);
});

test('a failed save shows its toast once and the next change writes everything', async () => {
  let fail = true;
  const answer = (method) => {
    if (method === 'saveLibrary' && fail) throw new Error('磁盘已满');
    return true;
  };
  const p = panel({ answer, extra: 'const toasts = []; function toast(text, ms) { toasts.push([text, ms]); }', names: [...NAMES, 'toasts'] });
  p.inner.loadLibrary(null);
  p.inner.meta('a').fav = true;
  p.inner.save();
  p.clock.tick(400);
  await settle();
  assert.deepEqual(p.plain(p.inner.toasts), [['资料库保存失败：磁盘已满', null]]);
  p.clock.tick(5000);
  assert.equal(saves(p).length, 1, 'nothing retries');

  fail = false;
  p.inner.meta('b').fav = true;
  p.inner.save();
  p.clock.tick(400);
  await settle();
  assert.deepEqual(Object.keys(saves(p)[1].payload.fonts), ['a', 'b']);

  const bare = panel({ answer: () => { throw new Error('x'); }, extra: 'function toast() {}' });
  bare.inner.save();
  bare.clock.tick(400);
  await settle();
  assert.deepEqual(bare.logs.map((l) => l.args.join(' ')), ['资料库保存失败：x'], 'the failure reaches the page log too');
});

test('a save goes out only after the one before it has finished, and flushSave waits for it', async () => {
  const held = [];
  const answer = (method) => (method === 'saveLibrary' ? new Promise((resolve) => held.push(resolve)) : true);
  const p = panel({ answer, names: [...NAMES, 'flushSave'] });
  p.inner.loadLibrary(null);
  p.inner.meta('a').fav = true;
  p.inner.save();
  p.clock.tick(400);
  await settle();
  p.inner.meta('b').fav = true;
  p.inner.save();
  p.clock.tick(400);
  await settle();
  assert.equal(saves(p).length, 1, 'the newer library waits for the older write');
  let flushed = false;
  p.inner.flushSave().then(() => { flushed = true; });
  held[0](true);
  await settle();
  assert.equal(saves(p).length, 2);
  assert.deepEqual(Object.keys(saves(p)[1].payload.fonts), ['a', 'b']);
  assert.equal(flushed, false, 'flushSave waits for the write still running');
  held[1](true);
  await settle();
  assert.equal(flushed, true);
});

test('the library event is merged only when no save waits and its data is an object', async () => {
  const extra = 'comIdx = "index"; const drawn = []; function markCom() { drawn.push("mark:" + comIdx); } function render() { drawn.push("render"); }';
  const p = panel({ extra, names: [...NAMES, 'drawn'] });
  p.inner.loadLibrary({
    tags: [{ id: 'keep', name: 'K', c: '#111111' }, { id: 'gone', name: 'G', c: '#222222' }],
    fonts: { a: { fav: true } },
    first: { a: 1 },
    settings: { fs: 30, sort: 'n', pt: '预览', fold: true, open: { st: true } },
  });
  p.inner.S.tags.add('keep').add('gone');

  p.inner.save();
  const before = p.plain(p.inner.lib);
  assert.equal(p.inner.mergeLibrary({ tags: [] }), false, 'a save waits');
  p.clock.tick(400);
  await settle();
  for (const data of [null, undefined, 3, 'text', ['x']]) p.emit('library', data);
  assert.deepEqual(p.plain(p.inner.lib), before);
  assert.deepEqual(p.plain(p.inner.drawn), []);

  const other = {
    v: 1,
    tags: [{ id: 'keep', name: 'K2', c: '#333333' }],
    fonts: { b: { tags: ['1'] } },
    first: { b: 5 },
    settings: { fs: 12, sort: 'u' },
    com: { updated: '', at: 7, fonts: [] },
    theirs: true,
  };
  p.emit('library', other);
  assert.deepEqual(p.plain(p.inner.lib), {
    v: 1,
    tags: [{ id: 'keep', name: 'K2', c: '#333333' }],
    fonts: { b: { tags: ['1'] } }, // the merge repairs nothing
    first: { b: 5 },
    settings: { fs: 30, sort: 'n', pt: '预览', fold: true, open: { st: true } },
    com: { updated: '', at: 7, fonts: [] },
    theirs: true,
  });
  assert.deepEqual([...p.inner.S.tags], ['keep']);
  assert.deepEqual(p.plain(p.inner.drawn), ['mark:null', 'render']);
  p.clock.tick(1000);
  assert.equal(saves(p).length, 1, 'a merge saves nothing by itself');
});
