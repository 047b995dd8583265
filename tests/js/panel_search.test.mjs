// The panel's search, pinyin initials, filter pipeline and sort orders.
import assert from 'node:assert/strict';
import test from 'node:test';

import { gb2312Hanzi, unexplainedInitials } from '../support/gb2312_pinyin.mjs';
import { loadPanel } from '../support/panel_vm.mjs';

const NAMES = ['S', 'lib', 'loadLibrary', 'initials', 'pyCache', 'knownZh', 'matchQ', 'filtered', 'actCount', 'PY_L', 'PY_B'];
// Stands in for the boot's family list.
const FAMS_EXTRA = 'function useFams(list) { fams = list; }';

function fam(id, fields = {}) {
  return { id, name: fields.zh || fields.en || id, en: '', zh: '', langs: ['zh'], t: 0, n: 1, st: '', faces: [{ ps: id + '-Regular' }], ...fields };
}

function panel({ fams = [], library = null, prelude = '', extra = '', names = [] } = {}) {
  const p = loadPanel({ names: [...NAMES, 'useFams', ...names], prelude, extra: FAMS_EXTRA + '\n' + extra });
  p.inner.loadLibrary(library);
  p.inner.useFams(fams);
  return p;
}

const ids = (list) => Array.from(list, (f) => f.id);

test('pinyin initials: Chinese by the boundary table, ASCII letters and digits kept, the rest dropped', () => {
  const p = panel();
  const { initials } = p.inner;
  // Every boundary character is the first of its own letter's block.
  assert.equal([...p.inner.PY_B].map(initials).join(''), p.inner.PY_L.toLowerCase());
  const cases = [
    ['华文楷体', 'hwkt'],
    ['Noto Sans SC', 'notosanssc'],
    ['鸿蒙 华为', 'hmhw'],
    ['方正3号', 'fz3h'],
    // full-width letters, punctuation, kana and CJK Extension B add nothing
    ['ＡＢ，かな・𠀀字', 'z'],
    ['', ''],
  ];
  for (const [text, want] of cases) assert.equal(initials(text), want, text);
  assert.equal(p.inner.pyCache.get('华文楷体'), 'hwkt');
});

test('pinyin initials of all GB2312 characters agree with a pinyin table, but for characters of several readings', () => {
  const p = panel();
  const chars = gb2312Hanzi();
  assert.equal(chars.length, 6763);
  const got = chars.map((ch) => p.inner.initials(ch));
  assert.deepEqual(unexplainedInitials(got), []);
  // The L block is whole: these are found by "l".
  assert.equal(p.inner.initials('零灵领令玲凌刘六龙罗路吕'), 'llllllllllll');
});

test('without a Chinese collation initials are empty and letter queries match by substring only', () => {
  // The platform falls back to another locale silently; that must not give wrong letters.
  const prelude = `const Intl = { Collator: class {
    resolvedOptions() { return { locale: 'en-US' }; }
    compare(a, b) { return a < b ? -1 : a > b ? 1 : 0; }
  } };`;
  const p = panel({ prelude, fams: [fam('stk', { zh: '华文楷体', en: 'STKaiti' })] });
  assert.equal(p.inner.initials('华文楷体'), '');
  assert.equal(p.inner.matchQ(p.inner.filtered()[0], 'hwkt'), false);
  assert.equal(p.inner.matchQ(p.inner.filtered()[0], 'kaiti'), true);
});

test('Chinese search words come from the English name, anchored at its start', () => {
  const p = panel();
  const cases = [
    ['HarmonyOS Sans SC', '鸿蒙 华为'],
    ['MiSans VF', '小米'],
    ['PingFang SC', '苹方'],
    ['Source Han Sans CN', '思源黑体'],
    ['Noto Sans CJK SC', '思源黑体'],
    ['Noto Sans TC', '思源黑体'],
    ['Noto Sans Mono', ''],
    ['Noto Serif SC', '思源宋体'],
    ['source han serif', '思源宋体'],
    ['Microsoft YaHei UI', '微软雅黑'],
    ['OPPOSans', 'oppo'],
    ['vivo Sans', 'vivo'],
    ['LXGW WenKai', '霞鹜'],
    ['My HarmonyOS', ''],
    ['', ''],
  ];
  for (const [en, want] of cases) assert.equal(p.inner.knownZh(fam('x', { en })), want, en);
  // A record without an English name has no search words.
  assert.equal(p.inner.knownZh({ id: 'bare', name: 'bare' }), '');
});

