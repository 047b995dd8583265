// Commercial-use marks: name normal forms, the index with its repair of old caches, marking,
// the daily refresh of the list and the one-time notice.
import assert from 'node:assert/strict';
import test from 'node:test';

import { loadPanel } from '../support/panel_vm.mjs';

const NAMES = ['lib', 'fams', 'comNorm', 'comStrip', 'comIndex', 'markCom', 'loadCom', 'comAck', 'COM_NOTE', 'dialogs', 'renders',
  'loadLibrary'];
const DAY = 86400000;
const NOW = Date.UTC(2026, 0, 10);
const settle = () => new Promise((resolve) => setImmediate(resolve));

// dialog answers with `dialogAnswer` (a promise that never settles for "no answer"); render counts.
const EXTRA = `
const dialogs = [];
let dialogAnswer = true;
// 'never': no answer until \`hideDialog\` hides it without one, as Escape outside try-font mode does.
let hideDialog = () => {};
function dialog(o) {
  dialogs.push(o);
  if (dialogAnswer !== 'never') return Promise.resolve(dialogAnswer);
  return new Promise((resolve) => { hideDialog = () => { if ('dismissed' in o) resolve(o.dismissed); }; });
}
let renders = 0;
function render() { renders++; }
function setDialogAnswer(a) { dialogAnswer = a; }
`;

function panel({ library = null, answer = () => true, prelude = '' } = {}) {
  const p = loadPanel({ names: [...NAMES, 'setDialogAnswer'], extra: EXTRA, answer, prelude, now: NOW });
  p.inner.loadLibrary(library);
  return p;
}

function rows(n, first = []) {
  const list = [...first];
  for (let i = list.length; i < n; i++) list.push([`Filler Face ${i}`, `FillerFace${i}`, '']);
  return list;
}

function markOf(p, fam) {
  p.inner.fams.length = 0;
  p.inner.fams.push(fam);
  p.inner.markCom();
  return p.plain(fam.com);
}

test('names are normalised and weight words stripped from the end only', () => {
  const p = panel();
  const norm = [
    ['Source Han Sans SC', 'sourcehansanssc'],
    ['Ｓｏｕｒｃｅ\u3000Ｈａｎ', 'sourcehan'],
    ['A-b_c·d•e.f,g(h)i（j）k【l】m[n]o\'p’q', 'abcdefghijklmnopq'],
    ['華康標題體', '华康标题体'],
    ['', ''],
    [null, ''],
  ];
  for (const [name, want] of norm) assert.equal(p.inner.comNorm(name), want, String(name));
  const strip = [
    ['sourcehansansscbold', 'sourcehansanssc'],
    ['fooextraboldregular', 'foo'],
    ['foosemibold', 'foo'],
    ['foow3', 'foo'],
    ['foo700', 'foo'],
    ['foo70', 'foo70'],
    ['思源黑体粗体', '思源黑体'],
    ['foobolditalic', 'foobolditalic'],
    ['fooprostd', 'foo'],
    ['bold', ''],
    ['w3', ''],
    ['300', ''],
    ['00', '00'],
    ['foow', 'foow'],
    ['fooww3', 'foow'],
    ['foo1000', 'foo1'],
    ['regularboldw3700', ''],
    ['foo粗体常规', 'foo'],
  ];
  for (const [key, want] of strip) assert.equal(p.inner.comStrip(key), want, key);
});

test('families are marked exactly after normalising, never through the object prototype', () => {
  const list = [
    ['Source Han Sans SC', 'SourceHanSansSC', 'SIL OFL'],
    ['思源黑体', '', 'OFL'],
    ['思源黑體 Heavy', '', 'second row loses'],
    ['Zcool', 'ZcoolKuaiLe', ''],
    ['A', 'B', 'one-letter keys'],
    ['Foo Italic', '', 'italic'],
  ];
  const p = panel({ library: { com: { updated: '', at: NOW, fonts: list } } });
  const cases = [
    [{ name: 'Source Han Sans SC Bold' }, { name: 'Source Han Sans SC', lic: 'SIL OFL' }],
    [{ name: 'sourcehansanssc' }, { name: 'Source Han Sans SC', lic: 'SIL OFL' }],
    [{ name: '思源黑体 粗体' }, { name: '思源黑体', lic: 'OFL' }],
    [{ name: '思源黑體' }, { name: '思源黑体', lic: 'OFL' }],
    [{ name: 'nothing', en: 'ZcoolKuaiLe W5' }, { name: 'Zcool', lic: '' }],
    [{ name: 'x', en: 'y', zh: 'ＺＣＯＯＬ' }, { name: 'Zcool', lic: '' }],
    [{ name: 'A' }, null],
    [{ name: 'A Bold' }, null],
    [{ name: 'Foo' }, null],
    [{ name: 'Constructor' }, null],
    [{ name: 'ValueOf Bold' }, null],
    [{ name: 'toString' }, null],
    [{ name: '__proto__' }, null],
    [{ name: 'hasOwnProperty' }, null],
  ];
  for (const [fam, want] of cases) assert.deepEqual(markOf(p, fam), want, JSON.stringify(fam));
  assert.equal(p.inner.comIndex().constructor.name, 'Map');
});

