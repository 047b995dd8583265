// Batch tagging and tags in Node: reading a list, normal forms, the order of the match stages, the
// report, applying with new tags, tag ids under a still clock, and where a menu goes.
import assert from 'node:assert/strict';
import test from 'node:test';
import vm from 'node:vm';

import { loadPanel } from '../support/panel_vm.mjs';

const NAMES = ['lib', 'loadLibrary', 'setFams', 'parseTxt', 'norm', 'matchFont', 'checkList', 'tagMatches', 'ensureTag', 'menuSpot', 'PALETTE',
  'tagById', 'tagPlace', 'moveTag'];

function panel(families = [], library = null) {
  const p = loadPanel({ names: NAMES });
  p.inner.loadLibrary(library);
  p.inner.setFams(families);
  return p;
}

const fam = (name, more = {}) => ({ id: name, name, en: '', zh: '', faces: [], ...more });

test('parseTxt pairs each font line with the tag line above it', () => {
  const cases = [
    { name: 'both bracket kinds and mixed ones', text: '【免费商用】\n甲\n[免费商用]\n乙\n【免费商用]\n丙',
      want: [['免费商用', '甲'], ['免费商用', '乙'], ['免费商用', '丙']] },
    { name: 'CRLF, blanks around lines, empty lines', text: '\r\n  【 手写 】  \r\n  荷塘 月色  \r\n\r\n', want: [['手写', '荷塘 月色']] },
    { name: 'lines before the first tag belong to none', text: '甲\n乙\n【A】\n丙', want: [['A', '丙']] },
    { name: 'a blank tag name ends the current tag', text: '【A】\n甲\n【 】\n乙\n【B】\n丙', want: [['A', '甲'], ['B', '丙']] },
    { name: 'brackets alone are no tag line', text: '【A】\n【】\n[]', want: [['A', '【】'], ['A', '[]']] },
    { name: 'nothing', text: '', want: [] },
  ];
  const p = panel();
  for (const c of cases) {
    assert.deepEqual(p.plain(p.inner.parseTxt(c.text)).map((pair) => [pair.tag, pair.name]), c.want, c.name);
  }
});

test('norm lowers, drops separators and simplifies', () => {
  const p = panel();
  const cases = [
    ['黑體', '黑体'],
    ['Source Han Sans SC', 'sourcehansanssc'],
    ['source-han-sans-sc', 'sourcehansanssc'],
    ['思源·宋体（Heavy）_v2.0, [x]【y】\t•', '思源宋体heavyv20xy'],
    ['漢儀長龍書', '汉仪长龙书'],
    [null, ''],
    [undefined, ''],
  ];
  for (const [input, want] of cases) assert.equal(p.inner.norm(input), want, String(input));
});

test('matchFont runs each stage over the whole list before the next', () => {
  const families = [
    fam('Source Han Sans SC Heavy'),
    fam('Source Han Sans SC'),
    fam('黑', { zh: '黑' }),
    { id: 'no names', name: '', en: '', zh: '', faces: [{ ps: '' }] },
    fam('Alpha', { zh: '方正黑体简体', faces: [{ ps: 'FZHei-B01S' }] }),
    fam('Beta Sans'),
  ];
  const p = panel(families, { fonts: { 'Beta Sans': { alias: '我的无衬线' } } });
  const cases = [
    { name: 'a later exact key beats an earlier prefix', input: 'source-han-sans-sc', want: ['Source Han Sans SC', false] },
    { name: 'traditional to simplified, exact on zh', input: '方正黑體簡體', want: ['Alpha', false] },
    { name: 'PostScript name', input: 'fzhei b01s', want: ['Alpha', false] },
    { name: 'alias', input: '我的无衬线', want: ['Beta Sans', false] },
    { name: 'a written beginning of a key', input: 'Source Han', want: ['Source Han Sans SC Heavy', true] },
    { name: 'a one-character key is no beginning of a longer name', input: '黑体粗', want: null },
    { name: 'a one-character key matches itself', input: '黑', want: ['黑', false] },
    { name: 'a key of two or more that begins the written name', input: 'Beta Sans Bold', want: ['Beta Sans', true] },
    { name: 'part of a key', input: '黑体简', want: ['Alpha', true] },
    { name: 'part of a later key of a family', input: 'B01S', want: ['Alpha', true] },
    { name: 'nothing', input: 'Gamma', want: null },
    { name: 'only separators', input: ' - ', want: null },
  ];
  for (const c of cases) {
    const hit = p.inner.matchFont(c.input);
    assert.deepEqual(hit && [hit.fam.name, hit.fuzzy], c.want, c.name);
  }
});

test('the check reports exact, loose and missing names, escaped', () => {
  const families = [fam('黑体'), fam('Source Han Sans SC'), fam('<b>Bold</b>')];
  const p = panel(families);
  const text = '【A】\n黑體\nsource han\n没有这个\n【<i>B</i>】\n<b>Bold\n<img>\n';
  const result = p.inner.checkList(text);
  assert.equal(result.html,
    '2 个标签、5 行：精确匹配 1 个，模糊匹配 2 个（请确认）：<br>source han → Source Han Sans SC<br>&lt;b&gt;Bold → &lt;b&gt;Bold&lt;/b&gt;' +
    '<br><span class="warn" style="color:var(--danger)">找不到 2 个：没有这个、&lt;img&gt;</span>');
  assert.deepEqual(p.plain(result.matches.map((m) => [m.tag, m.fam.id])), [['A', '黑体'], ['A', 'Source Han Sans SC'], ['<i>B</i>', '<b>Bold</b>']]);
  assert.equal(p.inner.checkList('黑体\n【 】\n宋体').matches, null);
  assert.match(p.inner.checkList('').html, /没有读到内容：请用【标签名】开头，下面每行一个字体名。/);
  assert.equal(p.inner.checkList('【A】\n黑体').html, '1 个标签、1 行：精确匹配 1 个，模糊匹配 0 个');
});