test('search matches names, alias, tags, style name, search words and pinyin initials', () => {
  const fams = [
    fam('stk', { zh: '华文楷体', en: 'STKaiti', st: 'kai' }),
    fam('hos', { en: 'HarmonyOS Sans SC', st: 'hei' }),
    fam('shs', { zh: '思源黑体', en: 'Source Han Sans SC', st: 'hei' }),
    fam('brush', { en: 'Brush Script', st: 'callig' }),
    fam('ghost', { en: 'Ghost Sans' }),
    fam('plain', { en: 'Plain Song', st: 'hei' }),
    fam('ling', { zh: '灵素明朝', en: 'Ling Su Ming' }),
  ];
  const library = {
    tags: [{ id: 'tbody', name: '正文', c: '#112233' }],
    fonts: {
      brush: { alias: '我的毛笔', tags: ['tbody'] },
      ghost: { tags: ['tgone'] },
      plain: { st: 'song' },
    },
  };
  const p = panel({ fams, library });
  const search = (q) => {
    p.inner.S.q = q;
    return ids(p.inner.filtered());
  };
  const cases = [
    ['hwkt', ['stk'], 'initials of the Chinese name'],
    ['HWKT', ['stk'], 'the query is lower-cased'],
    ['hw', ['stk', 'hos'], 'initials of the search words 鸿蒙 华为 and of 华文楷体'],
    ['华为', ['hos'], 'search words by substring'],
    ['思源 黑', [], 'a blank and Chinese: substring only, no initials'],
    ['黑体', ['hos', 'shs'], 'the style name; a manual class wins over the automatic one'],
    ['宋体', ['plain'], 'the manual style name'],
    ['正文', ['brush'], 'a tag name'],
    ['tgone', [], 'a tag id without its tag matches nothing'],
    ['毛笔', ['brush'], 'the alias'],
    ['wdmb', ['brush'], 'initials of the alias'],
    ['brush', ['brush'], 'the own name stays searchable under an alias'],
    ['sans sc', ['hos', 'shs'], 'the English name'],
    ['syht', ['shs'], 'initials of the Chinese name'],
    ['lsmc', ['ling'], 'initials of a name of the L block'],
  ];
  for (const [q, want, why] of cases) assert.deepEqual(search(q), want, `${q}: ${why}`);

  // What a search looks at is kept per family between keystrokes; a change to the library shows at
  // the next search, also when it is made in place.
  const lib = p.inner.lib;
  lib.fonts.brush.alias = '草书备用';
  lib.tags[0].name = '标题';
  lib.fonts.plain.st = 'kai';
  lib.fonts.ghost.tags.push('tbody');
  const after = [
    ['毛笔', [], 'the old alias'],
    ['草书备用', ['brush'], 'the new alias'],
    ['csby', ['brush'], 'initials of the new alias'],
    ['正文', [], 'the old tag name'],
    ['标题', ['brush', 'ghost'], 'the new tag name, and a tag added to a record'],
    ['楷体', ['stk', 'plain'], 'a style class changed in place'],
  ];
  for (const [q, want, why] of after) assert.deepEqual(search(q), want, `${q}: ${why}`);
});

test('a search never matches across two families, whatever characters their names hold', () => {
  // The list's texts are searched joined; names from font files may hold the joining characters.
  const fams = [fam('w', { en: 'Wide' }), fam('x', { en: 'Left\u0001' }), fam('y', { en: '\u0001Right' }), fam('z', { en: 'Zed\u0000' })];
  const p = panel({ fams, library: { tags: [{ id: 't', name: 'End' }], fonts: { x: { tags: ['t'] } } } });
  const search = (q) => {
    p.inner.S.q = q;
    return ids(p.inner.filtered());
  };
  const cases = [
    ['\u0001', ['x', 'y'], 'the joining character matches only the names that hold it'],
    ['\u0000', ['z'], 'the character joining one family\'s texts, likewise'],
    ['end\u0001\u0001right', [], 'the end of one family and the start of the next'],
    ['left\u0001', ['x'], 'within one name'],
    ['right', ['y'], 'a plain query after the odd names'],
  ];
  for (const [q, want, why] of cases) assert.deepEqual(search(q), want, `${JSON.stringify(q)}: ${why}`);
});