test('damaged or old caches give clean marks or none, and never throw', () => {
  const good = ['Good Font', 'GoodFont-Regular', 'OFL', 'extra', 'more'];
  const cases = [
    { name: 'no cache', com: undefined, mark: null },
    { name: 'fonts an object', com: { updated: '', at: NOW, fonts: {} }, mark: null },
    { name: 'fonts null', com: { at: NOW, fonts: null }, mark: null },
    { name: 'cache an array', com: [good], mark: null },
    { name: 'a null row', com: { updated: '', at: NOW, fonts: [null, ['Good Font', '', 'OFL']] }, mark: { name: 'Good Font', lic: 'OFL' } },
    {
      name: 'old cache with source and long rows',
      com: { source: 'x', updated: 'u', at: NOW, fonts: [null, 7, [3, 'x'], good, ['Deep', [[[[1]]]], false]] },
      mark: { name: 'Good Font', lic: 'OFL' },
      repaired: { updated: 'u', at: 0, fonts: [['Good Font', 'GoodFont-Regular', 'OFL'], ['Deep', '1', '']] },
    },
    {
      name: 'long first row alone',
      com: { updated: 5, at: NOW, fonts: [good] },
      mark: { name: 'Good Font', lic: 'OFL' },
      repaired: { updated: '', at: 0, fonts: [['Good Font', 'GoodFont-Regular', 'OFL']] },
    },
  ];
  let deep = [];
  for (let i = 0; i < 20000; i++) deep = [deep];
  // A library this deep is refused at load; the repair still must not throw on such a row.
  cases.push({
    name: 'an element too deep to become text drops its row',
    com: { source: 's', updated: '', at: NOW, fonts: [['Bad', deep, ''], good] },
    mark: { name: 'Good Font', lic: 'OFL' },
    repairedRows: 1,
    afterLoad: true,
  });
  for (const c of cases) {
    const library = c.com === undefined || c.afterLoad ? {} : { com: c.com };
    const p = panel({ library });
    if (c.afterLoad) p.inner.lib.com = c.com;
    assert.deepEqual(markOf(p, { name: 'Good Font Bold' }), c.mark, c.name);
    if (c.repaired) assert.deepEqual(p.plain(p.inner.lib.com), c.repaired, c.name);
    if (c.repairedRows) assert.equal(p.inner.lib.com.fonts.length, c.repairedRows, c.name);
  }
});

