// The font list's drawing without a browser: escaping into markup and font stacks, the per-face
// font rules, the sample family of a style, the row markup, the virtual list's window and anchor
// on a fake list whose rows have known heights, the empty-list texts, the dialog and the toast.
import assert from 'node:assert/strict';
import test from 'node:test';

import { loadPanel } from '../support/panel_vm.mjs';
import { FakeEl } from '../support/fake_element.mjs';

const NAMES = ['S', 'lib', 'loadLibrary', 'setFams', 'sampleCache', 'esc', 'cssq', 'faceCss', 'ff', 'repFace', 'sampleFont',
  'previewQuery', 'previewAttrs', 'storePreview',
  'rowHtml', 'renderList', 'paintWindow', 'revealIndex', 'rowById', 'refilter', 'setSize', 'onPreviewInput', 'dialog', 'toast',
  'cur', 'winA', 'winB', 'rowEst', 'rowHeight', 'fillTags', 'toggleGroupOpen', 'renderFilters'];

// ---- A small fake page ----

const unescapeHtml = (text) => text.replace(/&(amp|lt|gt|quot|#39);/g, (_, e) => ({ amp: '&', lt: '<', gt: '>', quot: '"', '#39': "'" })[e]);

// The list as a browser lays it out: the spacers as tall as their style says, each row as tall as
// `heightOf` says for the size in force and the preview text it was drawn with; scrollTop clamped.
class FakeList extends FakeEl {
  constructor(heightOf, clientHeight = 600) {
    super('list');
    this.heightOf = heightOf;
    this.clientHeight = clientHeight;
    this.clientTop = 0;
    this.top = 0;
    this.kids = [];
    this.writes = 0; // whole repaints
    this.edits = 0; // rows added or removed one by one
    this.html = '';
  }

  get children() {
    return this.kids;
  }

  get scrollHeight() {
    return this.kids.reduce((sum, kid) => sum + kid.height(), 0);
  }

  get scrollTop() {
    return this.top;
  }

  set scrollTop(value) {
    this.top = Math.max(0, Math.min(value, this.scrollHeight - this.clientHeight));
  }

  getBoundingClientRect() {
    return { top: 0 };
  }

  get innerHTML() {
    return this.html;
  }

  set innerHTML(html) {
    this.writes++;
    this.html = html;
    this.kids = this.heightOf ? this.parse(html) : [];
  }

  // The elements of `html`, each able to leave the list and to take siblings in beside it.
  parse(html) {
    const list = this;
    const drawnWith = { pt: this.ptNow ? this.ptNow() : '' };
    const kids = [];
    for (const m of html.matchAll(/<div style="height:([^"]*)px"><\/div>|<div class="row[^"]*" data-id="([^"]*)">/g)) {
      const kid = new FakeEl();
      if (m[2] === undefined) {
        kid.style.height = m[1] + 'px';
        kid.height = () => parseFloat(kid.style.height);
      } else {
        kid.dataset.id = unescapeHtml(m[2]);
        kid.height = () => list.heightOf(kid.dataset.id, drawnWith.pt);
      }
      kid.getBoundingClientRect = () => {
        let y = 0;
        for (const other of list.kids) {
          if (other === kid) break;
          y += other.height();
        }
        return { top: y - list.top, height: kid.height() };
      };
      const at = (d) => list.kids[list.kids.indexOf(kid) + d];
      Object.defineProperty(kid, 'nextElementSibling', { get: () => at(1) || null });
      Object.defineProperty(kid, 'previousElementSibling', { get: () => at(-1) || null });
      kid.remove = () => {
        list.edits++;
        list.kids.splice(list.kids.indexOf(kid), 1);
      };
      kid.insertAdjacentHTML = (where, more) => {
        list.edits++;
        const i = list.kids.indexOf(kid) + (where === 'afterend' ? 1 : 0);
        list.kids.splice(i, 0, ...list.parse(more));
      };
      kids.push(kid);
    }
    return kids;
  }

  // What the user sees at the top: the row there and how far the view starts into it.
  topRow() {
    let y = 0;
    for (const kid of this.kids) {
      const h = kid.height();
      if (kid.dataset.id !== undefined && y + h > this.top) return { id: kid.dataset.id, off: this.top - y };
      y += h;
    }
    return null;
  }

  rows() {
    return this.kids.filter((kid) => kid.dataset.id !== undefined).map((kid) => kid.dataset.id);
  }
}

class FakeSheet {
  constructor(refuse = () => false) {
    this.cssRules = [];
    this.refuse = refuse;
  }

  insertRule(rule, index) {
    if (this.refuse(rule)) throw new Error('SyntaxError');
    this.cssRules.splice(index, 0, rule);
    return index;
  }
}

const PAGE_IDS = ['count', 'comnote', 'toast', 'dialog', 'dlgTitle', 'dlgMsg', 'dlgInput', 'dlgNo', 'dlgOk', 'pt', 'fs', 'fsv'];

function fam(id, fields = {}) {
  return {
    id, name: id, en: id, zh: '', css: id, langs: ['en'], t: 0, n: 1, st: '',
    faces: [{ ps: id + '-Regular', style: 'Regular', weight: 400, italic: false }], ...fields,
  };
}

function panel({ fams = [], library = null, list = null, sheet = new FakeSheet() } = {}) {
  const p = loadPanel({ names: NAMES });
  const els = {};
  for (const id of PAGE_IDS) els[id] = new FakeEl(id);
  els.list = list || new FakeList(null);
  els.body = new FakeEl('body');
  // Key listeners in the capture phase; `key` sends a key to them with the element it is aimed at.
  const keyListeners = [];
  p.context.document = {
    getElementById: (id) => els[id] || null,
    body: els.body,
    activeElement: els.body,
    addEventListener: (type, fn, capture) => type === 'keydown' && capture && keyListeners.push(fn),
    removeEventListener: (type, fn) => keyListeners.includes(fn) && keyListeners.splice(keyListeners.indexOf(fn), 1),
  };
  p.key = (target, key) => {
    const event = { key, target, prevented: false, stopped: false, preventDefault() { this.prevented = true; }, stopPropagation() { this.stopped = true; } };
    for (const fn of keyListeners.slice()) fn(event);
    return event;
  };
  p.keyListeners = keyListeners;
  p.inner.loadLibrary(library);
  p.inner.setFams(fams);
  p.els = els;
  return p;
}

