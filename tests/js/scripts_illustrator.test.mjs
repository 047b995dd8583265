// The Illustrator script against a small fake Illustrator whose script globals last from call to
// call, called through the host layer's hostCall as the panel's requests call it.
import assert from 'node:assert/strict';
import test from 'node:test';

import { makeIllustrator } from '../support/scripts_fake_illustrator.mjs';
import { FONT_LOOKUP_CASES, NO_HINT } from '../support/scripts_fake_indesign.mjs';
import { hostWithScript } from '../support/scripts_host.mjs';

const UNIT = '个文字对象';
const FONTS = [
  { name: 'ArialMT', family: 'Arial', style: 'Regular' },
  { name: 'SourceHanSansSC-Bold', family: 'Source Han Sans SC', style: 'Bold' },
  { name: 'FZLTHK--GBK1-0', family: '方正兰亭黑', style: '常规' },
  { name: 'MinionPro', family: '', style: '' },
];
const BROKEN = { name: 'Broken', family: 'Broken', style: 'Regular', unreadable: true };

// `QLS.ai` may be changed to send the script under another stamp.
function setup({ fonts = FONTS } = {}) {
  const ai = makeIllustrator({ fonts });
  const { QLS, call, failure } = hostWithScript('ai', ai);
  // A member of QL called directly, as the plug-in does.
  const ql = (expr) => JSON.parse(ai.run(QLS.common + '\n' + QLS.ai + '\n' + expr));
  return { ai, QLS, call, failure, ql };
}

test('apply sets the font on text frames, groups and a text selection', async () => {
  const { ai, call } = setup();
  const s = [ai.story(['ArialMT', 'ArialMT']), ai.story(['ArialMT']), ai.story(['ArialMT']), ai.story(['ArialMT']), ai.story(['ArialMT'])];
  ai.openDocument({ frames: s.map((story) => ai.frame(story)) });
  // Locked or hidden frames inside a group, and anything but text, are left alone.
  ai.selection = [
    ai.frame(s[0]),
    ai.group([ai.frame(s[1]), ai.frame(s[2], { locked: true }), ai.path(), ai.group([ai.frame(s[3], { hidden: true })])]),
    ai.path(),
    ai.group([ai.frame(s[4])], { locked: true }),
  ];
  assert.deepEqual(await call('apply', ['SourceHanSansSC-Bold', false, NO_HINT]), { count: 2, unit: UNIT });
  assert.deepEqual(s.map(ai.fontsOf), ['SourceHanSansSC-Bold,SourceHanSansSC-Bold', 'SourceHanSansSC-Bold', 'ArialMT', 'ArialMT', 'ArialMT']);
  assert.equal(ai.redraws, 1);

  // Selected characters only; a bare cursor means the whole story.
  const story = ai.story(['ArialMT', 'ArialMT', 'ArialMT']);
  ai.selection = ai.range(story, 1, 2);
  assert.deepEqual(await call('apply', ['FZLTHK--GBK1-0', false, NO_HINT]), { count: 1, unit: UNIT });
  assert.equal(ai.fontsOf(story), 'ArialMT,FZLTHK--GBK1-0,ArialMT');
  ai.selection = ai.range(story, 2, 2);
  await call('apply', ['SourceHanSansSC-Bold', false, NO_HINT]);
  assert.equal(ai.fontsOf(story), 'SourceHanSansSC-Bold,SourceHanSansSC-Bold,SourceHanSansSC-Bold');
});

test('a font is found by name, by the hint in either language, or by a guarded walk past unreadable fonts', async () => {
  const cases = FONT_LOOKUP_CASES;
  for (const c of cases) {
    const { ai, call, failure } = setup();
    const story = ai.story(['ArialMT']);
    ai.openDocument({ frames: [ai.frame(story)] });
    ai.selection = [ai.frame(story)];
    assert.equal(await call('has', [c.ps, c.hint]), c.found !== null, c.ps);
    if (c.found) {
      await call('apply', [c.ps, false, c.hint]);
      assert.equal(ai.fontsOf(story), c.found, c.ps);
    } else {
      assert.equal(await failure('apply', [c.ps, false, c.hint]), `Illustrator 里找不到这个字体（${c.ps}）。`);
    }
  }

  // One unreadable font spoils getByName; the walk still finds the font and caches where.
  const { ai, call } = setup({ fonts: [FONTS[0], BROKEN, ...FONTS.slice(1)] });
  const story = ai.story(['ArialMT']);
  ai.openDocument({ frames: [ai.frame(story)] });
  ai.selection = [ai.frame(story)];
  await call('apply', ['FZLTHK--GBK1-0', false, null]);
  assert.equal(ai.fontsOf(story), 'FZLTHK--GBK1-0');
  ai.fontReads.length = 0;
  await call('apply', ['FZLTHK--GBK1-0', false, null]);
  assert.deepEqual(ai.fontReads, [3]);
});

