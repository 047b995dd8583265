// Applying families and try-font mode without a browser: the one ordered lane of applies and
// try-font requests (held answers on a fake clock), the success texts, the use counts, the keys,
// the document fonts and the coverage set. Drawing is stubbed: these tests watch requests, state
// and toasts.
import assert from 'node:assert/strict';
import test from 'node:test';

import { loadPanel } from '../support/panel_vm.mjs';
import { FakeEl } from '../support/fake_element.mjs';

const NAMES = ['S', 'lib', 'loadLibrary', 'setFams', 'apply', 'step', 'setTrial', 'select', 'onKey', 'loadDocFonts', 'updateCover',
  'onCoverChange', 'onTrialButton', 'onTrialDone', 'onPreviewInput', 'pending', 'applying', 'cur', 'byId', 'render', 'toggleFeat'];

// Drawing stands still: the list is the filtered list, nothing is painted.
const EXTRA = `
let renders = 0;
function render() { renders++; cur = filtered(); }
function renderList() { renders++; cur = filtered(); }
function revealIndex() {}
`;

const IDS = ['list', 'count', 'toast', 'trialbar', 'trialBtn', 'trialDone', 'dialog', 'dlgTitle', 'dlgMsg', 'dlgNo', 'dlgOk', 'sheetTags', 'sheetTxt'];
const INPUTS = ['q', 'pt', 'cover', 'fs', 'dlgInput'];
const SHEETS = ['sheetTags', 'sheetTxt', 'dialog'];

function fam(id) {
  return { id, name: id, en: id, zh: '', css: id, langs: ['en'], t: 0, n: 1, st: '',
    faces: [{ ps: id + '-Bold', style: 'Bold', weight: 700, italic: false }, { ps: id + '-Regular', style: 'Regular', weight: 400, italic: false }] };
}

// A panel whose host answers are held until the test lets them go: `answers` is the list of
// requests not yet answered, each with ok(value) and fail(message).
function panel({ count = 5, auto = {} } = {}) {
  const answers = [];
  const p = loadPanel({
    names: NAMES,
    extra: EXTRA,
    answer: (method, payload) => {
      if (method === 'saveLibrary') return true;
      if (auto[method]) return auto[method](payload);
      return new Promise((resolve, reject) => {
        answers.push({ method, payload, ok: resolve, fail: (message) => reject(new Error(message)) });
      });
    },
  });
  const els = {};
  for (const id of IDS) els[id] = new FakeEl(id);
  for (const id of INPUTS) els[id] = new FakeEl(id, 'INPUT');
  const doc = {
    activeElement: null,
    body: new FakeEl('body'),
    getElementById: (id) => els[id] || null,
    querySelectorAll: (sel) => (sel === '.sheet' ? SHEETS.map((id) => els[id]) : []),
  };
  p.context.document = doc;
  p.inner.loadLibrary(null);
  p.inner.setFams(Array.from({ length: count }, (_, i) => fam('f' + i)));
  p.inner.render();
  p.els = els;
  p.doc = doc;
  p.answers = answers;
  // Requests other than saves, as [method, payload].
  p.sent = () => p.calls.filter((c) => c.method !== 'saveLibrary').map((c) => [c.method, c.payload]);
  p.used = (id) => p.inner.lib.fonts[id]?.used ?? 0;
  p.key = (key, fields = {}) => {
    const event = { key, keyCode: 0, isComposing: false, ctrlKey: false, metaKey: false, prevented: false, preventDefault() { this.prevented = true; }, ...fields };
    p.inner.onKey(event);
    return event;
  };
  p.toastText = () => (els.toast.classes.has('show') ? els.toast.textContent : null);
  return p;
}

const settle = () => new Promise((resolve) => setImmediate(resolve));

// Answers the oldest held request.
async function answer(p, how = 'ok', value = { count: 1, unit: '个文字图层' }) {
  await settle();
  const held = p.answers.shift();
  assert.ok(held, 'a request is held');
  if (how === 'ok') held.ok(value);
  else held.fail(how);
  await settle();
  return held;
}

async function withList(options) {
  const p = panel(options);
  await settle();
  p.calls.length = 0;
  return p;
}

