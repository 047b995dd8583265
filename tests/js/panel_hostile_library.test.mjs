// Hostile libraries and lists in the page script: whatever "library.json", an imported backup or the
// cached commercial-use list holds, a start boots to the list, a library the page cannot use is
// written over by nothing, and the next start boots again.
import assert from 'node:assert/strict';
import test from 'node:test';

import { FakeEl } from '../support/fake_element.mjs';
import { loadPanel } from '../support/panel_vm.mjs';

const NOW = Date.UTC(2026, 0, 10);
const settle = () => new Promise((resolve) => setImmediate(resolve));
// An import draws the panel in a task of its own after the merge: the clock lets that task run.
async function importNow(p) {
  const done = p.inner.importLibrary();
  await settle();
  p.clock.tick(0);
  await done;
}
const TOO_DEEP = '资料库文件读不出来：内容嵌套超过 32 层，不是资料库。';
const NOT_EXPORT = '不是Glyphary导出的文件';

const EXTRA = `
const dialogs = [];
const toasts = [];
function dialog(o) { dialogs.push(o); return Promise.resolve(answerDialog(o)); }
function toast(text) { toasts.push(text); }
function render() {}
function checkUpdate() {}
function openTour() {}
`;

// Nested arrays made at test time as JSON text: 8,000 levels fit in a 16 KB file. Libraries are
// handled as the text of the file, as the host layer reads it (JSON.stringify itself recurses).
const DEEP = '['.repeat(8000) + '"x"' + ']'.repeat(8000);

function family(id, name = id) {
  return { id, name, en: '', zh: '', st: '', langs: [], faces: [] };
}

// One start of the panel over `disk`, the stored library ({library} as the host layer reads it),
// answering the dialogs with `answers` in turn. Saves land on `disk`.
async function start(disk, { fams = [family('f1', 'Good Font Bold')], answers = [], host = () => true } = {}) {
  const p = loadPanel({
    names: ['lib', 'fams', 'booted', 'boot', 'libUnreadable', 'importLibrary', 'mergeLibrary', 'tagById', 'dialogs', 'toasts'],
    extra: EXTRA,
    now: NOW,
    answer: (method, payload) => {
      if (method === 'init') return { host: 'Glyphary', version: '1.0', theme: 4, fams: structuredClone(fams), library: JSON.parse(disk.text) };
      if (method === 'saveLibrary') {
        disk.text = JSON.stringify(payload);
        disk.writes++;
        return true;
      }
      return host(method, payload);
    },
  });
  const els = new Map();
  p.context.document = {
    getElementById: (id) => (els.has(id) ? els.get(id) : els.set(id, new FakeEl(id)).get(id)),
    documentElement: { setAttribute() {} },
  };
  p.context.answerDialog = () => (answers.length ? answers.shift() : null);
  await p.inner.boot();
  p.clock.tick(1000);
  await settle();
  return { p, loadText: els.get('loadText')?.textContent || '' };
}

const backup = (library) => '{"app": "Glyphary", "type": "library", "exported": "2026-01-01T00:00:00.000Z", "library": ' + library + '}';

