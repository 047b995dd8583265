// The InDesign script against a small fake InDesign, called through the host layer's hostCall as
// the panel's requests call it.
import assert from 'node:assert/strict';
import test from 'node:test';

import { FONT_LOOKUP_CASES, makeInDesign, NO_HINT } from '../support/scripts_fake_indesign.mjs';
import { hostWithScript } from '../support/scripts_host.mjs';

const FONTS = [
  { ps: 'ArialMT', family: 'Arial', style: 'Regular' },
  { ps: 'SourceHanSansSC-Bold', family: 'Source Han Sans SC', style: 'Bold' },
  { ps: 'FZLTHK--GBK1-0', family: '方正兰亭黑', style: '常规' },
  { ps: 'Broken', family: 'Broken', style: 'Regular', unreadable: true },
];

function setup() {
  const id = makeInDesign({ fonts: FONTS });
  return { id, ...hostWithScript('id', id) };
}

const undoNames = (doc) => doc.undoSteps.map((s) => s.name);

test('apply sets a font object on every text target of the selection as one undo step', async () => {
  const { id, call } = setup();
  const stories = [id.story(['ArialMT', 'ArialMT']), id.story(['ArialMT']), id.story(['ArialMT']), id.story(['ArialMT']), id.story(['ArialMT'])];
  const doc = id.openDocument({ stories });
  // A cursor covers its whole story; a group gives its two frames and not its picture.
  id.selection = [
    id.cursor(stories[0]),
    id.group([id.frame(stories[1]), id.picture(), id.frame(stories[2])]),
    id.text(stories[3], 'Word'),
    id.picture(),
    { ...id.frame(stories[4]), isValid: false },
    null,
  ];
  assert.deepEqual(await call('apply', ['SourceHanSansSC-Bold', false, NO_HINT]), { count: 4, unit: '处文字' });
  assert.deepEqual(stories.map(id.fontsOf), [
    'SourceHanSansSC-Bold,SourceHanSansSC-Bold', 'SourceHanSansSC-Bold', 'SourceHanSansSC-Bold', 'SourceHanSansSC-Bold', 'ArialMT',
  ]);
  assert.deepEqual(undoNames(doc), ['Quillon：应用字体']);
  assert.equal(id.doScripts.length, 1);

  // Each selectable kind gives one target.
  for (const kind of ['Text', 'Character', 'Line', 'Paragraph', 'TextColumn', 'TextStyleRange']) {
    const story = id.story(['ArialMT']);
    id.selection = [id.text(story, kind)];
    assert.equal((await call('apply', ['FZLTHK--GBK1-0', false, NO_HINT])).count, 1, kind);
    assert.equal(id.fontsOf(story), 'FZLTHK--GBK1-0', kind);
  }
  const story = id.story(['ArialMT']);
  id.selection = [id.storyItem(story)];
  await call('apply', ['FZLTHK--GBK1-0', false, NO_HINT]);
  assert.equal(id.fontsOf(story), 'FZLTHK--GBK1-0');
});

test('a font InDesign lists under another name is found by the hint in either language', async () => {
  const cases = FONT_LOOKUP_CASES;
  for (const c of cases) {
    const { id, call, failure } = setup();
    const story = id.story(['ArialMT']);
    id.openDocument({ stories: [story] });
    id.selection = [id.frame(story)];
    assert.equal(await call('has', [c.ps, c.hint]), c.found !== null, c.ps);
    if (c.found) {
      await call('apply', [c.ps, false, c.hint]);
      // Set as the font object, never as a name.
      assert.equal(id.fontsOf(story), c.found, c.ps);
    } else {
      assert.equal(await failure('apply', [c.ps, false, c.hint]), `InDesign 里还没有这个字体（${c.ps}）。`);
    }
  }
});

test('failures in the user\'s words', async () => {
  const cases = [
    { doc: false, selection: () => [], fn: 'apply', args: ['ArialMT', false, NO_HINT], error: '没有打开的文档。' },
    { doc: false, selection: () => [], fn: 'trialStart', args: [], error: '没有打开的文档。' },
    { doc: true, selection: (id) => [id.picture()], fn: 'apply', args: ['ArialMT', true, NO_HINT], error: '先选中文字框，或在文字里选中一段。' },
    { doc: true, selection: (id) => [id.group([id.picture()])], fn: 'trialStart', args: [], error: '先选中要试字的文字框。' },
    { doc: true, selection: (id) => [id.frame(id.story(['ArialMT']))], fn: 'apply', args: ['Nope', false, NO_HINT], error: 'InDesign 里还没有这个字体（Nope）。' },
  ];
  for (const c of cases) {
    const { id, failure } = setup();
    if (c.doc) id.openDocument();
    id.selection = c.selection(id);
    assert.equal(await failure(c.fn, c.args), c.error, `${c.fn} ${c.error}`);
  }
  const { call } = setup();
  assert.deepEqual(await call('docFonts'), []);
  assert.equal(await call('docKey'), '');
  assert.equal(await call('trialEnd', [false]), true);
});