test('the list is fetched when the cache is missing, a day old, or dated oddly, and stored only when sound', async () => {
  const listText = (list) => JSON.stringify(list);
  const fifty = rows(50, [['Good Font', 'GoodFont', 'OFL'], 'not a row', null, [5, 'x'], ['Two', 0, null, 'x']]);
  const cases = [
    { name: 'no cache', com: undefined, text: listText({ v: 1, updated: '2026-01-01', fonts: fifty }), asks: 1, stored: true },
    { name: '23 hours old', com: { updated: '', at: NOW - 23 * 3600000, fonts: [] }, asks: 0 },
    { name: '25 hours old', com: { updated: '', at: NOW - 25 * 3600000, fonts: [] }, text: listText({ v: 1, fonts: fifty }), asks: 1, stored: true },
    { name: 'at in the future', com: { updated: '', at: NOW + DAY, fonts: [] }, text: listText({ v: 1, fonts: fifty }), asks: 1, stored: true },
    { name: 'at not a number', com: { updated: '', at: '1', fonts: [] }, text: listText({ v: 1, fonts: fifty }), asks: 1, stored: true },
    { name: 'fonts not an array', com: { updated: '', at: NOW, fonts: {} }, text: listText({ v: 1, fonts: fifty }), asks: 1, stored: true },
    { name: '49 rows', text: listText({ v: 1, fonts: rows(49) }), asks: 1 },
    { name: 'v a text', text: listText({ v: '1', fonts: rows(60) }), asks: 1 },
    { name: 'not JSON', text: '<html>404</html>', asks: 1 },
    { name: 'no text', text: null, asks: 1 },
    { name: 'rejected', fail: true, asks: 1 },
  ];
  const deepText = '['.repeat(20000) + ']'.repeat(20000);
  cases.push({ name: 'a row too deep to become text', text: JSON.stringify({ v: 1, fonts: rows(50) }).replace('"Filler Face 7"', '"Filler Face 7",' + deepText), asks: 1 });
  for (const c of cases) {
    const old = { updated: 'old', at: 1, fonts: [['Old', '', '']] };
    const com = c.com === undefined ? (c.stored ? undefined : old) : c.com;
    const answer = (method) => {
      if (method !== 'service') return true;
      if (c.fail) throw new Error('offline');
      return { text: c.text };
    };
    const p = panel({ library: com === undefined ? {} : { com }, answer });
    if (com === old) p.inner.lib.com.at = 0;
    const before = p.plain(p.inner.lib);
    p.inner.fams.push({ name: 'Good Font' });
    await p.inner.loadCom();
    p.clock.tick(1000);
    await settle();
    const asked = p.calls.filter((call) => call.method === 'service');
    if (c.asks !== undefined) assert.equal(asked.length, c.asks, c.name);
    for (const call of asked) assert.deepEqual(call.payload, { action: 'comlist' }, c.name);
    if (c.stored) {
      assert.deepEqual(p.plain(p.inner.lib.com.fonts.slice(0, 2)), [['Good Font', 'GoodFont', 'OFL'], ['Two', '', '']], c.name);
      assert.equal(p.inner.lib.com.fonts.length, 47, c.name);
      assert.equal(p.inner.lib.com.at, NOW, c.name);
      assert.equal(p.inner.lib.com.updated, c.name === 'no cache' ? '2026-01-01' : '', c.name);
      assert.deepEqual(p.plain(p.inner.fams[0].com), { name: 'Good Font', lic: 'OFL' }, c.name);
      assert.equal(p.inner.renders, 1, c.name);
      assert.equal(p.calls.filter((call) => call.method === 'saveLibrary').length, 1, c.name);
    } else {
      assert.deepEqual(p.plain(p.inner.lib), before, c.name);
      assert.equal(p.inner.renders, 0, c.name);
    }
  }
});

test('the notice comes once: confirmed it is stored, hidden without an answer it stays due', async () => {
  const prelude = 'const document = { getElementById: () => null };';
  const p = loadPanel({ names: [...NAMES, 'setDialogAnswer', 'toggleFeat', 'S', 'hideDialog'], extra: EXTRA, prelude, now: NOW });
  p.inner.loadLibrary({ com: { updated: '2026-01-02 <b>x</b>', at: NOW, fonts: [] } });
  p.inner.setDialogAnswer('never');
  const first = p.inner.toggleFeat('com');
  await settle();
  assert.equal(p.inner.dialogs.length, 1);
  const shown = p.inner.dialogs[0];
  assert.equal(shown.title, '关于「可商用」标记');
  assert.equal(shown.ok, '知道了');
  assert.equal(shown.msg, p.inner.COM_NOTE + '<br><span class="dsub">列表更新于 2026-01-02 &lt;b&gt;x&lt;/b&gt;</span>');
  p.inner.hideDialog();
  await first;
  assert.equal(p.inner.S.feats.has('com'), false, 'hidden leaves the filter off');
  assert.equal(p.inner.lib.settings.comAck, undefined);

  p.inner.setDialogAnswer(true);
  await p.inner.toggleFeat('com');
  assert.equal(p.inner.dialogs.length, 2, 'asked again');
  assert.equal(p.inner.S.feats.has('com'), true);
  assert.equal(p.inner.lib.settings.comAck, 1);
  p.clock.tick(400);
  await settle();
  assert.equal(p.calls.filter((call) => call.method === 'saveLibrary').at(-1).payload.settings.comAck, 1);

  await p.inner.toggleFeat('com');
  await p.inner.toggleFeat('com');
  assert.equal(p.inner.dialogs.length, 2, 'no notice once acknowledged');
  assert.equal(p.inner.S.feats.has('com'), true);
});
