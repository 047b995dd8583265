// Library export and import in the page script: the export file, merge and replace (with hostile
// ids and mistyped members), refused files, a library event during the dialogs, and sending a
// waiting save at once.
import assert from 'node:assert/strict';
import test from 'node:test';
import vm from 'node:vm';

import { loadPanel } from '../support/panel_vm.mjs';

const settle = () => new Promise((resolve) => setImmediate(resolve));
// An import draws the panel in a task of its own after the merge: the clock lets that task run.
async function importNow(p) {
  const done = p.inner.importLibrary();
  await settle();
  p.clock.tick(0);
  await done;
}
const NOT_EXPORT = '不是Glyphary导出的文件';
const DEEP = '['.repeat(10000) + ']'.repeat(10000);

const EXTRA = `
const toasts = [];
const dialogs = [];
let renders = 0;
function toast(text) { toasts.push(text); }
function render() { renders++; }
function dialog(o) { dialogs.push(o); return Promise.resolve(answerDialog(o)); }
`;

function current() {
  return {
    v: 1,
    tags: [{ id: 'ta', name: 'A', c: '#111111' }, { id: 'tb', name: 'B', c: '#222222' }],
    fonts: {
      f1: { alias: '我的', fav: true, tags: ['ta'], used: 3, last: 5 },
      f2: { tags: ['tb', 'stale'] },
      f5: { used: 'abc' },
    },
    first: { f1: 1, f2: 1700000000000 },
    settings: { fs: 30, sort: 'n' },
    com: { at: 1, fonts: [] },
    extra: 'kept',
  };
}

// A panel holding `library`; `host` answers the bridge, `answers` the dialogs in turn (a function
// is called with the panel first).
function panel({ library = current(), host = () => true, answers = [] } = {}) {
  const p = loadPanel({
    names: ['lib', 'S', 'loadLibrary', 'save', 'flushSave', 'exportData', 'exportLibrary', 'importLibrary', 'toasts', 'dialogs', 'renders'],
    extra: EXTRA,
    answer: (method, payload) => host(method, payload),
  });
  p.context.answerDialog = () => {
    const a = answers.shift();
    return typeof a === 'function' ? a(p) : a === undefined ? null : a;
  };
  p.inner.loadLibrary(library);
  return p;
}

const importing = (json) => (method) => (method === 'importLib' ? { json } : true);
const file = (library) => JSON.stringify({ app: 'Glyphary', type: 'library', exported: '2026-01-01T00:00:00.000Z', library });

// Imports `json` answering the dialogs, lets the save run, and returns what the panel holds then.
async function runImport(p) {
  await importNow(p);
  p.clock.tick(400);
  await settle();
  assert.equal(vm.runInContext('({}).fav', p.context), undefined, 'no prototype was written');
  assert.equal(({}).fav, undefined);
  const saved = p.calls.filter((c) => c.method === 'saveLibrary');
  return { lib: p.plain(p.inner.lib), saved, toasts: [...p.inner.toasts] };
}