test('targets that refuse the font are skipped; when all refuse, the last error is reported', async () => {
  const { id, call, failure } = setup();
  const good = id.story(['ArialMT']);
  const locked = id.story(['ArialMT']);
  locked.refuse = 'The text is locked.';
  const doc = id.openDocument({ stories: [good, locked] });
  id.selection = [id.frame(locked), id.frame(good)];
  assert.deepEqual(await call('apply', ['SourceHanSansSC-Bold', false, NO_HINT]), { count: 2, unit: '处文字' });
  assert.equal(id.fontsOf(good), 'SourceHanSansSC-Bold');
  id.selection = [id.frame(locked)];
  assert.equal(await failure('apply', ['SourceHanSansSC-Bold', false, NO_HINT]), '字体没有应用上：The text is locked.');
  assert.deepEqual(undoNames(doc), ['Quillon：应用字体']);
});

test('try-font mode: each preview undoes the last, and the end undoes the last unless kept', async (t) => {
  for (const keep of [false, true]) {
    for (const replaceOnUndo of [false, true]) {
      await t.test(`keep ${keep}, undo rebuilds the selection ${replaceOnUndo}`, async () => {
        const { id, call } = setup();
        const story = id.story(['ArialMT', 'FZLTHK--GBK1-0']);
        const doc = id.openDocument({ stories: [story] });
        doc.undoSteps.push({ name: '用户的输入', changes: [] });
        id.replaceOnUndo = replaceOnUndo;
        id.selection = [id.text(story, 'Text')];
        assert.equal(await call('trialStart'), 1);
        assert.equal(id.env.get('QUILLON_ID_TRIAL'), 'on');
        for (const font of ['SourceHanSansSC-Bold', 'FZLTHK--GBK1-0', 'SourceHanSansSC-Bold'])
          assert.deepEqual(await call('apply', [font, true, NO_HINT]), { count: 1, unit: '处文字' });
        assert.equal(id.env.get('QUILLON_ID_TRIAL'), 'applied');
        assert.deepEqual(undoNames(doc), ['用户的输入', 'Quillon：试字']);
        assert.equal(await call('trialEnd', [keep]), true);
        assert.equal(id.env.get('QUILLON_ID_TRIAL'), '');
        assert.deepEqual(undoNames(doc), keep ? ['用户的输入', 'Quillon：试字'] : ['用户的输入']);
        assert.equal(id.fontsOf(story), keep ? 'SourceHanSansSC-Bold,SourceHanSansSC-Bold' : 'ArialMT,FZLTHK--GBK1-0');
      });
    }
  }
});

test('a trial apply outside a started mode, or a failed preview, is never undone later', async () => {
  const { id, call, failure } = setup();
  const story = id.story(['ArialMT']);
  const doc = id.openDocument({ stories: [story] });
  id.selection = [id.frame(story)];
  await call('apply', ['SourceHanSansSC-Bold', true, NO_HINT]);
  await call('apply', ['FZLTHK--GBK1-0', true, NO_HINT]);
  assert.equal(id.env.has('QUILLON_ID_TRIAL'), false);
  assert.deepEqual(undoNames(doc), ['Quillon：试字', 'Quillon：试字']);
  assert.equal(await call('trialEnd', [false]), true);
  assert.equal(doc.undoSteps.length, 2);

  // The preview undone, the next refused: the mode no longer points at an undo step of its own.
  await call('trialStart');
  await call('apply', ['ArialMT', true, NO_HINT]);
  assert.equal(doc.undoSteps.length, 3);
  story.refuse = 'The text is locked.';
  assert.equal(await failure('apply', ['SourceHanSansSC-Bold', true, NO_HINT]), '字体没有应用上：The text is locked.');
  assert.equal(id.env.get('QUILLON_ID_TRIAL'), 'on');
  await call('trialEnd', [false]);
  assert.deepEqual(undoNames(doc), ['Quillon：试字', 'Quillon：试字']);

  // A failing undo is ignored.
  delete story.refuse;
  await call('trialStart');
  await call('apply', ['ArialMT', true, NO_HINT]);
  doc.failUndo = true;
  assert.equal(await call('trialEnd', [false]), true);
  assert.equal(id.env.get('QUILLON_ID_TRIAL'), '');
});

test('docFonts lists the fonts the text uses, each once, skipping texts and unreadable fonts', async () => {
  const { id, call } = setup();
  id.openDocument({
    name: '海报.indd',
    stories: [
      id.story(['FZLTHK--GBK1-0', 'ArialMT', 'FZLTHK--GBK1-0']),
      id.story(['Minion Pro\tRegular', 'Broken', 'SourceHanSansSC-Bold']),
      id.story([]),
      id.story(['ArialMT']),
    ],
  });
  assert.deepEqual(await call('docFonts'), ['FZLTHK--GBK1-0', 'ArialMT', 'SourceHanSansSC-Bold']);
  assert.equal(await call('docKey'), '海报.indd|false');
  id.selection = [id.frame(id.active.stories[3])];
  await call('apply', ['SourceHanSansSC-Bold', false, NO_HINT]);
  assert.equal(await call('docKey'), '海报.indd|true');
});

test('user text reaches InDesign as data', async () => {
  const { id, call, failure } = setup();
  const story = id.story(['ArialMT']);
  id.openDocument({ stories: [story] });
  id.selection = [id.frame(story)];
  const names = ['a"b\\c\nd\re\tf\u2028g\u2029h\u0001', '"]);$.setenv("PWNED","1");(["', "');$.setenv('PWNED','1');//"];
  for (const name of names) {
    assert.equal(await failure('apply', [name, false, { ...NO_HINT, family: name }]), `InDesign 里还没有这个字体（${name}）。`);
    assert.equal(await call('has', [name, { family: name, familyZh: '', style: '', styleZh: '' }]), false);
  }
  assert.equal(id.env.has('PWNED'), false);
});