test('a start boots whatever the library holds; one the page cannot use is shown and left as it is', async () => {
  const tags = [{ id: 'ta', name: 'A', c: '#111111' }];
  const longRow = ['regular'.repeat(20000), 'bold'.repeat(20000), 'w3'.repeat(20000)];
  const fifty = Array.from({ length: 50 }, (_, i) => (i === 0 ? ['Good Font', 'GoodFont', 'OFL'] : i < 20 ? longRow : ['Filler ' + i, '', '']));
  const many = Array.from({ length: 30000 }, (_, i) => ({ id: 't' + i, name: 'T' + i, c: '#222222' }));
  const json = JSON.stringify;
  const cases = [
    {
      name: 'record tags nested 8,000 deep',
      text: `{"tags": ${json(tags)}, "fonts": {"f1": {"fav": true, "tags": ${DEEP}}}}`,
      unreadable: TOO_DEEP,
    },
    {
      name: 'a member the panel does not know, nested 8,000 deep',
      text: `{"tags": ${json(tags)}, "fonts": {}, "plugin": {"keep": ${DEEP}}}`,
      unreadable: TOO_DEEP,
    },
    {
      name: 'tag ids that are not texts',
      text: json({ tags, fonts: { f1: { tags: [{}, ['ta'], 5, null, true, 'ta'] }, f2: { tags: [[], 7] } } }),
      saved: { f1: { tags: ['ta'] }, f2: {} },
    },
    {
      name: 'a cached commercial-use list with rows of 140,000 characters',
      text: json({ tags, fonts: {}, com: { updated: '', at: NOW, fonts: fifty } }),
      mark: { name: 'Good Font', lic: 'OFL' },
    },
    {
      name: '30,000 tags on one family',
      text: json({ tags: many, fonts: { f1: { tags: many.map((t) => t.id) } } }),
      tagged: 30000,
    },
  ];
  for (const c of cases) {
    const disk = { text: c.text, writes: 0 };
    for (const round of ['first start', 'next start']) {
      const { p, loadText } = await start(disk);
      const at = `${c.name}, ${round}`;
      assert.equal(p.inner.booted, true, `${at}: boots (${loadText})`);
      assert.equal(p.inner.libUnreadable, c.unreadable || '', at);
      const titles = p.plain(p.inner.dialogs.map((d) => d.title));
      assert.deepEqual(titles, c.unreadable ? ['资料库读不出来'] : [], at);
      if (c.unreadable) {
        assert.equal(p.inner.dialogs[0].msg.startsWith(c.unreadable), true, at);
        assert.equal(disk.writes, 0, `${at}: nothing written`);
        assert.equal(disk.text, c.text, at);
        assert.deepEqual(p.plain(p.inner.lib.fonts), {}, at);
      }
      if (c.saved) assert.deepEqual(JSON.parse(disk.text).fonts, c.saved, at);
      if (c.mark !== undefined) assert.deepEqual(p.plain(p.inner.fams[0].com), c.mark, at);
      if (c.tagged) assert.equal(p.inner.lib.fonts.f1.tags.filter((id) => p.inner.tagById(id)).length, c.tagged, at);
    }
  }
});

test('an import or another program\'s library the page could not use is refused, and the next start boots', async () => {
  const current = JSON.stringify({ tags: [{ id: 'ta', name: 'A', c: '#111111' }], fonts: { f1: { fav: true, tags: ['ta'] } } });
  const cases = [
    // name, the file's library as text, the import's toast, fonts after a replace (null: nothing changes)
    ['record tags nested 8,000 deep', `{"tags": [], "fonts": {"f1": {"tags": ${DEEP}}}}`, NOT_EXPORT, null],
    ['a tag name nested 8,000 deep', `{"tags": [{"id": "tz", "name": ${DEEP}}], "fonts": {}}`, NOT_EXPORT, null],
    ['tag ids that are not texts', JSON.stringify({ tags: [{ id: 'ta', name: 'A', c: '#111111' }], fonts: { f1: { tags: [['ta'], { id: 'ta' }, 3, 'ta'] }, f2: { tags: [9] } } }),
      '已导入', { f1: { tags: ['ta'] }, f2: {} }],
  ];
  for (const [name, library, shown, fonts] of cases) {
    for (const replace of [false, true]) {
      const at = `${name}, ${replace ? 'replace' : 'merge'}`;
      const disk = { text: current, writes: 0 };
      const { p } = await start(disk, {
        answers: replace ? [null, true] : [true],
        host: (method) => (method === 'importLib' ? { json: backup(library) } : true),
      });
      const booted = { ...disk };
      await importNow(p);
      p.clock.tick(1000);
      await settle();
      assert.deepEqual(p.plain(p.inner.toasts), [shown], at);
      if (!fonts) {
        assert.deepEqual(disk, booted, `${at}: nothing written`);
      } else if (replace) {
        assert.deepEqual(JSON.parse(disk.text).fonts, fonts, at);
      } else {
        assert.deepEqual(JSON.parse(disk.text).fonts.f1.tags, ['ta'], at);
      }
      // Another program writing such a library: its event is dropped when the page cannot use it.
      assert.equal(p.inner.mergeLibrary(JSON.parse(library)), Boolean(fonts), `${at}: library event`);
      assert.equal((await start(disk)).p.inner.booted, true, `${at}: the next start boots`);
    }
  }
});