test('A, B, C while A is in flight: A and C go out, B never, whether A succeeds or fails', async () => {
  for (const how of ['ok', '不行了。']) {
    const p = await withList();
    const [a, b, c] = ['f0', 'f1', 'f2'].map((id) => p.inner.byId.get(id));
    p.inner.apply(a, null, false);
    p.inner.apply(b, null, false);
    p.inner.apply(c, null, true);
    await settle();
    assert.deepEqual(p.sent(), [['apply', { ps: 'f0-Regular', trial: false }]]);
    assert.equal(p.inner.applying, 'f0-Regular');
    await answer(p, how);
    assert.deepEqual(p.sent().map(([, a]) => a.ps), ['f0-Regular', 'f2-Regular'], how);
    assert.equal(p.toastText(), how === 'ok' ? '已应用「f0」，可撤销' : how);
    await answer(p);
    assert.deepEqual([p.inner.applying, p.inner.pending], [null, null]);
    assert.deepEqual(['f0', 'f1', 'f2'].map(p.used), [how === 'ok' ? 1 : 0, 0, 1], 'C was quiet but counts');
    assert.equal(p.toastText(), how === 'ok' ? '已应用「f0」，可撤销' : how, 'the quiet C shows nothing');
  }
});

test('the success text: alias, face, count and unit', async () => {
  const cases = [
    [{}, null, { count: 1, unit: '个文字图层' }, '已应用「f0」，可撤销'],
    [{ alias: '<b>黑</b>' }, 0, { count: 3, unit: '个文字图层' }, '已应用「<b>黑</b> Bold」到 3 个文字图层，可撤销'],
    [{}, 1, { count: 3 }, '已应用「f0 Regular」到 3 个图层，可撤销'],
    [{}, null, { count: 2, unit: '' }, '已应用「f0」到 2 个图层，可撤销'],
    [{}, null, null, '已应用「f0」，可撤销'],
  ];
  for (const [rec, faceAt, reply, text] of cases) {
    const p = await withList();
    p.inner.lib.fonts.f0 = { ...rec };
    const f0 = p.inner.byId.get('f0');
    p.inner.apply(f0, faceAt === null ? null : f0.faces[faceAt], false);
    await answer(p, 'ok', reply);
    assert.equal(p.toastText(), text);
    assert.equal(p.used('f0'), 1);
    assert.equal(p.inner.lib.fonts.f0.last, p.clock.now());
  }
});

test('held ↓ against a slow design application sends at most one apply per answer time, the last the final row', async () => {
  for (const [T, D] of [[100, 990], [250, 1000], [40, 600]]) {
    // Every apply takes T ms to answer; ↓ repeats every 30 ms for D ms.
    const p = panel({ count: 200, auto: {
      trial: () => true,
      apply: () => new Promise((resolve) => p.clock.setTimeout(() => resolve({ count: 1 }), T)),
    } });
    p.inner.setTrial(true);
    await settle();
    p.clock.tick(T);
    await settle();
    p.calls.length = 0;
    for (let t = 0; t < D; t += 30) {
      p.key('ArrowDown');
      await settle();
      p.clock.tick(30);
      await settle();
    }
    for (let k = 0; k < 3; k++) {
      p.clock.tick(T);
      await settle();
    }
    const applies = p.sent().filter(([m]) => m === 'apply');
    assert.ok(applies.length <= Math.ceil(D / T) + 1, `${applies.length} applies at T=${T}`);
    assert.equal(p.inner.S.sel, 'f' + Math.ceil(D / 30));
    assert.equal(applies.at(-1)[1].ps, p.inner.S.sel + '-Regular');
    assert.ok(applies.every(([, a]) => a.trial));
  }
});

// Starts the mode with the first answer given; the first preview is left held.
async function trialOn(p) {
  p.inner.onTrialButton();
  await answer(p, 'ok', true);
  assert.equal(p.inner.S.trial, true);
}