test('merge: each rule and hostile or mistyped member, keeping current counts and a writable library', async () => {
  const base = current();
  const cases = [
    {
      name: 'a file tag with a current name but another id gives its records the current tag',
      file: { tags: [{ id: 'tx', name: 'A', c: '#999999' }], fonts: { f3: { tags: ['tx'] } } },
      fonts: { f3: { used: 0, tags: ['ta'] } },
    },
    {
      name: 'a file tag with a current id but another name is neither added nor translated',
      file: { tags: [{ id: 'ta', name: 'Z', c: '#999999' }], fonts: { f3: { tags: ['ta'] } } },
      fonts: { f3: { used: 0, tags: ['ta'] } },
    },
    {
      name: 'a false favourite clears nothing, an alias never overwrites, the larger count wins',
      file: { tags: [], fonts: { f1: { fav: false, alias: '别的', used: 1, st: 'kai' } } },
      fonts: { f1: { alias: '我的', fav: true, tags: ['ta'], used: 3, last: 5, st: 'kai' } },
    },
    {
      name: 'new tags are appended, records of absent families added, stale and unknown ids dropped',
      file: {
        tags: [{ id: 'tn', name: 'N', c: '#333333' }],
        fonts: { gone: { fav: true, alias: 'x', st: 'kai', used: 2, tags: ['tn', 'ghost'] }, f2: {} },
      },
      tags: [...base.tags, { id: 'tn', name: 'N', c: '#333333' }],
      fonts: { gone: { fav: true, alias: 'x', st: 'kai', used: 2, tags: ['tn'] }, f2: { tags: ['tb'], used: 0 } },
    },
    {
      name: 'tags null, 5, {id: 5} and duplicate ids or names enter once',
      file: {
        tags: [null, 5, { id: 5, name: 'x' }, { id: 'td', name: 'D', c: '#1' }, { id: 'td', name: 'D2' }, { id: 'te', name: 'D' }],
        fonts: { f3: { tags: ['te', 'td', 5] } },
      },
      tags: [...base.tags, { id: 'td', name: 'D', c: '#1' }],
      fonts: { f3: { used: 0, tags: ['td'] } },
    },
    {
      name: 'record tags 5, {} and "t1"; used "abc", -1 and {}; a bad current count counts 0',
      file: { tags: [], fonts: { f1: { tags: 5, used: 'abc' }, f2: { tags: {}, used: -1 }, f4: { tags: 't1', used: {} }, f5: { used: 2 }, f6: 7 } },
      fonts: {
        f1: { alias: '我的', fav: true, tags: ['ta'], used: 3, last: 5 },
        f2: { tags: ['tb'], used: 0 },
        f4: { used: 0 },
        f5: { used: 2 },
        f6: { used: 0 },
      },
    },
  ];
  for (const c of cases) {
    const p = panel({ host: importing(file(c.file)), answers: [true] });
    const got = await runImport(p);
    assert.deepEqual(got.toasts, ['已导入'], c.name);
    assert.deepEqual(got.lib.tags, c.tags || base.tags, c.name);
    assert.deepEqual(got.lib.fonts, { ...base.fonts, ...c.fonts }, c.name);
    assert.deepEqual({ ...got.lib, tags: 0, fonts: 0 }, { ...base, tags: 0, fonts: 0 }, `${c.name}: the rest stays`);
    assert.equal(got.saved.length, 1, c.name);
    assert.deepEqual(got.saved[0].payload, got.lib, c.name);
    assert.equal(p.inner.renders, 1, c.name);
    assert.equal(p.inner.dialogs[0].msg.startsWith(`文件里有 ${c.file.tags.length} 个标签、${Object.keys(c.file.fonts).length} 个字体的记录。`), true);

    // The same file a second time changes nothing.
    const again = panel({ library: got.lib, host: importing(file(c.file)), answers: [true] });
    assert.deepEqual((await runImport(again)).lib, got.lib, `${c.name}: merged twice`);
  }
});

test('ids "__proto__", "constructor" and "toString" are plain keys for families and tags', async () => {
  const json = '{"library": {"tags": [{"id": "__proto__", "name": "__proto__", "c": "#1"}, {"id": "constructor", "name": "toString"}],'
    + ' "fonts": {"__proto__": {"fav": true, "tags": ["__proto__"]}, "constructor": {"fav": true, "tags": ["constructor"]}, "toString": {"used": 2}}}}';
  for (const replace of [false, true]) {
    const p = panel({ library: { tags: [], fonts: {} }, host: importing(json), answers: replace ? [null, true] : [true] });
    const got = await runImport(p);
    assert.deepEqual(got.toasts, ['已导入']);
    const fonts = p.inner.lib.fonts;
    assert.deepEqual(Object.keys(fonts), ['__proto__', 'constructor', 'toString']);
    assert.equal(Object.getPrototypeOf(fonts), vm.runInContext('Object.prototype', p.context));
    assert.equal(Object.prototype.hasOwnProperty.call(fonts, '__proto__') && fonts['__proto__'].fav, true);
    assert.deepEqual(got.lib.tags.map((t) => t.id), ['__proto__', 'constructor']);
    if (!replace) assert.deepEqual(p.plain(fonts.toString), { used: 2 });
    assert.deepEqual(got.saved[0].payload.fonts, got.lib.fonts);
  }
});