test('views, languages, tags, coverage, styles and features each narrow the list', () => {
  const fams = [
    fam('a', { langs: ['zh', 'en'], st: 'hei', var: true, com: { name: 'A', lic: '' }, faces: [{ ps: 'A-Bold' }, { ps: 'A-Regular' }] }),
    fam('b', { langs: ['en'], st: 'song', var: true, mono: true }),
    fam('c', { langs: ['zh', 'tc', 'en'], st: 'hei', com: null }),
    fam('d', { langs: ['ja'], st: '' }),
  ];
  const library = {
    tags: [{ id: 't1', name: 'one', c: '#000000' }, { id: 't2', name: 'two', c: '#ffffff' }],
    fonts: { a: { fav: true, used: 2, tags: ['t1', 't2'] }, b: { fav: false, tags: ['t1'] }, c: { used: 0, tags: ['t2'], st: 'kai' } },
  };
  const p = panel({ fams, library });
  const { S } = p.inner;
  const cases = [
    ['all', () => {}, ['a', 'b', 'c', 'd']],
    ['fav', () => { S.view = 'fav'; }, ['a']],
    ['recent: only counted uses', () => { S.view = 'recent'; }, ['a']],
    ['untag', () => { S.view = 'untag'; }, ['d']],
    ['doc before the fonts arrive', () => { S.view = 'doc'; }, []],
    ['doc', () => { S.view = 'doc'; S.docFonts = new Set(['A-Regular', 'd-Regular']); }, ['a', 'd']],
    ['every chosen language', () => { S.langs = new Set(['zh', 'en']); }, ['a', 'c']],
    ['tags and', () => { S.tags = new Set(['t1', 't2']); }, ['a']],
    ['tags or', () => { S.tags = new Set(['t1', 't2']); S.logic = 'or'; }, ['a', 'b', 'c']],
    ['coverage while ticked', () => { S.cover = true; S.coverSet = new Set(['b', 'd']); }, ['b', 'd']],
    ['coverage set not made yet', () => { S.cover = true; }, ['a', 'b', 'c', 'd']],
    ['coverage set while unticked', () => { S.coverSet = new Set(['b']); }, ['a', 'b', 'c', 'd']],
    ['styles, manual class first', () => { S.styles = new Set(['hei', 'song']); }, ['a', 'b']],
    ['every chosen feature', () => { S.feats = new Set(['var', 'mono']); }, ['b']],
    ['com is the mark', () => { S.feats = new Set(['com']); }, ['a']],
  ];
  for (const [name, set, want] of cases) {
    Object.assign(S, { view: 'all', langs: new Set(), tags: new Set(), styles: new Set(), feats: new Set(), logic: 'and', cover: false, coverSet: null, docFonts: null, q: '' });
    set();
    assert.deepEqual(ids(p.inner.filtered()), want, name);
  }
});

test('leaving out a stage counts over the other filters, unsorted; actCount counts the chosen items', () => {
  const fams = [
    fam('old', { t: 1, st: 'hei', var: true }),
    fam('new', { t: 9, st: 'song', var: true }),
    fam('mid', { t: 5, st: 'hei' }),
  ];
  const p = panel({ fams });
  const { S } = p.inner;
  S.styles.add('hei');
  S.feats.add('var');
  assert.deepEqual(ids(p.inner.filtered()), ['old']);
  assert.deepEqual(ids(p.inner.filtered('st')), ['old', 'new'], 'style stage skipped, host order');
  assert.deepEqual(ids(p.inner.filtered('ft')), ['old', 'mid']);
  S.styles.clear();
  S.feats.clear();
  assert.deepEqual(ids(p.inner.filtered()), ['new', 'mid', 'old']);
  S.langs.add('zh');
  S.tags.add('x');
  S.styles.add('hei');
  S.feats.add('var').add('mono');
  S.q = 'abc';
  S.cover = true;
  assert.equal(p.inner.actCount(), 5, 'search and 不缺字 are not counted');
});

test('sort orders are stable, read the library and never reorder the family list', () => {
  const fams = [
    fam('sys1', { zh: '宋体', t: 0, n: 4 }),
    fam('f1', { zh: '黑体', t: 30, n: 1 }),
    fam('sys2', { zh: '阿里', t: 0, n: 4 }),
    fam('f2', { zh: '楷体', t: 50, n: 9 }),
  ];
  const library = {
    fonts: {
      sys1: { used: 3, last: 100 },
      f1: { used: 3 },
      sys2: { used: 3, last: 200, alias: '中宋' },
      f2: { used: 7, last: 1 },
    },
  };
  const p = panel({ fams, library });
  const { S } = p.inner;
  const before = ids(fams);
  const cases = [
    ['t', 'all', ['f2', 'f1', 'sys1', 'sys2'], 'time 0 last, in host order'],
    ['n', 'all', ['f1', 'f2', 'sys1', 'sys2'], 'display names 黑体 楷体 宋体 中宋'],
    ['u', 'all', ['f2', 'sys2', 'sys1', 'f1'], 'uses, then last use, missing last as 0'],
    ['s', 'all', ['f2', 'sys1', 'sys2', 'f1'], 'faces, ties in host order'],
    ['t', 'recent', ['f2', 'sys2', 'sys1', 'f1'], 'the recent view sorts by uses whatever the key'],
  ];
  for (const [sort, view, want, why] of cases) {
    Object.assign(S, { sort, view });
    assert.deepEqual(ids(p.inner.filtered()), want, `${sort}/${view}: ${why}`);
  }
  assert.deepEqual(ids(fams), before);
  assert.deepEqual(p.plain(p.inner.lib.fonts.f1), { used: 3 }, 'sorting writes nothing');
});
