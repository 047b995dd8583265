// The Photoshop script against a small fake Photoshop, called through the host layer's hostCall
// as the panel's requests call it.
import assert from 'node:assert/strict';
import test from 'node:test';

import { NO_HINT } from '../support/scripts_fake_indesign.mjs';
import { makeDocument, makePhotoshop } from '../support/scripts_fake_photoshop.mjs';
import { hostWithScript } from '../support/scripts_host.mjs';

const FONTS = [
  { postScriptName: 'ArialMT', family: 'Arial', style: 'Regular' },
  { postScriptName: 'SourceHanSansSC-Bold', family: 'Source Han Sans SC', style: 'Bold' },
  { postScriptName: 'FZLTHK--GBK1-0 2', family: '方正兰亭黑', style: '常规' },
];

// Photoshop with `documents`, and a host layer whose jsx runs the ps program in it.
function setup({ documents = [], ...options } = {}) {
  const ps = makePhotoshop({ fonts: FONTS, documents, ...options });
  return { ps, ...hostWithScript('ps', ps) };
}

const historyNames = (doc) => doc.historyStates.map((s) => s.name);
const activeName = (doc) => doc.activeHistoryState.name;
const fontsOf = (doc) => {
  const out = {};
  const walk = (layers) => layers.forEach((l) => (l.layers ? walk(l.layers) : l.row.text && (out[l.id] = l.row.fonts.join())));
  walk(doc.layers);
  return out;
};

function twoTextsAndPixel(selected = [1, 3, 4]) {
  return makeDocument({
    id: 101,
    selected,
    history: ['打开', '文字'],
    layers: [
      { id: 1, text: true, fonts: ['ArialMT', 'ArialMT'] },
      { id: 2, text: true, fonts: ['ArialMT'] },
      { id: 9, group: [{ id: 3, text: true, fonts: ['ArialMT'] }, { id: 4 }] },
    ],
  });
}

test('apply sets the selected text layers as one history step and counts only text layers', async (t) => {
  for (const failSetAction of [false, true]) {
    await t.test(failSetAction ? 'layer by layer when the action fails' : 'with one action', async () => {
      const doc = twoTextsAndPixel();
      const { ps, call } = setup({ documents: [doc], failSetAction });
      assert.deepEqual(await call('apply', ['SourceHanSansSC-Bold', false, NO_HINT]), { count: 2, unit: '个文字图层' });
      assert.deepEqual(fontsOf(doc), { 1: 'SourceHanSansSC-Bold,SourceHanSansSC-Bold', 2: 'ArialMT', 3: 'SourceHanSansSC-Bold' });
      assert.deepEqual(historyNames(doc), ['打开', '文字', 'Quillon：应用字体']);
      assert.equal(ps.actions.length, 1);
      assert.equal(doc.domSets || 0, failSetAction ? 2 : 0);
    });
  }
});

test('a font Photoshop lists under another name is found by the hint in either language', async () => {
  const cases = [
    { ps: 'ArialMT', hint: NO_HINT, found: 'ArialMT' },
    { ps: 'SourceHanSansSC-Bold-Renamed', hint: { family: 'Source Han Sans SC', familyZh: '思源黑体', style: 'Bold', styleZh: '粗体' }, found: 'SourceHanSansSC-Bold' },
    { ps: 'FZLTHK--GBK1-0', hint: { family: 'FZLanTingHei', familyZh: '方正兰亭黑', style: 'Regular', styleZh: '常规' }, found: 'FZLTHK--GBK1-0 2' },
    { ps: 'FZLTHK--GBK1-0', hint: { family: 'FZLanTingHei', familyZh: '方正兰亭黑', style: 'Bold', styleZh: '粗体' }, found: null },
    { ps: 'Missing', hint: NO_HINT, found: null },
    { ps: 'Missing', hint: null, found: null },
  ];
  for (const c of cases) {
    const doc = twoTextsAndPixel([2]);
    const { call, failure } = setup({ documents: [doc] });
    assert.equal(await call('has', [c.ps, c.hint]), c.found !== null, c.ps);
    if (c.found) {
      await call('apply', [c.ps, false, c.hint]);
      assert.equal(fontsOf(doc)[2], c.found, c.ps);
    } else {
      assert.equal(await failure('apply', [c.ps, false, c.hint]), `Photoshop 里还没有这个字体（${c.ps}）。`);
    }
  }
});

test('failures in the user\'s words, with the document check first', async () => {
  const cases = [
    { documents: [], fn: 'apply', args: ['ArialMT', false, NO_HINT], error: '没有打开的文档。' },
    { documents: [], fn: 'trialStart', args: [], error: '没有打开的文档。' },
    { documents: [twoTextsAndPixel([4])], fn: 'apply', args: ['ArialMT', false, NO_HINT], error: '先在图层面板选中要改的文字图层。' },
    { documents: [twoTextsAndPixel([])], fn: 'apply', args: ['ArialMT', true, NO_HINT], error: '先在图层面板选中要改的文字图层。' },
    { documents: [twoTextsAndPixel([4, 77])], fn: 'trialStart', args: [], error: '先在图层面板选中要试字的文字图层。' },
    { documents: [twoTextsAndPixel([1])], fn: 'apply', args: ['Nope', false, NO_HINT], error: 'Photoshop 里还没有这个字体（Nope）。' },
  ];
  for (const c of cases) {
    const { failure } = setup({ documents: c.documents });
    assert.equal(await failure(c.fn, c.args), c.error, `${c.fn} ${c.error}`);
  }
  const { call } = setup();
  assert.deepEqual(await call('docFonts'), []);
  assert.equal(await call('docKey'), '');
  assert.equal(await call('trialEnd', [false]), true);
});