// ---- Escaping ----

test('esc and cssq: markup characters, quotes, backslashes and control characters', () => {
  const p = panel();
  const { esc, cssq } = p.inner;
  const escCases = [
    [undefined, ''], [null, ''], [0, '0'], ['plain 中文', 'plain 中文'],
    [`<img src=x onerror="a('&')">`, '&lt;img src=x onerror=&quot;a(&#39;&amp;&#39;)&quot;&gt;'],
  ];
  for (const [input, want] of escCases) assert.equal(esc(input), want, String(input));
  const cssqCases = [
    ['Noto Sans', '"Noto Sans"'],
    ['a"b\\c', '"a\\"b\\\\c"'],
    ['x");background:url(http://evil.test/)', '"x\\");background:url(http://evil.test/)"'],
    ['line\nbreak}', '"line\\a break}"'],
    ['tab\tcr\rnul\u0000del\u007f', '"tab\\9 cr\\d nul\\0 del\\7f "'],
    [undefined, '""'],
  ];
  for (const [input, want] of cssqCases) assert.equal(cssq(input), want, JSON.stringify(input));
});

// A style attribute's CSS split into declarations, and the strings of a font-family value decoded.
function declarations(css) {
  const out = [];
  let cur = '';
  let quote = false;
  for (let i = 0; i < css.length; i++) {
    const c = css[i];
    if (c === '\\') {
      cur += c + css[++i];
      continue;
    }
    if (c === '"') quote = !quote;
    if (c === ';' && !quote) {
      out.push(cur);
      cur = '';
    } else cur += c;
  }
  assert.equal(quote, false, `unterminated string in ${css}`);
  if (cur) out.push(cur);
  return out.map((d) => [d.slice(0, d.indexOf(':')), d.slice(d.indexOf(':') + 1)]);
}

function cssStrings(value) {
  const names = [];
  for (const m of value.matchAll(/"((?:[^"\\]|\\.)*)"|([a-z-]+)/g)) {
    if (m[2]) names.push(m[2]);
    else names.push(m[1].replace(/\\([0-9a-f]{1,6}) ?|\\(.)/gi, (_, hex, ch) => (hex ? String.fromCodePoint(parseInt(hex, 16)) : ch)));
  }
  return names;
}

