// What the search field, view tabs, filter area, sort select and "清除筛选" do when used.
import assert from 'node:assert/strict';
import test from 'node:test';

import { loadPanel } from '../support/panel_vm.mjs';

// Stand-ins for the drawing and for other panel parts; `render` scrolls the list as a redraw
// that keeps the position would.
const EXTRA = `
const drawn = [];
function render() { const list = document.getElementById('list'); drawn.push('render@' + list.scrollTop); list.scrollTop = 77; }
function renderViews() { drawn.push('views'); }
function renderFilters() { drawn.push('filters'); }
function loadDocFonts() { drawn.push('docFonts'); }
function openTags() { drawn.push('openTags'); }
function comAck() { drawn.push('notice'); return Promise.resolve(globalThis.noticeAnswer); }
`;

class FakeElement {
  constructor(attrs = {}, parent = null) {
    this.id = attrs.id || '';
    this.dataset = attrs.dataset || {};
    this.parent = parent;
    this.value = '';
    this.checked = false;
    this.scrollTop = 0;
    this.classes = new Set();
    this.listeners = {};
    this.classList = {
      toggle: (name, on) => (on ? this.classes.add(name) : this.classes.delete(name)),
      contains: (name) => this.classes.has(name),
    };
  }

  addEventListener(type, fn) {
    (this.listeners[type] ||= []).push(fn);
  }

  fire(type, event = {}) {
    const full = { target: this, defaultPrevented: false, preventDefault() { this.defaultPrevented = true; }, ...event };
    for (const fn of this.listeners[type] || []) fn(full);
    return full;
  }

  matches(selector) {
    if (selector.startsWith('#')) return this.id === selector.slice(1);
    const [, key, value] = selector.match(/^\[data-(\w+)(?:="(.*)")?\]$/);
    return key in this.dataset && (value === undefined || this.dataset[key] === value);
  }

  closest(selector) {
    for (let el = this; el; el = el.parent) if (el.matches(selector)) return el;
    return null;
  }
}

function panel() {
  const p = loadPanel({ names: ['S', 'lib', 'loadLibrary', 'drawn', 'bindFilterControls', 'toggleFeat', 'refilter'], extra: EXTRA });
  const els = {};
  for (const id of ['list', 'q', 'qx', 'cover', 'views', 'filters', 'sort', 'count']) els[id] = new FakeElement({ id });
  p.context.document = { getElementById: (id) => els[id] || null };
  p.inner.loadLibrary({ settings: { pt: 'keep' } });
  p.inner.bindFilterControls();
  p.els = els;
  p.drawn = () => p.plain(p.inner.drawn);
  p.clicked = (container, attrs) => {
    // The click lands on an inner part of the drawn item, as on an icon inside a button.
    const item = new FakeElement(attrs, container);
    return container.fire('click', { target: new FakeElement({}, item) });
  };
  // Saves go out one after another, each from a settled promise: wait a turn for the call.
  p.savesAfter = async () => {
    p.clock.tick(1000);
    await new Promise((resolve) => setImmediate(resolve));
    return p.calls.filter((c) => c.method === 'saveLibrary');
  };
  return p;
}

test('refilter starts from the top before and after the redraw', () => {
  const p = panel();
  p.els.list.scrollTop = 300;
  p.inner.refilter();
  assert.deepEqual(p.drawn(), ['render@0']);
  assert.equal(p.els.list.scrollTop, 0);
});

test('the search filters 120 ms after the last input, with the trimmed text', () => {
  const p = panel();
  const { q, qx } = p.els;
  q.value = 'h';
  q.fire('input');
  assert.equal(qx.classes.has('show'), true, 'the clear button shows at once');
  p.clock.tick(100);
  q.value = '  hwkt ';
  q.fire('input');
  p.clock.tick(119);
  assert.deepEqual(p.drawn(), []);
  p.clock.tick(1);
  assert.equal(p.inner.S.q, 'hwkt');
  assert.deepEqual(p.drawn(), ['render@0'], 'typed quickly, filtered once');
  q.value = '';
  q.fire('input');
  assert.equal(qx.classes.has('show'), false);
});

test('the clear button empties the search at once and drops a waiting search', () => {
  const p = panel();
  const { q, qx } = p.els;
  q.value = 'abc';
  q.fire('input');
  const click = qx.fire('click');
  assert.equal(click.defaultPrevented, true);
  assert.equal(q.value, '');
  assert.equal(qx.classes.has('show'), false);
  assert.equal(p.inner.S.q, '');
  p.clock.tick(500);
  assert.deepEqual(p.drawn(), ['render@0']);
});