test('try-font mode: previews replace each other and the end returns to the start unless kept', async (t) => {
  for (const keep of [false, true]) {
    await t.test(`keep ${keep}`, async () => {
      const doc = twoTextsAndPixel([1, 2]);
      const { ps, call } = setup({ documents: [doc] });
      assert.equal(await call('trialStart'), 2);
      assert.equal(ps.env.get('QUILLON_PS_TRIAL'), '101|1');
      for (const font of ['SourceHanSansSC-Bold', 'FZLTHK--GBK1-0 2', 'SourceHanSansSC-Bold'])
        await call('apply', [font, true, NO_HINT]);
      assert.deepEqual(historyNames(doc), ['打开', '文字', 'Quillon：试字']);
      assert.equal(await call('docKey'), '101|3');
      assert.equal(await call('trialEnd', [keep]), true);
      assert.equal(ps.env.get('QUILLON_PS_TRIAL'), '');
      assert.equal(activeName(doc), keep ? 'Quillon：试字' : '文字');
    });
  }
});

test('the return to the start leaves other documents and vanished states alone', async () => {
  const first = twoTextsAndPixel([1]);
  const second = makeDocument({ id: 202, selected: [5], history: ['打开', 'a', 'b'], layers: [{ id: 5, text: true, fonts: ['ArialMT'] }] });
  const { ps, call } = setup({ documents: [first, second] });
  await call('trialStart');
  await call('apply', ['SourceHanSansSC-Bold', true, NO_HINT]);
  ps.active = second;
  assert.equal(await call('trialEnd', [false]), true);
  assert.deepEqual(historyNames(first), ['打开', '文字', 'Quillon：试字']);
  assert.equal(activeName(first), 'Quillon：试字');
  assert.equal(activeName(second), 'b');

  // A start whose history state is gone, and no start at all: a plain preview step.
  for (const saved of ['202|7', '202|x', undefined]) {
    if (saved === undefined) ps.env.delete('QUILLON_PS_TRIAL');
    else ps.env.set('QUILLON_PS_TRIAL', saved);
    const before = second.historyStates.length;
    await call('apply', ['ArialMT', true, NO_HINT]);
    assert.equal(second.historyStates.length, before + 1, String(saved));
    assert.equal(activeName(second), 'Quillon：试字');
  }
});

test('docFonts lists each font once in first-seen order, skips what it cannot read, stops at index 2999', async () => {
  const doc = makeDocument({
    id: 7,
    layers: [
      { id: 1, text: true, fonts: ['B', 'A', 'B'] },
      { id: 2 },
      { id: 3, group: [{ id: 4, text: true, fonts: [null, 'C', ''] }, { id: 5, text: true, fonts: ['Z'] }] },
      { id: 6, text: true, fonts: ['A', 'toString', 'D'] },
    ],
  });
  const { ps, call } = setup({ documents: [doc] });
  ps.unreadable.add(3);
  assert.deepEqual(await call('docFonts'), ['B', 'A', 'C', 'toString', 'D']);

  const many = makeDocument({ id: 8, layers: Array.from({ length: 5000 }, (_, i) => ({ id: i + 1, text: i === 4999 || i === 2999, fonts: [`F${i}`] })) });
  const big = setup({ documents: [many] });
  assert.deepEqual(await big.call('docFonts'), ['F2999']);
  assert.equal(Math.max(...big.ps.reads), 2999);
  assert.equal(big.ps.reads.length, 3000);
});

test('user text reaches Photoshop as data and comes back unchanged', async () => {
  const doc = twoTextsAndPixel([1]);
  const { ps, call, failure } = setup({ documents: [doc] });
  const names = ['a"b\\c\nd\re\tf\u2028g\u2029h\u0001', '"]);$.setenv("PWNED","1");(["', "');$.setenv('PWNED','1');//"];
  for (const name of names) {
    assert.equal(await failure('apply', [name, false, { ...NO_HINT, family: name }]), `Photoshop 里还没有这个字体（${name}）。`);
    assert.equal(await call('has', [name, { family: name, familyZh: '', style: '', styleZh: '' }]), false);
  }
  assert.equal(ps.env.has('PWNED'), false);
  // A font whose name needs escaping is set under that exact name.
  FONTS.push({ postScriptName: names[0], family: 'Odd', style: 'Regular' });
  try {
    await call('apply', [names[0], false, NO_HINT]);
    assert.equal(fontsOf(doc)[1], `${names[0]},${names[0]}`);
    const docFonts = await call('docFonts');
    assert.ok(docFonts.includes(names[0]));
  } finally {
    FONTS.pop();
  }
});