test('try-font mode: one lane for previews and the end, restore drops the waiting preview, keep sends it as a preview', async () => {
  // Esc with a preview in flight and one waiting: the end waits for the preview; the waiting one never goes.
  let p = await withList();
  await trialOn(p);
  assert.deepEqual(p.sent(), [['trial', { on: true }], ['apply', { ps: 'f0-Regular', trial: true }]]);
  assert.deepEqual([p.els.trialbar.classes.has('show'), p.els.trialBtn.classes.has('on'), p.els.list.focused], [true, true, 1]);
  p.key('ArrowDown');
  p.key('ArrowDown');
  assert.equal(p.key('Escape').prevented, true);
  assert.deepEqual([p.inner.S.trial, p.els.trialbar.classes.has('show'), p.inner.pending], [false, false, null], 'the bar hides at once');
  await settle();
  assert.equal(p.sent().length, 2, 'nothing passes the preview in flight');
  await answer(p);
  // An apply asked for while the end is out waits for it.
  p.key('Enter');
  await settle();
  assert.deepEqual(p.sent().slice(2), [['trial', { end: true, keep: false }]]);
  await answer(p, 'ok', true);
  assert.equal(p.toastText(), '已还原');
  assert.deepEqual(p.sent().slice(3), [['apply', { ps: 'f2-Regular', trial: false }]]);
  await answer(p);
  assert.deepEqual([p.used('f0'), p.used('f1'), p.used('f2')], [0, 0, 1]);

  // Enter keeps: the waiting preview goes out as a preview before the end; the kept family counts once.
  p = await withList();
  await trialOn(p);
  p.key('ArrowDown');
  p.key('ArrowDown');
  p.key('Enter');
  await answer(p);
  await answer(p);
  await answer(p, 'ok', true);
  assert.deepEqual(p.sent().slice(2), [['apply', { ps: 'f2-Regular', trial: true }], ['trial', { end: true, keep: true }]]);
  assert.deepEqual([p.toastText(), p.used('f0'), p.used('f1'), p.used('f2')], ['已确定「f2」', 0, 0, 1]);

  // A failing preview: 3000 ms toast, the mode left keeping without a count, nothing waiting goes out.
  p = await withList();
  await trialOn(p);
  p.key('ArrowDown');
  await answer(p, '没有找到正在运行的 Photoshop、Illustrator 或 InDesign。');
  assert.deepEqual([p.inner.S.trial, p.inner.pending], [false, null]);
  await answer(p, 'ok', true);
  assert.deepEqual(p.sent().slice(2), [['trial', { end: true, keep: true }]]);
  assert.deepEqual([p.toastText(), p.used('f0'), p.used('f1')], ['没有找到正在运行的 Photoshop、Illustrator 或 InDesign。', 0, 0]);
  p.clock.tick(2999);
  assert.ok(p.toastText());
  p.clock.tick(1);
  assert.equal(p.toastText(), null);

  // trialEnded: the bar hides, no request, nothing counted, the waiting preview dropped.
  p = await withList();
  await trialOn(p);
  p.key('ArrowDown');
  p.emit('trialEnded', {});
  assert.deepEqual([p.inner.S.trial, p.els.trialbar.classes.has('show'), p.inner.pending], [false, false, null]);
  await answer(p);
  await settle();
  assert.equal(p.sent().length, 2);
  assert.equal(p.used('f0'), 0);
  p.emit('trialEnded', {});
  assert.equal(p.sent().length, 2, 'trialEnded while off changes nothing');
});

test('starting is a state: 试字, 完成 and Enter wait; a start waits for a normal apply; a failed start leaves the mode off', async () => {
  let p = await withList();
  p.inner.select('f1', false);
  p.key('Enter');
  p.inner.onTrialButton();
  p.inner.onTrialButton();
  p.inner.onTrialDone();
  p.key('Enter');
  await settle();
  assert.deepEqual(p.sent(), [['apply', { ps: 'f1-Regular', trial: false }]], 'the start waits for the normal apply');
  await answer(p);
  assert.deepEqual(p.sent().slice(1), [['trial', { on: true }]], 'one start');
  await answer(p, 'ok', true);
  assert.deepEqual(p.sent().slice(2), [['apply', { ps: 'f1-Regular', trial: true }]]);
  assert.equal(p.used('f1'), 1, 'the normal apply counted, the preview not');

  p = await withList();
  p.inner.onTrialButton();
  await answer(p, '没有找到正在运行的 Photoshop、Illustrator 或 InDesign。');
  assert.deepEqual([p.inner.S.trial, p.els.trialbar.classes.has('show'), p.toastText()], [false, false, '没有找到正在运行的 Photoshop、Illustrator 或 InDesign。']);
  p.clock.tick(2999);
  assert.ok(p.toastText());
  p.inner.onTrialButton();
  await settle();
  assert.equal(p.sent().filter(([m]) => m === 'trial').length, 2, 'a new start after the failure');
});