test('refused files leave the library as it was and say why', async () => {
  const cases = [
    ['not JSON', 'nope', NOT_EXPORT],
    ['a byte-order mark', '\uFEFF' + file({ tags: [], fonts: {} }), NOT_EXPORT],
    ['fonts null', file({ tags: [], fonts: null }), NOT_EXPORT],
    ['no tags', file({ fonts: {} }), NOT_EXPORT],
    ['fonts an array', file({ tags: [], fonts: [] }), NOT_EXPORT],
    ['library an array', JSON.stringify({ library: [] }), NOT_EXPORT],
    ['a 10,000-deep tag colour', `{"library": {"tags": [{"id": "tz", "name": "Z", "c": ${DEEP}}], "fonts": {}}}`, NOT_EXPORT],
    ['an empty text', '', null],
    ['an unreadable file', null, null],
  ];
  for (const [name, json, shown] of cases) {
    const p = panel({ host: importing(json), answers: [true] });
    const got = await runImport(p);
    assert.deepEqual(got.toasts, shown ? [shown] : [], name);
    assert.deepEqual(got.lib, current(), name);
    assert.equal(got.saved.length, 0, name);
  }
  // A rejected request or a cancelled dialog: its message, or nothing.
  const failing = panel({ host: () => { throw new Error('读不了这个文件'); } });
  assert.deepEqual((await runImport(failing)).toasts, ['读不了这个文件']);
  const cancelled = panel({ host: (m) => (m === 'importLib' ? null : true) });
  assert.deepEqual((await runImport(cancelled)).toasts, []);
  // Both choices cancelled.
  const both = panel({ host: importing(file({ tags: [], fonts: { f1: { fav: false } } })), answers: [null, null] });
  const got = await runImport(both);
  assert.deepEqual([got.toasts, got.lib, got.saved.length], [[], current(), 0]);
  assert.deepEqual(both.plain(both.inner.dialogs.map((d) => [d.title, d.ok, Boolean(d.danger)])), [['导入资料库', '合并', false], ['改为替换？', '替换', true]]);
});

test('while "library.json" cannot be read, an import or an export changes nothing and says so', async () => {
  for (const answers of [[true], [null, true]]) {
    const p = panel({ host: importing(file({ tags: [{ id: 'tn', name: 'N' }], fonts: { f9: { fav: true } } })), answers });
    p.inner.loadLibrary(null, 'Unexpected end of JSON input');
    const got = await runImport(p);
    assert.deepEqual(got.toasts, ['资料库读不出来，这次没有导入。']);
    assert.deepEqual(got.lib, current());
    assert.deepEqual(p.calls.map((c) => c.method), [], 'no file dialog, no save');
    assert.equal(p.inner.renders, 0);
  }
  // An export would write the defaults the panel holds meanwhile, as if they were the library.
  const p = panel({ host: () => ({ name: '备份.json' }) });
  p.inner.loadLibrary(null, 'Unexpected end of JSON input');
  await p.inner.exportLibrary();
  await settle();
  assert.deepEqual([...p.inner.toasts], ['资料库读不出来，这次没有导出。']);
  assert.deepEqual(p.calls.map((c) => c.method), [], 'no file dialog, nothing written');
});