test('clicks in the view tabs and the filter area change the state and refilter', () => {
  const cases = [
    ['views', { dataset: { v: 'doc' } }, (S) => S.view === 'doc', ['render@0', 'docFonts']],
    ['views', { dataset: { v: 'fav' } }, (S) => S.view === 'fav', ['render@0']],
    ['views', { dataset: { v: 'nonsense' } }, (S) => S.view === 'all', []],
    ['filters', { dataset: { l: 'tc' } }, (S) => S.langs.has('tc'), ['render@0']],
    ['filters', { dataset: { tag: 't1' } }, (S) => S.tags.has('t1'), ['render@0']],
    ['filters', { id: 'logic' }, (S) => S.logic === 'or', ['render@0']],
    ['filters', { dataset: { a: 'tags' } }, () => true, ['openTags']],
    ['filters', { dataset: { st: 'kai' } }, (S) => S.styles.has('kai'), ['render@0']],
    ['filters', { dataset: { ft: 'mono' } }, (S) => S.feats.has('mono'), ['render@0']],
  ];
  for (const [where, attrs, check, want] of cases) {
    const p = panel();
    p.clicked(p.els[where], attrs);
    assert.ok(check(p.inner.S), JSON.stringify(attrs));
    assert.deepEqual(p.drawn(), want, JSON.stringify(attrs));
  }
  // A second click takes the choice back.
  const p = panel();
  p.clicked(p.els.filters, { dataset: { l: 'tc' } });
  p.clicked(p.els.filters, { dataset: { l: 'tc' } });
  assert.equal(p.inner.S.langs.size, 0);
});

test('group "清除" empties its group only', () => {
  const p = panel();
  const { S } = p.inner;
  S.styles.add('hei');
  S.feats.add('var');
  p.clicked(p.els.filters, { dataset: { clr: 'st' } });
  assert.deepEqual([S.styles.size, S.feats.size], [0, 1]);
  p.clicked(p.els.filters, { dataset: { clr: 'ft' } });
  assert.deepEqual([S.styles.size, S.feats.size], [0, 0]);
  assert.deepEqual(p.drawn(), ['render@0', 'render@0']);
});

test('the fold toggle and the group heads are stored and saved, without refiltering', async () => {
  const p = panel();
  p.clicked(p.els.views, { id: 'ftog' });
  assert.equal(p.inner.S.fold, true);
  assert.deepEqual(p.drawn(), ['views'], 'folding redraws only the tabs');
  p.clicked(p.els.views, { id: 'ftog' });
  assert.deepEqual(p.drawn(), ['views', 'views', 'filters'], 'unfolding measures the groups again');
  p.clicked(p.els.filters, { dataset: { more: 'ft' } });
  p.clicked(p.els.filters, { dataset: { more: 'st' } });
  p.clicked(p.els.filters, { dataset: { more: 'st' } });
  assert.deepEqual(p.drawn().slice(3), ['filters', 'filters', 'filters']);
  const saves = await p.savesAfter();
  assert.equal(saves.length, 1, 'changes in a row save once');
  assert.deepEqual(saves[0].payload.settings, { pt: 'keep', fold: false, open: { ft: true, st: false } });
});

test('the sort select stores a known key, saves and refilters', async () => {
  const p = panel();
  p.els.sort.fire('change', { target: { value: 'n' } });
  assert.equal(p.inner.S.sort, 'n');
  p.els.sort.fire('change', { target: { value: 'zz' } });
  assert.equal(p.inner.S.sort, 'n', 'an unknown value is ignored');
  assert.deepEqual(p.drawn(), ['render@0']);
  assert.equal((await p.savesAfter())[0].payload.settings.sort, 'n');
});

test('"清除筛选" clears every narrowing but keeps view, logic and coverage set', () => {
  const p = panel();
  const { S } = p.inner;
  const cover = new Set(['a']);
  Object.assign(S, { view: 'fav', logic: 'or', q: 'abc', cover: true, coverSet: cover });
  S.langs.add('zh');
  S.tags.add('t1');
  S.styles.add('hei');
  S.feats.add('var');
  Object.assign(p.els.q, { value: 'abc' });
  p.els.qx.classes.add('show');
  p.els.cover.checked = true;
  p.clicked(p.els.count, { dataset: {} });
  assert.deepEqual(p.drawn(), [], 'a click beside the link does nothing');
  const click = p.clicked(p.els.count, { id: 'clr' });
  assert.equal(click.defaultPrevented, true);
  assert.deepEqual([S.langs.size, S.tags.size, S.styles.size, S.feats.size, S.q, S.cover], [0, 0, 0, 0, '', false]);
  assert.deepEqual([p.els.q.value, p.els.qx.classes.has('show'), p.els.cover.checked], ['', false, false]);
  assert.deepEqual([S.view, S.logic, S.coverSet], ['fav', 'or', cover]);
  assert.deepEqual(p.drawn(), ['render@0']);
});

test('可商用 waits for the notice the first time; cancelling leaves it off', async () => {
  const cases = [
    { name: 'cancelled', ack: undefined, answer: null, want: false, drawn: ['notice'] },
    { name: 'confirmed', ack: undefined, answer: true, want: true, drawn: ['notice', 'render@0'] },
    { name: 'already acknowledged', ack: 1, answer: null, want: true, drawn: ['render@0'] },
  ];
  for (const c of cases) {
    const p = panel();
    if (c.ack) p.inner.lib.settings.comAck = c.ack;
    p.context.noticeAnswer = c.answer;
    await p.inner.toggleFeat('com');
    assert.equal(p.inner.S.feats.has('com'), c.want, c.name);
    assert.deepEqual(p.drawn(), c.drawn, c.name);
  }
  // Switching it off never asks.
  const p = panel();
  p.inner.S.feats.add('com');
  await p.inner.toggleFeat('com');
  assert.deepEqual([p.inner.S.feats.has('com'), p.drawn()], [false, ['render@0']]);
});