test('keys: typing, sheets, the input method, Ctrl+F and Enter without a selection', async () => {
  const cases = [
    // [name, mode on, focus, sheet, key, fields, expect { sel, prevented, applies }]
    ['↓ in the list', false, null, null, 'ArrowDown', {}, { sel: 'f1', prevented: true }],
    ['↓ while typing', false, 'pt', null, 'ArrowDown', {}, { sel: 'f0', prevented: false }],
    ['↓ while typing, mode on', true, 'pt', null, 'ArrowDown', {}, { sel: 'f1', prevented: true, applies: 1 }],
    ['↓ with a sheet shown', false, null, 'sheetTags', 'ArrowDown', {}, { sel: 'f0', prevented: false }],
    ['↓ picking a candidate', true, null, null, 'ArrowDown', { isComposing: true }, { sel: 'f0', prevented: false, applies: 0 }],
    ['Escape committing pinyin', true, 'pt', null, 'Escape', { keyCode: 229 }, { sel: 'f0', prevented: false, trial: true }],
    ['Enter with a sheet shown', false, null, 'dialog', 'Enter', {}, { sel: 'f0', prevented: false, applies: 0 }],
    ['Enter in the check box', false, 'cover', null, 'Enter', {}, { sel: 'f0', prevented: false, applies: 0 }],
    ['Enter', false, null, null, 'Enter', {}, { sel: 'f0', prevented: true, applies: 1 }],
    ['Escape, mode on, sheet shown', true, null, 'sheetTxt', 'Escape', {}, { sel: 'f0', prevented: true, trial: false, sheet: true }],
    ['Escape, mode off', false, null, 'sheetTxt', 'Escape', {}, { sel: 'f0', prevented: false, sheet: false }],
  ];
  for (const [name, on, focus, sheet, key, fields, want] of cases) {
    const p = await withList();
    if (on) {
      await trialOn(p);
      await answer(p);
    } else {
      p.inner.select('f0', false);
    }
    p.inner.S.selFace = 'f0-Bold';
    if (focus) p.doc.activeElement = p.els[focus];
    if (sheet) p.els[sheet].classes.add('show');
    const before = p.sent().filter(([m]) => m === 'apply').length;
    const event = p.key(key, fields);
    await settle();
    assert.equal(p.inner.S.sel, want.sel, name);
    assert.equal(event.prevented, want.prevented, name);
    const applies = p.sent().filter(([m]) => m === 'apply');
    if (want.applies !== undefined) assert.equal(applies.length - before, want.applies, name);
    if (want.applies === 1 && !on) assert.equal(applies.at(-1)[1].ps, 'f0-Regular', `${name}: the representative face, not the chosen style`);
    if (want.trial !== undefined) assert.equal(p.inner.S.trial, want.trial, name);
    if (want.sheet !== undefined) assert.equal(p.els[sheet].classes.has('show'), want.sheet, name);
  }

  const p = await withList();
  for (const fields of [{ ctrlKey: true, key: 'f' }, { metaKey: true, key: 'F' }]) {
    const event = p.key(fields.key, fields);
    assert.equal(event.prevented, true);
  }
  assert.deepEqual([p.els.q.focused, p.els.q.selected], [2, 2]);
  // No selection, or one a rescan took away: Enter does nothing.
  p.key('Enter');
  p.inner.select('gone', false);
  p.key('Enter');
  await settle();
  assert.deepEqual(p.sent(), []);
});

test('coverage: blanks-only changes ask nothing, untick and tick asks again, a stale reply is dropped', async () => {
  const p = await withList();
  const { S } = p.inner;
  const type = async (text) => {
    p.els.pt.value = text;
    p.inner.onPreviewInput();
    p.clock.tick(120);
    await settle();
  };
  const tick = async (on) => {
    p.els.cover.checked = on;
    p.inner.onCoverChange({ target: p.els.cover });
    await settle();
  };
  await tick(true);
  assert.equal(p.toastText(), '在左边输入要检查的文字');
  assert.deepEqual([S.coverSet, p.sent()], [null, []]);
  await type('永');
  assert.deepEqual([p.els.count.textContent, p.els.count.classes.has('scanning')], ['正在检查哪些字体不缺字…', true]);
  await answer(p, 'ok', ['f1', 'f3', 7]);
  assert.deepEqual([[...S.coverSet], S.coverText, p.els.count.classes.has('scanning')], [['f1', 'f3'], '永', false]);
  assert.deepEqual(p.inner.cur.map((f) => f.id), ['f1', 'f3']);
  await type('  永 ');
  assert.equal(p.sent().length, 1, 'blanks only: no request');
  await tick(false);
  assert.equal(S.coverSet, null);
  await tick(true);
  assert.deepEqual(p.sent().map(([, a]) => a.text), ['永', '永'], 'ticking again asks once');
  await answer(p, 'ok', ['f1']);

  // A reply overtaken by a newer text is dropped, whichever comes first.
  await type('甲');
  await type('乙');
  const [first, second] = [p.answers.shift(), p.answers.shift()];
  second.ok(['f2']);
  await settle();
  first.ok(['f4']);
  await settle();
  assert.deepEqual([[...S.coverSet], S.coverText], [['f2'], '乙']);
  // A failure: toast, no filtering, the text of the set kept.
  await type('丙');
  await answer(p, '检查失败。');
  assert.deepEqual([S.coverSet, S.coverText, p.toastText()], [null, '乙', '检查失败。']);
});