test('failures in the user\'s words', async () => {
  const cases = [
    { doc: false, selection: () => null, fn: 'apply', args: ['ArialMT', false, NO_HINT], error: '没有打开的文档。' },
    { doc: false, selection: () => null, fn: 'trialStart', args: [], error: '没有打开的文档。' },
    { doc: true, selection: (ai) => [ai.path()], fn: 'apply', args: ['ArialMT', false, NO_HINT], error: '先选中文字对象，或在文字里选中一段。' },
    { doc: true, selection: () => [], fn: 'apply', args: ['ArialMT', true, NO_HINT], error: '先选中文字对象，或在文字里选中一段。' },
    { doc: true, selection: (ai) => [ai.group([ai.frame(ai.story(['ArialMT']), { locked: true })])], fn: 'trialStart', args: [], error: '先选中要试字的文字对象。' },
    { doc: true, selection: (ai) => [ai.frame(ai.story(['ArialMT']))], fn: 'apply', args: ['Nope', false, NO_HINT], error: 'Illustrator 里找不到这个字体（Nope）。' },
  ];
  for (const c of cases) {
    const { ai, failure } = setup();
    if (c.doc) ai.openDocument();
    ai.selection = c.selection(ai);
    assert.equal(await failure(c.fn, c.args), c.error, `${c.fn} ${c.error}`);
  }
  const { call } = setup();
  assert.deepEqual(await call('docFonts'), []);
  assert.equal(await call('docKey'), '');
  assert.equal(await call('trialEnd', [false]), true);
});

test('a try-font mode takes at most 5000 characters in all and records nothing when refused', async () => {
  for (const [sizes, ok] of [[[5000], true], [[2500, 2500], true], [[5001], false], [[4000, 1001], false]]) {
    const { ai, call, failure, ql } = setup();
    const stories = sizes.map((n) => ai.story(Array(n).fill('ArialMT')));
    ai.openDocument({ frames: stories.map((s) => ai.frame(s)) });
    ai.selection = stories.map((s) => ai.frame(s));
    if (ok) assert.equal(await call('trialStart'), sizes.length, String(sizes));
    else assert.equal(await failure('trialStart'), '选中的文字太多（超过 5000 字），试字只支持少量文字。', String(sizes));
    assert.deepEqual(ql('QL.trialActive()'), { ok: true, data: ok }, String(sizes));
  }
});

test('try-font mode: previews replace each other on the recorded targets and the end returns run by run', async (t) => {
  for (const undoBroken of [false, true]) {
    for (const keep of [false, true]) {
      await t.test(`keep ${keep}, undo ${undoBroken ? 'brings nothing back' : 'works'}`, async () => {
        const { ai, call } = setup();
        // A, A, B, B, A with one unreadable character that counts as the one before it.
        const story = ai.story(['ArialMT', 'ArialMT', 'FZLTHK--GBK1-0', 'FZLTHK--GBK1-0', 'ArialMT']);
        story.bad.add(3);
        const other = ai.story(['ArialMT']);
        ai.openDocument({ frames: [ai.frame(story), ai.frame(other)] });
        ai.undoBroken = undoBroken;
        ai.selection = [ai.frame(story)];
        assert.equal(await call('trialStart'), 1);
        ai.selection = [ai.frame(other)];
        for (const font of ['SourceHanSansSC-Bold', 'MinionPro', 'SourceHanSansSC-Bold'])
          assert.deepEqual(await call('apply', [font, true, NO_HINT]), { count: 1, unit: UNIT });
        assert.equal(ai.fontsOf(story), Array(5).fill('SourceHanSansSC-Bold').join());
        assert.equal(ai.fontsOf(other), 'ArialMT');
        // Each preview undid the one before: one step left over the text.
        if (!undoBroken) assert.equal(ai.undoStack.length, 1);
        const gets = ai.fontGets;
        assert.equal(await call('trialEnd', [keep]), true);
        // Three recorded runs, so the check after a working undo reads three characters.
        if (!keep && !undoBroken) assert.equal(ai.fontGets - gets, 3);
        assert.equal(ai.fontsOf(story), keep ? Array(5).fill('SourceHanSansSC-Bold').join() : 'ArialMT,ArialMT,FZLTHK--GBK1-0,FZLTHK--GBK1-0,ArialMT');
        // The mode is over: a trial apply now goes to the selection.
        assert.deepEqual(await call('apply', ['MinionPro', true, NO_HINT]), { count: 1, unit: UNIT });
        assert.equal(ai.fontsOf(other), 'MinionPro');
      });
    }
  }
});