test('replace keeps first-seen times and settings, drops the cache and other members, prunes the tag filter', async () => {
  const incoming = { v: 7, tags: [{ id: 'tb', name: 'B2', c: '#0' }, null], fonts: { z: { tags: 5, used: 'abc' } }, first: { z: 9 }, settings: { fs: 12 }, com: { at: 2 }, more: 1 };
  const p = panel({ host: importing(file(incoming)), answers: [null, true] });
  p.inner.S.tags.add('ta');
  p.inner.S.tags.add('tb');
  const got = await runImport(p);
  assert.deepEqual(got.toasts, ['已导入']);
  assert.deepEqual(got.lib, { v: 1, tags: incoming.tags, fonts: incoming.fonts, first: current().first, settings: current().settings });
  assert.deepEqual([...p.inner.S.tags], ['tb']);
  assert.deepEqual(got.saved[0].payload, got.lib);

  // A record JSON cannot write back is refused before it replaces anything.
  const deep = panel({ host: importing(`{"library": {"tags": [], "fonts": {"a": {"alias": ${DEEP}}}}}`), answers: [null, true] });
  const refused = await runImport(deep);
  assert.deepEqual([refused.toasts, refused.lib, refused.saved.length], [[NOT_EXPORT], current(), 0]);
});

test('a library written by another program during the dialogs is the one the import goes into', async () => {
  const other = { tags: [{ id: 'to', name: 'O', c: '#3' }], fonts: { f9: { fav: true } }, first: {}, settings: { fs: 99 } };
  const p = panel({
    host: importing(file({ tags: [{ id: 'tn', name: 'N' }], fonts: { f9: { tags: ['tn'] } } })),
    answers: [(panel) => {
      panel.emit('library', other);
      return true;
    }],
  });
  const got = await runImport(p);
  assert.deepEqual(got.lib.tags, [{ id: 'to', name: 'O', c: '#3' }, { id: 'tn', name: 'N' }]);
  assert.deepEqual(got.lib.fonts, { f9: { fav: true, used: 0, tags: ['tn'] } });
  assert.deepEqual(got.lib.settings, current().settings);
});

test('export: members in order, one-space indent, the time in UTC with milliseconds, the name toasted', async () => {
  const replies = [
    [{ name: '备份.json' }, ['已导出 备份.json']],
    [null, []],
    [new Error('磁盘满了'), ['磁盘满了']],
  ];
  for (const [reply, toasts] of replies) {
    const p = panel({
      host: (m) => {
        if (reply instanceof Error) throw reply;
        return reply;
      },
    });
    p.clock.tick(1234);
    await p.inner.exportLibrary();
    await settle();
    const sent = p.calls.find((c) => c.method === 'exportLib');
    const data = JSON.parse(sent.payload.json);
    assert.deepEqual(Object.keys(data), ['app', 'type', 'exported', 'library']);
    assert.deepEqual([data.app, data.type, data.exported], ['Glyphary', 'library', '2026-01-10T00:00:01.234Z']);
    assert.deepEqual(data.library, current());
    assert.equal(sent.payload.json, JSON.stringify(data, null, 1));
    assert.deepEqual([...p.inner.toasts], toasts);
  }
});

test('flushSave sends a waiting save at once, and a library JSON cannot write is reported, not lost in a timer', async () => {
  const p = panel();
  assert.equal(await p.inner.flushSave(), true);
  assert.equal(p.calls.filter((c) => c.method === 'saveLibrary').length, 0, 'nothing waited, nothing sent');
  p.inner.lib.fonts.f1.fav = false;
  p.inner.save();
  assert.equal(await p.inner.flushSave(), true);
  const saved = p.calls.filter((c) => c.method === 'saveLibrary');
  assert.equal(saved.length, 1);
  assert.equal(saved[0].payload.fonts.f1.fav, false);
  p.clock.tick(1000);
  await settle();
  assert.equal(p.calls.filter((c) => c.method === 'saveLibrary').length, 1, 'the timer was cancelled');

  let deep = {};
  for (let i = 0; i < 10000; i++) deep = { d: deep };
  p.inner.lib.fonts.f1.alias = deep;
  p.inner.save();
  p.clock.tick(400);
  await settle();
  assert.equal(p.inner.toasts.length, 1);
  assert.match(p.inner.toasts[0], /^资料库保存失败：/);
  const failed = panel({ host: () => { throw new Error('只读'); } });
  failed.inner.save();
  assert.equal(await failed.inner.flushSave(), false);
  assert.deepEqual([...failed.inner.toasts], ['资料库保存失败：只读']);
});