// The markup's shape: tags and attribute names, with texts and values left out.
function shape(html) {
  const tags = [];
  let rest = html.replace(/<([a-z0-9]+)((?:\s+[a-zA-Z-]+(?:="[^"<>]*")?)*)\s*\/?>|<\/([a-z0-9]+)>/g, (_, open, attrs, close) => {
    tags.push(open ? open + (attrs.replace(/="[^"]*"/g, '').match(/\s[a-zA-Z-]+/g) || []).join('') : '/' + close);
    return '';
  });
  rest = unescapeHtml(rest.replace(/&(amp|lt|gt|quot|#39);/g, ''));
  assert.doesNotMatch(rest, /[<>]/, 'no stray markup characters are left');
  return tags.join(' ');
}

function attrs(html, name) {
  return [...html.matchAll(new RegExp(` ${name}="([^"]*)"`, 'g'))].map((m) => unescapeHtml(m[1]));
}

// ---- Font rules and stacks ----

// A preview element's query, read back from its markup: parameter -> value.
function queryOf(attrsText) {
  const q = attrs(attrsText, 'data-pv')[0];
  return q === undefined ? null : Object.fromEntries(new URLSearchParams(q));
}

test('faceCss: the face is named to the native side by its file and PostScript name', () => {
  const p = panel();
  const { faceCss } = p.inner;
  const odd = '/fonts/a&b=c d/%字#?.ttc';
  const family = fam('F', { files: ['/fonts/F.ttf', odd], faces: [{ ps: 'F-R', weight: 400, fi: 0 }, { ps: 'F&p=x', weight: 700, fi: 1 }, { ps: 'F-N', weight: 500 }] });
  const cases = [
    ['first file', 'F-R', { f: '/fonts/F.ttf', p: 'F-R' }],
    ['characters a query would split on stay inside their values', 'F&p=x', { f: odd, p: 'F&p=x' }],
    ['a face without a file has no image', 'F-N', null],
    ['a face the family does not hold', 'Nope', null],
  ];
  for (const [name, ps, want] of cases) {
    const src = faceCss(ps, family);
    assert.deepEqual(src ? Object.fromEntries(new URLSearchParams(src)) : null, want, name);
  }
  assert.equal(faceCss('F-R', { ...family, files: [] }), '', 'an index past the files');
});

test('ff and the representative face: css, zh, en, then sans-serif', () => {
  const p = panel();
  const { ff, repFace } = p.inner;
  const faces = (...list) => list.map(([ps, weight, italic]) => ({ ps, weight, italic }));
  const cases = [
    ['upright 400 wins', faces(['L', 300, false], ['R', 400, false], ['I', 400, true]), 'R'],
    ['else first upright', faces(['I', 400, true], ['B', 700, false], ['L', 300, false]), 'B'],
    ['else first face', faces(['I', 400, true], ['BI', 700, true]), 'I'],
    ['none', [], null],
  ];
  for (const [name, list, want] of cases) assert.equal(repFace({ faces: list })?.ps ?? null, want, name);
  assert.equal(ff(fam('Fam', { css: 'Fam', zh: '家族', en: 'Fam' })), '"Fam","家族",sans-serif');
  assert.equal(ff(fam('NoPs', { css: '', en: 'NoPs' })), '"NoPs",sans-serif');
});

test('preview queries: size last and clamped, the name only when it differs from the text, the width in steps', () => {
  const p = panel();
  const { previewQuery } = p.inner;
  const cases = [
    ['text and name', ['f=%2Fa.ttf&p=A', '直骨', 22, 'Alpha'], { f: '/a.ttf', p: 'A', t: '直骨', n: 'Alpha', r: '1', s: '22' }],
    ['name equal to the text', ['f=x&p=A', 'Alpha', 22.6, 'Alpha'], { f: 'x', p: 'A', t: 'Alpha', r: '1', s: '23' }],
    ['too small', ['f=x&p=A', 'a', 2, ''], { f: 'x', p: 'A', t: 'a', r: '1', s: '6' }],
    ['too large', ['f=x&p=A', 'a & b', 999, 'n'], { f: 'x', p: 'A', t: 'a & b', n: 'n', r: '1', s: '256' }],
    ['a width, down to its step', ['f=x&p=A', 'a', 22, '', 335.5], { f: 'x', p: 'A', t: 'a', r: '1', w: '320', s: '22' }],
    ['a width on a step', ['f=x&p=A', 'a', 22, '', 336], { f: 'x', p: 'A', t: 'a', r: '1', w: '336', s: '22' }],
    ['a line narrower than a step', ['f=x&p=A', 'a', 22, '', 9.7], { f: 'x', p: 'A', t: 'a', r: '1', w: '9', s: '22' }],
    ['no width', ['f=x&p=A', 'a', 22, '', 0], { f: 'x', p: 'A', t: 'a', r: '1', s: '22' }],
    // A family's name is sent whole up to what the native side lays out, and one code point more
    // to tell it goes on; surrogate pairs stay whole.
    ['a long name', ['f=x&p=A', 'N'.repeat(700), 22, 'N'.repeat(700)], { f: 'x', p: 'A', t: 'N'.repeat(513), r: '1', s: '22' }],
    ['a long name outside the BMP', ['f=x&p=A', '\u{20000}'.repeat(600), 22, 'n'], { f: 'x', p: 'A', t: '\u{20000}'.repeat(513), n: 'n', r: '1', s: '22' }],
    ['a name of 61 characters', ['f=x&p=A', 'M'.repeat(61), 22, 'M'.repeat(61)], { f: 'x', p: 'A', t: 'M'.repeat(61), r: '1', s: '22' }],
  ];
  for (const [name, args, want] of cases) {
    const q = previewQuery(...args);
    assert.deepEqual(Object.fromEntries(new URLSearchParams(q)), want, name);
    assert.match(q, /&s=\d+$/, name);
  }
  assert.equal(previewQuery('', 'a', 22, 'n'), '', 'no source, no query');
  p.context.window = { devicePixelRatio: 2.5 };
  assert.deepEqual(['r', 'w'].map((k) => new URLSearchParams(previewQuery('f=x&p=A', 'a', 22, '', 335)).get(k)), ['2.5', '800'], 'the width in device pixels');
  p.context.window = { devicePixelRatio: 9 };
  assert.equal(new URLSearchParams(previewQuery('f=x&p=A', 'a', 22)).get('r'), '4');
});

test('preview images: the exact image goes into the markup, else the nearest size of the same face and text; the cache is bounded', () => {
  const p = panel();
  const { previewQuery, previewAttrs, storePreview } = p.inner;
  const made = [];
  const revoked = [];
  p.context.URL = { createObjectURL: () => made.push(0) && 'blob:img' + made.length, revokeObjectURL: (url) => revoked.push(url) };
  const shownIds = [];
  p.context.document.querySelectorAll = (selector) => (selector === '[data-pi]' ? shownIds.map((id) => ({ isConnected: true, dataset: { pi: String(id) } })) : []);
  const q = (text, size) => previewQuery('f=x&p=A', text, size, 'Alpha');
  const parse = (h) => ({ cls: attrs(h, 'class')[0], pi: attrs(h, 'data-pi')[0], style: attrs(h, 'style')[0], q: queryOf(h) });
  // Nothing cached: the element waits (pn) and shows nothing.
  assert.deepEqual(parse(previewAttrs('pv', q('直', 22), '"Alpha",sans-serif')), { cls: 'pv pi pn', pi: undefined, style: undefined, q: queryOf(' data-pv="' + q('直', 22) + '"') });
  const blob = { size: 100 };
  const small = storePreview(q('直', 12), blob, 10);
  const big = storePreview(q('直', 40), blob, 40);
  const cases = [
    ['exact', q('直', 40), { cls: 'pv pi pm', pi: String(big.id), style: '--pm:url(blob:img2)' }],
    ['nearest size meanwhile, still waiting', q('直', 30), { cls: 'pv pi pm pn', pi: String(big.id), style: '--pm:url(blob:img2)' }],
    ['nearest below', q('直', 14), { cls: 'pv pi pm pn', pi: String(small.id), style: '--pm:url(blob:img1)' }],
    ['another text has nothing to show', q('骨', 40), { cls: 'pv pi pn', pi: undefined, style: undefined }],
  ];
  for (const [name, query, want] of cases) {
    const { q: _, ...got } = parse(previewAttrs('pv', query, 'x'));
    assert.deepEqual(got, want, name);
  }
  assert.deepEqual(parse(previewAttrs('pv', '', '"Alpha",sans-serif')), { cls: 'pv', pi: undefined, style: 'font-family:"Alpha",sans-serif', q: null },
    'without an image the text shows in the family stack');
  // 13 MB each (decoded) in a cache of 24 MB: the oldest images no element shows go first; the one
  // shown and the one just fetched stay.
  const hq = (text) => 'f=x&p=A&t=' + encodeURIComponent(text) + '&r=4&s=256';
  const one = storePreview(hq('一'), blob, 2500);
  shownIds.push(one.id);
  storePreview(hq('二'), blob, 2500);
  assert.deepEqual(revoked, ['blob:img1', 'blob:img2'], 'the oldest not shown go first');
  storePreview(hq('三'), blob, 2500);
  assert.deepEqual(revoked, ['blob:img1', 'blob:img2', 'blob:img4'], 'the image shown in the page is kept');
  assert.match(attrs(previewAttrs('pv', hq('一'), 'x'), 'class')[0], /^pv pi pm$/);
  assert.match(attrs(previewAttrs('pv', q('直', 40), 'x'), 'class')[0], /pn/, 'an evicted image is asked for again');
  // An image counts its decoded bytes: the width its answer gave, the height its query implies
  // (1.3 × size × ratio); an unknown or absurd width counts as the widest image drawn.
  const widths = [[40, 40], [undefined, 4096], [NaN, 4096], [-3, 4096], [1e9, 4096]];
  widths.forEach(([width, counted], k) => {
    assert.equal(storePreview('f=y&p=B&t=w' + k + '&r=2&s=20', blob, width).bytes, counted * 52 * 4 + blob.size, String(width));
  });
});

test('preview images of a line: each width its own image, the nearest width of the nearest size meanwhile', () => {
  const p = panel();
  const { previewQuery, previewAttrs, storePreview } = p.inner;
  p.context.URL = { createObjectURL: () => 'blob:x', revokeObjectURL: () => {} };
  const q = (size, width) => previewQuery('f=x&p=A', '直', size, 'Alpha', width);
  const blob = { size: 100 };
  const narrow = storePreview(q(40, 160), blob, 40);
  const wide = storePreview(q(40, 320), blob, 40);
  const cases = [
    ['its own width', q(40, 160), 'pv pi pm', narrow],
    ['the nearest width meanwhile', q(40, 288), 'pv pi pm pn', wide],
    ['the nearest size first, then the nearest width', q(36, 170), 'pv pi pm pn', narrow],
    ['no width: the widest meanwhile', q(40, 0), 'pv pi pm pn', wide],
  ];
  for (const [name, query, cls, entry] of cases) {
    const h = previewAttrs('pv', query, 'x');
    assert.deepEqual([attrs(h, 'class')[0], attrs(h, 'data-pi')[0]], [cls, String(entry.id)], name);
  }
});

test('sampleFont: the most used Chinese family of the style, the earliest on a tie, cached until a new list', () => {
  const library = { fonts: { a: { used: 3 }, b: { used: 5 }, c: { used: 5 }, e: { used: 9, st: 'kai' }, x: { used: 99 } } };
  const fams = [
    fam('a', { st: 'hei', langs: ['zh'], t: 1 }),
    fam('b', { st: 'hei', langs: ['zh', 'en'], t: 30 }),
    fam('c', { st: 'hei', langs: ['zh'], t: 20 }),
    fam('x', { st: 'hei', langs: ['en'], t: 0 }),
    fam('e', { st: 'song', langs: ['zh'], t: 5 }),
  ];
  const p = panel({ fams, library });
  const { sampleFont } = p.inner;
  assert.deepEqual(['hei', 'kai', 'song', 'round', 'nope'].map((k) => sampleFont(k)?.id ?? null), ['c', 'e', null, null, null]);
  p.inner.lib.fonts.a.used = 50;
  assert.equal(sampleFont('hei').id, 'c', 'kept until the next family list');
  p.inner.setFams(fams);
  assert.equal(sampleFont('hei').id, 'a');
});

// ---- Rows ----

test('rowHtml: what the info line holds, in order', () => {
  const now = Date.UTC(2026, 0, 10);
  const library = {
    tags: [{ id: 't1', name: '标题', c: '#ff9500' }, { id: 't2', name: '正文', c: 'blue' }],
    fonts: { fav: { fav: true, alias: '我的字体', tags: ['t2', 'gone', 't1'], st: 'kai' } },
    first: { fresh: now - 86400000, plain: 1, fav: 1 },
  };
  const lg = (...covered) => [['zh', '中'], ['tc', '繁'], ['en', '英'], ['ja', '日'], ['ko', '韩'], ['ru', '俄']]
    .map(([key, label]) => (covered.includes(key) ? 'lg y:' : 'lg:') + label);
  const rich = fam('fav', {
    name: '原来', langs: ['zh', 'en', 'ko'], ext: true, on: true,
    faces: [{ ps: 'R', style: '常规', weight: 400 }, { ps: 'B', style: '粗体', weight: 700 }],
  });
  const cases = [
    {
      name: 'plain family, no preview text',
      fam: fam('plain'),
      want: { pv: 'plain', info: ['cnt:1 种样式', ...lg('en')] },
    },
    {
      name: 'new, folder font off, commercial with empty licence',
      fam: fam('fresh', { ext: true, on: false }),
      com: { lic: '' },
      want: {
        info: ['new:新', 'ext:未启用', 'com:商', 'cnt:1 种样式', ...lg('en')],
        titles: ['字体文件夹里的字体，还没启用：点一下就启用并应用', '可商用（据网络整理：免费商用），仅供参考，商用前请自行核实'],
      },
    },
    {
      name: 'alias, preview text, several faces, style class, tags',
      fam: rich,
      com: { name: 'x', lic: 'OFL' },
      pt: '永和九年',
      want: {
        pv: '永和九年',
        info: ['ext y:已启用', 'com:商', 'nm:我的字体', 'old:原名 原来', 'cnt:▸ 2 种样式', 'stl:楷体', ...lg('zh', 'en', 'ko'), 'dots:'],
        titles: ['字体文件夹里的字体，已临时启用，设计软件能用', '可商用（据网络整理：OFL），仅供参考，商用前请自行核实', '原名：原来', '展开样式'],
        // "blue" is no #rrggbb colour: the palette colour at the tag's place is drawn instead.
        dots: [['--c:#f76b15', '正文'], ['--c:#ff9500', '标题']],
        starred: true,
      },
    },
  ];
  for (const c of cases) {
    const p = panel({ fams: [c.fam], library: structuredClone(library) });
    // Installing the list marks families from the library's commercial-use list, which has none.
    if (c.com) c.fam.com = c.com;
    p.inner.S.pt = c.pt || '';
    const html = p.inner.rowHtml(c.fam);
    const info = html.slice(html.indexOf('<div class="info">'), html.indexOf('<div class="acts">'));
    const spans = [...info.matchAll(/<span class="([^"]*)"[^>]*>(.*?)<\/span>/g)].map((m) => m[1] + ':' + unescapeHtml(m[2].replace(/<[^>]*>/g, '')));
    assert.deepEqual(spans, c.want.info, c.name);
    if (c.want.pv) assert.equal(unescapeHtml(html.match(/<div class="pv"[^>]*>([^<]*)/)[1]), c.want.pv, c.name);
    for (const t of c.want.titles || []) assert.ok(attrs(html, 'title').includes(t), `${c.name}: ${t}`);
    if (c.want.dots) assert.deepEqual([...info.matchAll(/<i(?: style="([^"]*)")? title="([^"]*)">/g)].map((m) => [m[1] || '', m[2]]), c.want.dots, c.name);
    assert.equal(/data-fav[^>]*class="starred"/.test(html), Boolean(c.want.starred), c.name);
    assert.match(html, /<div class="acts"><button type="button" data-fav title="收藏"[^>]*>.*<button type="button" data-menu title="更多">/, c.name);
  }
});

test('rowHtml: selection, expanded style lines and every preview carrying its face', () => {
  const family = fam('Multi', {
    name: '多样', zh: '多样', css: 'Multi', files: ['/f/multi.ttc', '/f/it.ttf'],
    faces: [{ ps: 'M-Light', style: 'Light', weight: 300, fi: 0 }, { ps: 'M-Regular', style: 'Regular', weight: 400, fi: 0 }, { ps: 'M-It', style: 'Italic', weight: 400, italic: true, fi: 1 }],
  });
  const p = panel({ fams: [family] });
  Object.assign(p.inner.S, { sel: 'Multi', selFace: 'M-It', fs: 30, pt: '直骨' });
  p.inner.S.open.add('Multi');
  const html = p.inner.rowHtml(family);
  assert.match(html, /^<div class="row sel" data-id="Multi">/);
  // The arrow and the count are one button, so a click on the count expands.
  assert.match(html, /<span class="cnt"><button type="button" data-open title="展开样式">▾ 3 种样式<\/button><\/span>/);
  const lines = [...html.matchAll(/<div data-face="(\d)"( class="sel")?><span( class="sv[^"]*"[^>]*)>([^<]*)<\/span><span>([^<]*)/g)];
  assert.deepEqual(lines.map((m) => [m[1], Boolean(m[2]), m[4], m[5]]), [['0', false, '直骨', 'Light'], ['1', false, '直骨', 'Regular'], ['2', true, '直骨', 'Italic']]);
  const row = html.match(/<div( class="pv[^"]*"[^>]*)>([^<]*)<\/div>/);
  assert.equal(row[2], '直骨', 'the text stays in the element');
  const queries = [row[1], ...lines.map((m) => m[3])].map(queryOf);
  const want = (f, ps, s) => ({ f, p: ps, t: '直骨', n: '多样', r: '1', s });
  assert.deepEqual(queries, [
    want('/f/multi.ttc', 'M-Regular', '30'), want('/f/multi.ttc', 'M-Light', '22'), want('/f/multi.ttc', 'M-Regular', '22'), want('/f/it.ttf', 'M-It', '22'),
  ], 'the row shows the representative face at the list size, each style line its own face at 0.72 × the size');
  for (const m of [row[1], ...lines.map((l) => l[3])]) assert.match(attrs(m, 'class')[0], /\bpi pn$/, 'waiting for its image');
});

test('rowHtml: hostile names, aliases, ids, tags and colours stay text', () => {
  const evil = `x"></div><img src=x onerror=alert(1)>'&`;
  const cssEvil = 'z");background:url(http://evil.test/a);x:("\n}';
  const base = () => ({
    family: fam('f1', {
      name: 'Fam', css: 'Fam', en: 'Fam', zh: '字体', files: ['/f/fam.ttf'],
      faces: [{ ps: 'Fam-R', style: 'R', weight: 400, fi: 0 }, { ps: 'Fam-B', style: 'B', weight: 700, fi: 0 }, { ps: 'Fam-X', style: 'X', weight: 900 }],
    }),
    library: { tags: [{ id: 't1', name: 'tag', c: '#123456' }], fonts: { f1: { alias: 'Alias', tags: ['t1'] } } },
    pt: '永',
  });
  const cases = [
    ['name', (c) => Object.assign(c.family, { name: evil, zh: evil })],
    ['css names', (c) => Object.assign(c.family, { css: cssEvil, en: cssEvil, zh: cssEvil + '\u0000' })],
    ['PostScript name and style', (c) => Object.assign(c.family.faces[0], { ps: cssEvil + evil, style: evil })],
    ['file', (c) => { c.family.files[0] = '/f/' + evil + '&s=999&p=x'; }],
    ['preview text', (c) => { c.pt = evil + '&t=x'; }],
    ['id', (c) => {
      c.family.id = evil;
      c.library.fonts = { [evil]: c.library.fonts.f1 };
    }],
    ['alias', (c) => { c.library.fonts.f1.alias = evil; }],
    ['tag name', (c) => { c.library.tags[0].name = evil; }],
    ['tag colour', (c) => { c.library.tags[0].c = 'red;background:url(http://evil.test/c)'; }],
    ['licence', (c) => { c.family.com = { lic: evil }; }],
  ];
  const shapeOf = (c) => {
    const p = panel({ fams: [c.family], library: c.library });
    p.inner.S.open.add(c.family.id);
    p.inner.S.pt = c.pt;
    const html = p.inner.rowHtml(c.family);
    return { p, html };
  };
  const clean = base();
  clean.family.com = { lic: 'x' };
  // A colour that is not #rrggbb is left out, which takes the dot's style attribute with it.
  const dotless = (html) => shape(html).replace(/\bi style title\b/g, 'i title');
  const want = dotless(shapeOf(clean).html);
  for (const [name, spoil] of cases) {
    const c = base();
    c.family.com = { lic: 'x' };
    spoil(c);
    const { p, html } = shapeOf(c);
    assert.equal(dotless(html), want, name);
    const text = c.pt;
    assert.equal(unescapeHtml(html.match(/<div class="pv[^>]*>([^<]*)/)[1]), text, `${name}: the text stays in the row`);
    const queries = attrs(html, 'data-pv').map((q) => Object.fromEntries(new URLSearchParams(q)));
    assert.deepEqual(queries.map((q) => [q.f, q.p, q.t, q.s]), [
      [c.family.files[0], c.family.faces[0].ps, text, '22'], [c.family.files[0], c.family.faces[0].ps, text, '16'], [c.family.files[0], 'Fam-B', text, '16'],
    ], `${name}: each query round-trips`);
    // The face without a file shows its text in the family's stack.
    const stacks = attrs(html, 'style').filter((s) => s.startsWith('font-family'));
    assert.equal(stacks.length, 1, name);
    assert.deepEqual(declarations(stacks[0]).map(([k]) => k), ['font-family'], name);
    assert.deepEqual(cssStrings(declarations(stacks[0])[0][1]), [...new Set([c.family.css, c.family.zh, c.family.en])].concat('sans-serif'), name);
    assert.ok(!attrs(html, 'style').some((s) => !s.startsWith('font-family') && s.includes('evil')), `${name}: no colour but #rrggbb`);
    assert.equal(attrs(html, 'data-id')[0], c.family.id, `${name}: the id round-trips`);
  }
});

// ---- The virtual list ----

// Rows 58 px high at size 22 (30 + 1.3 × size), every seventh 40 px taller (a wrapped info line),
// 12 px more when drawn with a preview text.
function listPanel(count = 1000) {
  const fams = Array.from({ length: count }, (_, i) => fam('f' + i, { t: count - i }));
  let S = null;
  const heightOf = (id, pt) => 30 + 1.3 * S.fs + (Number(id.slice(1)) % 7 === 0 ? 40 : 0) + (pt ? 12 : 0);
  const list = new FakeList(heightOf);
  const p = panel({ fams, list });
  S = p.inner.S;
  list.ptNow = () => S.pt;
  p.list = list;
  p.paintAt = (top) => {
    list.scrollTop = top;
    p.inner.paintWindow(false);
  };
  return p;
}

test('the window holds the visible rows and 25 beyond each edge; a scroll inside its margin changes nothing', () => {
  const p = listPanel();
  const { list } = p;
  p.inner.renderList();
  assert.deepEqual([p.inner.winA, p.inner.winB], [0, list.rows().length]);
  assert.equal(list.rows()[0], 'f0');
  const fits = () => Math.ceil(list.clientHeight / 58) + 1;
  assert.ok(list.rows().length <= fits() + 25, `${list.rows().length} rows at the top`);
  for (const to of [20000, list.scrollHeight, 9000, 0]) {
    p.paintAt(to);
    const rows = list.rows();
    assert.ok(rows.length <= fits() + 50, `${rows.length} rows at ${to}`);
    const top = list.topRow();
    const i = rows.indexOf(top.id);
    assert.ok(rows[0] === 'f0' || i >= 25, `25 rows above the view at ${to}`);
    assert.ok(rows[rows.length - 1] === 'f999' || rows.length - i >= 25 + 1, `25 rows below the view at ${to}`);
    assert.equal(p.inner.winB - p.inner.winA, rows.length);
    assert.equal(list.scrollHeight, list.kids.reduce((s, k) => s + k.height(), 0));
  }
  p.paintAt(20000);
  const writes = list.writes;
  const edits = list.edits;
  for (const by of [58, 116, -116, 0]) p.paintAt(20000 + by);
  assert.deepEqual([list.writes, list.edits], [writes, edits], 'no DOM change inside the margin');
  p.paintAt(20000 + 40 * 58);
  assert.ok(list.edits > edits, 'leaving the margin paints');
});

test('damaged names draw like any other; a row that cannot be drawn is listed by its name and the rest still draw', () => {
  const p = listPanel(1);
  const { list } = p;
  // Unpaired surrogates in a family's names, its face's PostScript name, its file and the preview
  // text a stored library holds: what a damaged font or file can bring.
  const lone = fam('Lone\ud800AB', {
    name: '\udc00AB', en: 'Lone\ud800AB', css: 'Lone\ud800AB', files: ['/f/\ud800.ttf'],
    faces: [{ ps: 'Lone\udc00-Regular', style: 'Reg\ud800', weight: 400, italic: false, fi: 0 }],
  });
  // A record no rule expected: reading its files fails.
  const odd = fam('Odd');
  Object.defineProperty(odd, 'files', { get: () => { throw new Error('unreadable'); } });
  const fams = [fam('f0'), fam('f1'), lone, odd, fam('f4')];
  p.inner.setFams(fams);
  list.heightOf = () => 58;
  for (const pt of ['', 'x\udc00']) {
    p.inner.S.pt = pt;
    p.inner.renderList();
    assert.deepEqual(list.rows(), fams.map((f) => f.id), `every row is drawn (preview text ${JSON.stringify(pt)})`);
  }
  const row = list.html.slice(list.html.indexOf('data-id="Lone'));
  const query = Object.fromEntries(new URLSearchParams(attrs(row, 'data-pv')[0]));
  assert.deepEqual([query.f, query.p, query.t], ['/f/\ufffd.ttf', 'Lone\ufffd-Regular', 'x\ufffd'], 'the query names the face as the native side reads it');
  const plain = list.html.slice(list.html.indexOf('data-id="Odd"'));
  assert.match(plain, /^data-id="Odd"><div class="pv">Odd<\/div><\/div>/, 'the odd row shows its name');
  const logged = p.logs.filter((l) => l.kind === 'error');
  assert.ok(logged.length >= 1 && logged.every((l) => /Odd/.test(l.args[0])), JSON.stringify(logged.map((l) => String(l.args[0]))));
});

test('a scroll past the margin keeps the rows both windows share and adds or removes only the others', () => {
  const p = listPanel();
  const { list } = p;
  p.inner.renderList();
  p.paintAt(20000);
  // Down by 30 rows and up by 45: each window overlaps the one before. The rows must be those a
  // whole repaint would give, in order, with the spacers standing for exactly the rows left out.
  for (const to of [20000 + 30 * 58, 20000 - 15 * 58, 0, list.scrollHeight]) {
    const before = new Map(list.kids.filter((k) => k.dataset.id !== undefined).map((k) => [k.dataset.id, k]));
    const writes = list.writes;
    p.paintAt(to);
    const rows = list.rows();
    const { winA, winB } = p.inner;
    assert.deepEqual(rows, Array.from({ length: winB - winA }, (_, k) => 'f' + (winA + k)), `rows at ${to}`);
    const kept = rows.filter((id) => before.has(id));
    if (kept.length) {
      assert.equal(list.writes, writes, `no whole repaint at ${to}`);
      for (const id of kept) assert.equal(list.kids.find((k) => k.dataset.id === id), before.get(id), `${id} kept as it was`);
    }
    const top = list.kids[0].height();
    const rowsAbove = Array.from({ length: winA }, (_, k) => p.inner.rowHeight({ id: 'f' + k }));
    assert.ok(Math.abs(top - rowsAbove.reduce((a, b) => a + b, 0)) < 1, `the upper spacer at ${to}`);
    const box = list.kids.find((k) => k.dataset.id === list.topRow().id).getBoundingClientRect();
    assert.ok(box.top <= 0 && box.top + box.height > 0, `the view shows its top row at ${to}`);
  }
});

test('repaints keep the row at the top in place while the estimates above it are corrected', () => {
  const p = listPanel();
  const { list } = p;
  p.inner.renderList();
  p.paintAt(list.scrollHeight);
  for (let step = 0; step < 40; step++) {
    const before = list.topRow();
    p.paintAt(list.scrollTop - 350);
    const moved = 350;
    const row = list.kids.find((k) => k.dataset.id === before.id);
    assert.ok(row, `step ${step}: ${before.id} still painted`);
    const now = row.getBoundingClientRect().top;
    assert.ok(Math.abs(now - (-before.off + moved)) <= 1, `step ${step}: ${before.id} at ${now}, wanted ${-before.off + moved}`);
  }
  assert.ok(Math.abs(p.inner.rowEst - (58.6 + 40 / 7)) < 3, `the estimate ${p.inner.rowEst} is the mean of the rows measured`);
});

test('a size change and a preview text change keep the top row and its offset', async () => {
  const p = listPanel();
  const { list } = p;
  p.inner.renderList();
  p.paintAt(31337);
  const held = list.topRow();
  const check = (what) => {
    const top = list.topRow();
    assert.equal(top.id, held.id, what);
    assert.ok(Math.abs(top.off - held.off) <= 1, `${what}: offset ${top.off}, was ${held.off}`);
  };
  // Frames come when the test runs them: rows left for the frames at rest stay out until then.
  const frames = [];
  p.context.performance = performance;
  p.context.requestAnimationFrame = (fn) => frames.push(fn);
  // Every row in view is painted at each step, to the smallest size, which shows the most rows.
  const covered = (what) => {
    const rows = list.kids.filter((kid) => kid.dataset.id !== undefined);
    const first = rows[0].getBoundingClientRect();
    const last = rows[rows.length - 1].getBoundingClientRect();
    assert.ok(first.top <= 0, `${what}: the first painted row starts at ${first.top}`);
    assert.ok(last.top + last.height >= list.clientHeight || rows[rows.length - 1].dataset.id === 'f999', `${what}: the painted rows end at ${last.top + last.height}`);
  };
  p.inner.setSize(40);
  check('at once, while the slider moves');
  covered('40');
  p.inner.setSize(30);
  check('again');
  covered('30');
  p.inner.setSize(12);
  check('down to the smallest size');
  covered('12');
  // At rest, the rows below the view come back a few a frame.
  const below = () => list.rows().length - list.rows().indexOf(list.topRow().id);
  const before = below();
  for (let k = 0; k < 40 && frames.length; k++) frames.shift()();
  assert.ok(below() > before, `rows below the top row: ${before}, then ${below()} after the frames`);
  delete p.context.requestAnimationFrame;
  p.inner.setSize(30);
  p.clock.tick(150);
  check('after the list is drawn again');
  assert.equal(p.els.body.style.props['--fs'], '30px');
  assert.deepEqual([p.els.fs.value, p.els.fsv.value, p.els.fs.style.props['--p']], ['30', '30', `${(18 / 36) * 100}%`]);
  p.els.pt.value = ' 永和 ';
  p.inner.onPreviewInput();
  p.clock.tick(120);
  assert.equal(p.inner.S.pt, ' 永和 ', 'kept as typed');
  check('after the preview text change');
  p.clock.tick(1000);
  await new Promise((resolve) => setImmediate(resolve));
  const saved = p.calls.filter((c) => c.method === 'saveLibrary').pop().payload.settings;
  assert.deepEqual([saved.fs, saved.pt], [30, ' 永和 ']);
  // refilter still starts from the top.
  p.inner.refilter();
  assert.deepEqual([list.scrollTop, list.rows()[0]], [0, 'f0']);
});

test('revealIndex brings a far row fully into view; rowById compares ids, never builds a selector', () => {
  const p = listPanel();
  const { list } = p;
  p.inner.renderList();
  for (const i of [700, 35, 999, 0]) {
    p.inner.revealIndex(i);
    const row = list.kids.find((k) => k.dataset.id === 'f' + i);
    const box = row.getBoundingClientRect();
    assert.ok(box.top >= -1 && box.top + box.height <= list.clientHeight + 1, `row ${i} at ${box.top}`);
  }
  assert.equal(p.inner.rowById('f0'), list.kids[1]);
  assert.equal(p.inner.rowById('"],*'), null);
  assert.equal(p.inner.rowById('f999'), null);
});

test('an empty list shows the message for its view', () => {
  const cases = [
    [{ view: 'doc' }, [], ['正在读取当前文档用到的字体…']],
    [{ view: 'doc', docFonts: new Set(['nothing']) }, [], ['没有符合条件的字体']],
    [{ view: 'fav' }, [], ['还没有收藏的字体', '点字体右边的 ☆ 收藏']],
    [{ view: 'fav', q: 'zz' }, [], ['没有符合条件的字体', '试试清除筛选'], true],
    [{ view: 'recent' }, [], ['还没有用过的字体']],
    [{ view: 'recent', cover: true, coverSet: new Set() }, [], ['没有符合条件的字体', '试试清除筛选'], true],
    [{ view: 'all', fams: [] }, [], ['没有符合条件的字体']],
    [{ view: 'all' }, ['zh'], ['没有符合条件的字体', '试试清除筛选'], true],
  ];
  for (const [{ fams = [fam('a')], ...state }, langs, lines, narrowed] of cases) {
    const p = panel({ fams });
    Object.assign(p.inner.S, state);
    for (const l of langs) p.inner.S.langs.add(l);
    p.inner.renderList();
    const name = JSON.stringify(state) + langs;
    assert.equal(p.els.list.innerHTML, `<div class="empty">${lines.join('<br>')}</div>`, name);
    assert.equal(p.els.count.innerHTML, '0 个字体家族' + (narrowed ? '<a id="clr" href="#">清除筛选</a>' : ''), name);
  }
  const p = panel({ fams: [fam('a', { com: { lic: '' } })] });
  p.inner.S.feats.add('com');
  p.inner.renderList();
  assert.equal(p.els.comnote.hidden, false);
});

// ---- Toast and dialog ----

test('the tag row: every chip for a few tags; for thousands, the first ones and 更多, every chip on request', () => {
  const chips = (html) => (html.match(/data-tag="/g) || []).length;
  const cases = [
    // [tags, chips drawn, more button]
    [3, 3, ''],
    [5000, 200, '更多'],
  ];
  for (const [n, drawn, more] of cases) {
    const tags = Array.from({ length: n }, (_, i) => ({ id: 't' + i, name: '标签' + i, c: '#3366cc' }));
    const p = panel({ library: { tags } });
    p.els.tags = new FakeEl('tags');
    p.inner.fillTags();
    const html = p.els.tags.innerHTML;
    assert.equal(chips(html), drawn, `${n} tags`);
    assert.equal(/data-more="tg"[^>]*>([^<]*)/.exec(html)?.[1] || '', more, `${n} tags`);
    assert.ok(html.endsWith(more ? '</button>' : '<button type="button" data-a="tags" title="管理标签">＋</button>'), `${n} tags: the add chip stays`);
    if (!more) continue;
    p.inner.toggleGroupOpen('tg');
    assert.equal(chips(p.els.tags.innerHTML), n, 'opened: every chip');
    assert.match(p.els.tags.innerHTML, /data-more="tg" class="more open">收起/);
    p.inner.toggleGroupOpen('tg');
    assert.equal(p.els.tags.innerHTML, html, 'closed again');
    assert.equal(p.inner.lib.settings.open, undefined, 'the tag row\'s state is not stored');
  }
});

test('the tag row past three lines turns long once measured, and is measured again only when its chips, width or fold change', () => {
  const tags = Array.from({ length: 60 }, (_, i) => ({ id: 't' + i, name: '标签' + i, c: '#3366cc' }));
  const p = panel({ library: { tags } });
  const el = new FakeEl('tags');
  let reads = 0;
  let height = 200; // the short row laid out: past three lines
  Object.defineProperty(el, 'scrollHeight', { get: () => (reads++, height) });
  p.els.tags = el;
  p.context.window = { innerWidth: 400 };
  const draw = () => p.inner.renderFilters();
  const long = () => /data-more="tg"/.test(el.innerHTML);
  draw();
  assert.deepEqual([reads, long()], [1, true], 'measured once, then long');
  draw();
  assert.deepEqual([reads, long()], [1, true], 'the same chips in the same width: no measuring');
  tags[5].name = '改名';
  height = 40;
  draw();
  assert.deepEqual([reads, long()], [2, false], 'a renamed chip is measured again');
  p.context.window.innerWidth = 300;
  height = 200;
  draw();
  assert.deepEqual([reads, long()], [3, true], 'another width is measured again');
  p.inner.S.fold = true;
  height = 0;
  draw();
  p.inner.S.fold = false;
  height = 200;
  draw();
  assert.deepEqual([reads, long()], [5, true], 'folded, the row measures nothing that holds once unfolded');
});

test('toast shows plain text and a newer toast restarts the time', () => {
  const p = panel();
  const { toast } = p.els;
  p.inner.toast('<b>一</b>');
  assert.deepEqual([toast.textContent, toast.innerHTML, toast.classes.has('show')], ['<b>一</b>', '', true]);
  p.clock.tick(1500);
  p.inner.toast('二', 1000);
  p.clock.tick(999);
  assert.equal(toast.classes.has('show'), true);
  p.clock.tick(1);
  assert.deepEqual([toast.textContent, toast.classes.has('show')], ['二', false]);
});

test('dialog answers once, and a dialog closed without an answer never answers a later one', async () => {
  const p = panel();
  const { dialog: sheet, dlgOk, dlgNo, dlgInput, dlgMsg, dlgTitle } = p.els;
  const answers = [];
  const ask = (name, options) => p.inner.dialog(options).then((value) => answers.push([name, value]));
  const settle = () => new Promise((resolve) => setImmediate(resolve));

  ask('first', { title: '<i>标题</i>', msg: '<b>说明</b>', input: '名字', value: '旧名', ok: '改名', danger: true });
  assert.deepEqual([dlgTitle.textContent, dlgMsg.innerHTML, dlgMsg.hidden, dlgInput.hidden, dlgInput.placeholder, dlgInput.value],
    ['<i>标题</i>', '<b>说明</b>', false, false, '名字', '旧名']);
  assert.deepEqual([dlgOk.textContent, dlgOk.classes.has('danger'), dlgOk.classes.has('primary'), dlgNo.hidden, sheet.classes.has('show')],
    ['改名', true, false, false, true]);
  p.clock.tick(30);
  assert.equal(dlgInput.focused, 1);
  // Hidden some other way (Escape outside the field): no answer.
  sheet.classes.delete('show');

  ask('second', { title: '删除？', alone: true });
  assert.deepEqual([dlgMsg.hidden, dlgInput.hidden, dlgNo.hidden, dlgOk.textContent, dlgOk.classes.has('primary')], [true, true, true, '确定', true]);
  assert.equal(dlgOk.focused, 1, 'without a field the confirm button has the keys at once');
  dlgOk.fire('click');
  dlgOk.fire('click');
  await settle();
  assert.deepEqual(answers, [['second', true]], 'the first dialog stays unanswered; the second answers once');
  assert.equal(sheet.classes.has('show'), false);

  // Keys aimed at the field, at either button or at nothing in particular.
  const keys = [
    ['Enter in the field', { input: '' }, dlgInput, 'Enter', 'typed'],
    ['Escape in the field', { input: '' }, dlgInput, 'Escape', null],
    ['Enter on the confirm button', {}, dlgOk, 'Enter', true],
    ['Enter on the cancel button', {}, dlgNo, 'Enter', null],
    ['Enter with the focus nowhere', {}, p.els.body, 'Enter', true],
  ];
  for (const [name, options, target, key, want] of keys) {
    answers.length = 0;
    ask(name, { title: 't', ...options });
    dlgInput.value = 'typed';
    const event = p.key(target, key);
    await settle();
    assert.deepEqual(answers, [[name, want]]);
    assert.deepEqual([event.prevented, event.stopped], [true, true], `${name}: the key stays with the dialog`);
  }
  // Escape outside the field is the page's own key (it hides every sheet, the dialog unanswered).
  ask('escape outside', { title: 't' });
  const escape = p.key(dlgOk, 'Escape');
  assert.deepEqual([escape.prevented, escape.stopped], [false, false]);
  dlgNo.fire('click');
  await settle();
  assert.deepEqual(answers.at(-1), ['escape outside', null]);
  answers.length = 0;
  ask('cancel', { title: 't', input: 'x' });
  dlgNo.fire('click');
  await settle();
  assert.deepEqual(answers, [['cancel', null]]);
  for (const el of [dlgOk, dlgNo, dlgInput]) assert.equal(Object.values(el.listeners).flat().length, 0, 'no handler left behind');
  assert.equal(p.keyListeners.length, 0, 'no key handler left behind');
});