test('a preview that fails part-way leaves the recorded fonts in place', async () => {
  const { ai, call, failure } = setup();
  const first = ai.story(['ArialMT']);
  const second = ai.story(['FZLTHK--GBK1-0']);
  ai.openDocument({ frames: [ai.frame(first), ai.frame(second)] });
  ai.selection = [ai.frame(first), ai.frame(second)];
  await call('trialStart');
  await call('apply', ['MinionPro', true, NO_HINT]);
  second.refuse = 'Text is locked';
  assert.equal(await failure('apply', ['SourceHanSansSC-Bold', true, NO_HINT]), 'Text is locked');
  assert.equal(ai.fontsOf(first), 'ArialMT');
  const steps = ai.undoStack.length;
  await call('trialEnd', [false]);
  assert.equal(ai.undoStack.length, steps, 'nothing of the user\'s is undone');
  assert.deepEqual([ai.fontsOf(first), ai.fontsOf(second)], ['ArialMT', 'FZLTHK--GBK1-0']);
});

test('the host object lasts while the stamp stays the same', async () => {
  const { ai, QLS, call, ql } = setup();
  const story = ai.story(['ArialMT']);
  ai.openDocument({ frames: [ai.frame(story)] });
  ai.selection = [ai.frame(story)];
  await call('trialStart');
  assert.deepEqual(ql('QL.trialActive()'), { ok: true, data: true });
  const stamp = QLS.ai.match(/var QL_STAMP = '([^']+)'/)[1];
  QLS.ai = QLS.ai.replace(`var QL_STAMP = '${stamp}'`, `var QL_STAMP = '${stamp}-next'`);
  assert.deepEqual(ql('QL.trialActive()'), { ok: true, data: false });
  assert.deepEqual(ql('QLJ.json([QL.__cv, QL.brightness()])'), [`${stamp}-next`, '{"ok":true,"data":0.5}']);
});

test('fonts lists every readable font for the plug-in and fills the index cache', async () => {
  const { ai, ql } = setup({ fonts: [FONTS[0], BROKEN, ...FONTS.slice(1)] });
  const lines = ql('QL.fonts()').data.split('\n');
  assert.deepEqual(lines, [
    'ArialMT\tArial\tRegular',
    'SourceHanSansSC-Bold\tSource Han Sans SC\tBold',
    'FZLTHK--GBK1-0\t方正兰亭黑\t常规',
    'MinionPro\tMinionPro\tRegular',
  ]);
  const story = ai.story(['ArialMT']);
  ai.openDocument({ frames: [ai.frame(story)] });
  ai.selection = [ai.frame(story)];
  ai.fontReads.length = 0;
  assert.equal(ql('QL.apply("MinionPro", false)').ok, true);
  assert.deepEqual(ai.fontReads, [4]);
});

test('docFonts reads the first 3000 frames and 400 ranges of each, skipping the rest of a failing frame', async () => {
  const { ai, call } = setup();
  const frames = [
    ai.frame(ai.story(['FZLTHK--GBK1-0', 'ArialMT', 'FZLTHK--GBK1-0'])),
    ai.frame(ai.story(['SourceHanSansSC-Bold', 'MinionPro']), { badRange: 0 }),
    ai.frame(ai.story(Array.from({ length: 401 }, (_, i) => (i === 400 ? 'MinionPro' : i % 2 ? 'ArialMT' : 'FZLTHK--GBK1-0')))),
  ];
  while (frames.length < 3000) frames.push(ai.frame(ai.story(['ArialMT'])));
  frames.push(ai.frame(ai.story(['SourceHanSansSC-Bold'])));
  ai.openDocument({ name: '海报.ai', frames });
  assert.deepEqual(await call('docFonts'), ['FZLTHK--GBK1-0', 'ArialMT']);
  assert.equal(await call('docKey'), '海报.ai|3001');
});

test('user text reaches Illustrator as data', async () => {
  const { ai, call, failure } = setup({ fonts: FONTS.slice(0, 3) });
  const story = ai.story(['ArialMT']);
  ai.openDocument({ frames: [ai.frame(story)] });
  ai.selection = [ai.frame(story)];
  const names = ['a"b\\c\nd\re\tf\u2028g\u2029h\u0001', '"]);app.PWNED=1;(["', "');app.PWNED=1;//", '"}) + (app.PWNED=1) + ({"'];
  for (const name of names) {
    assert.equal(await failure('apply', [name, false, { ...NO_HINT, family: name }]), `Illustrator 里找不到这个字体（${name}）。`);
    assert.equal(await call('has', [name, { family: name, familyZh: '', style: '', styleZh: '' }]), false);
  }
  assert.equal(ai.redraws, 0);
});