test('a rescan while 不缺字 is ticked draws the new list only with its own coverage set', async () => {
  const p = await withList();
  const { S } = p.inner;
  p.els.pt.value = '永';
  p.inner.onPreviewInput();
  p.clock.tick(120);
  p.els.cover.checked = true;
  p.inner.onCoverChange({ target: p.els.cover });
  await answer(p, 'ok', ['f1']);
  assert.deepEqual(p.inner.cur.map((f) => f.id), ['f1']);

  // A request for the old list still on its way when the new list comes is dropped.
  p.inner.S.coverText = '';
  p.inner.S.coverSet = null;
  p.inner.updateCover();
  await settle();
  const stale = p.answers.shift();
  p.emit('fams', { fams: ['f0', 'f1', 'f5', 'f6'].map(fam), added: 2 });
  await settle();
  assert.deepEqual(p.sent().map(([m, a]) => [m, a.text]), [['cover', '永'], ['cover', '永'], ['cover', '永']], 'the new list is asked for');
  stale.ok(['f0']);
  await settle();
  assert.equal(S.coverSet, null, 'the old list\'s answer is not taken');
  assert.equal(p.toastText(), null, 'nothing is drawn or told before the set is there');
  await answer(p, 'ok', ['f1', 'f6']);
  await settle();
  assert.deepEqual(p.inner.cur.map((f) => f.id), ['f1', 'f6']);
  assert.equal(p.toastText(), '扫描完成：新增 2 个字体家族，已标「新」');
});

test('the 可商用 notice answers 知道了 while shown: Escape in try-font mode leaves it up, Escape outside hides it unconfirmed', async () => {
  const cases = [
    { name: 'try-font mode', trial: true, shownAfterEscape: true, confirmed: true },
    { name: 'no try-font mode', trial: false, shownAfterEscape: false, confirmed: false },
  ];
  for (const c of cases) {
    const p = await withList();
    const { S } = p.inner;
    // Key listeners on the document in the capture phase hear a key before the panel's handler.
    const early = [];
    p.doc.addEventListener = (type, fn, capture) => capture && early.push(fn);
    p.doc.removeEventListener = (type, fn) => early.splice(early.indexOf(fn) >>> 0, 1);
    S.trial = c.trial;
    const turning = p.inner.toggleFeat('com');
    await settle();
    assert.equal(p.els.dialog.classes.has('show'), true, c.name);
    for (const fn of early.slice()) fn({ key: 'Escape', preventDefault() {}, stopPropagation() {} });
    p.key('Escape');
    assert.equal(p.els.dialog.classes.has('show'), c.shownAfterEscape, c.name);
    if (c.shownAfterEscape) p.els.dlgOk.fire('click');
    await turning;
    assert.deepEqual([S.feats.has('com'), p.inner.lib.settings.comAck === 1], [c.confirmed, c.confirmed], c.name);
    // Unconfirmed, the notice is due again.
    if (!c.confirmed) {
      p.inner.toggleFeat('com');
      await settle();
      assert.equal(p.els.dialog.classes.has('show'), true, `${c.name}: asked again`);
    }
  }
});

test('document fonts: the latest request wins; docChanged reloads or forgets', async () => {
  const p = await withList();
  const { S } = p.inner;
  S.view = 'doc';
  p.inner.loadDocFonts();
  p.emit('docChanged', {});
  await settle();
  const [old, now] = [p.answers.shift(), p.answers.shift()];
  now.ok(['f2-Bold']);
  await settle();
  old.ok(['f1-Regular']);
  await settle();
  assert.deepEqual([...S.docFonts], ['f2-Bold']);
  assert.deepEqual(p.inner.cur.map((f) => f.id), ['f2']);

  // Another view: the set is forgotten and a reply on its way is dropped.
  p.inner.loadDocFonts();
  S.view = 'all';
  p.emit('docChanged', {});
  await answer(p, 'ok', ['f3-Bold']);
  assert.equal(S.docFonts, null);

  // Failure and a null reply: an empty set.
  S.view = 'doc';
  p.inner.loadDocFonts();
  await answer(p, '读不到文档。');
  assert.deepEqual([[...S.docFonts], p.toastText()], [[], '读不到文档。']);
  p.inner.loadDocFonts();
  await answer(p, 'ok', null);
  assert.deepEqual([...S.docFonts], []);
});