test('applying tags each family once per tag and makes tags in first-occurrence order', () => {
  const families = [fam('甲'), fam('乙'), fam('丙')];
  const p = panel(families, { tags: [{ id: 'old', name: '旧', c: '#000000' }], fonts: { 甲: { tags: ['old'] } } });
  const { matches } = p.inner.checkList('【新一】\n甲\n甲\n乙\n【旧】\n乙\n【新二】\n甲\n没有\n【新三】\n没有');
  assert.equal(p.inner.tagMatches(matches), 2);
  const tags = p.plain(p.inner.lib.tags);
  assert.deepEqual(tags.map((t) => [t.name, t.c]), [['旧', '#000000'], ['新一', p.inner.PALETTE[1]], ['新二', p.inner.PALETTE[2]]],
    'a tag with unmatched names only is not made');
  const id = (name) => tags.find((t) => t.name === name).id;
  assert.deepEqual(p.plain(p.inner.lib.fonts.甲.tags), ['old', id('新一'), id('新二')]);
  assert.deepEqual(p.plain(p.inner.lib.fonts.乙.tags), [id('新一'), 'old']);
  assert.equal(p.inner.lib.fonts.丙, undefined);

  const none = p.inner.checkList('【新四】\n没有');
  assert.deepEqual(p.plain(none.matches), []);
  assert.equal(p.inner.tagMatches(none.matches), 0);
  assert.equal(p.inner.lib.tags.length, 3);
});

test('ensureTag finds by exact name and draws ids again while they are taken', () => {
  const p = panel();
  // The clock stands still and the first draws repeat, as in one quick apply.
  vm.runInContext('globalThis.__draws = [0.5, 0.5, 0.5, 0.5, 0.25, 0.5, 0.25, 0.75]; Math.random = () => __draws.length ? __draws.shift() : 0.9;', p.context);
  const a = p.inner.ensureTag('A');
  const b = p.inner.ensureTag('B');
  const c = p.inner.ensureTag('C');
  const stamp = 't' + Date.UTC(2026, 0, 10).toString(36);
  assert.deepEqual([a.id, b.id, c.id], [stamp + (5000).toString(36), stamp + (2500).toString(36), stamp + (7500).toString(36)]);
  assert.equal(p.inner.ensureTag('A'), a);
  assert.notEqual(p.inner.ensureTag(' A'), a, 'no trimming here');
  p.inner.lib.tags[1].name = 'A';
  assert.equal(p.inner.ensureTag('A'), a, 'two tags of one name: the first');
  assert.deepEqual(p.plain(p.inner.lib.tags).map((t) => t.c), p.plain(p.inner.PALETTE.slice(0, 4)));
});

test('tag look-ups by id and place follow every change of the tag list', () => {
  const p = panel([], { tags: [{ id: 'a', name: 'A' }, 'junk', { id: 'b', name: 'B' }, { id: 'a', name: 'A2' }], fonts: {} });
  const { inner } = p;
  const ids = () => ['a', 'b', 'c'].map((id) => (inner.tagById(id) ? inner.tagById(id).name + '@' + inner.tagPlace(inner.tagById(id)) : null));
  const steps = [
    ['as loaded: the first of an id, places among tag objects', () => {}, ['A@0', 'B@1', null]],
    ['a tag made', () => inner.ensureTag('C'), ['A@0', 'B@1', null]],
    ['a tag pushed by hand', () => inner.lib.tags.push({ id: 'c', name: 'C3' }), ['A@0', 'B@1', 'C3@4']],
    ['a reorder in place', () => inner.moveTag('c', 'a'), ['A@1', 'B@2', 'C3@0']],
    ['a tag removed', () => inner.lib.tags.splice(1, 1), ['A2@2', 'B@1', 'C3@0']],
    ['a new list', () => (inner.lib.tags = [{ id: 'b', name: 'Bn' }]), [null, 'Bn@0', null]],
    ['no list at all', () => (inner.lib.tags = null), [null, null, null]],
  ];
  for (const [name, change, want] of steps) {
    change();
    assert.deepEqual(ids(), want, name);
  }
});

test('a menu keeps 6 px from the viewport edges', () => {
  const p = panel();
  const cases = [
    { name: 'room enough', at: [100, 100, 200, 300, 800, 600], want: [100, 100] },
    { name: 'near the right edge', at: [700, 100, 200, 300, 800, 600], want: [594, 100] },
    { name: 'near the bottom edge', at: [100, 500, 200, 300, 800, 600], want: [100, 294] },
    { name: 'both', at: [790, 590, 200, 300, 800, 600], want: [594, 294] },
    { name: 'larger than the viewport', at: [50, 50, 900, 700, 800, 600], want: [6, 6] },
    { name: 'above and left of the viewport', at: [-20, -5, 200, 100, 800, 600], want: [6, 6] },
  ];
  for (const c of cases) {
    const spot = p.inner.menuSpot(...c.at);
    assert.deepEqual([spot.left, spot.top], c.want, c.name);
  }
});
