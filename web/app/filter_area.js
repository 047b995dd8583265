// Drawing the view tabs and the filter area: languages, tag chips, and the style and feature groups
// with their counts and collapsible heads. What clicks on them do lives in filter_controls.js.

const FW_DELAY = 120;

let lastFW = 0; // viewport width at the last width-driven redraw of the filter area
let fwTimer = null;

const ICONS = {
  funnel: '<path d="M2.5 3.5h11l-4.2 5v4l-2.6 1.3V8.5z"/>',
  chevron: '<path d="M4.5 6.5L8 10l3.5-3.5"/>',
  star: '<path d="M8 2.5l1.7 3.5 3.8.5-2.8 2.6.7 3.8L8 11.1 4.6 12.9l.7-3.8-2.8-2.6 3.8-.5z"/>',
  dots: '<path d="M3.5 8h.01M8 8h.01M12.5 8h.01"/>',
  com: '<circle cx="8" cy="8" r="5.5"/><path d="M5.8 5.5L8 8l2.2-2.5M8 8v3.5M6.3 8.8h3.4"/>',
  var: '<path d="M2.5 5h11M2.5 11h11"/><circle cx="6" cy="5" r="1.5"/><circle cx="10.5" cy="11" r="1.5"/>',
  multi: '<path d="M3 6h7v7H3z"/><path d="M6 3h7v7"/>',
  mono: '<path d="M4 3.5v9M8 3.5v9M12 3.5v9"/>',
  open: '<path d="M4 7.5h8v6H4z"/><path d="M6 7.5V5a2 2 0 0 1 4 0"/>',
  big: '<path d="M3 3h10v10H3zM3 8h10M8 3v10"/>',
  on: '<circle cx="8" cy="8" r="5.5"/><path d="M5.5 8l2 2 3-3.5"/>',
  off: '<circle cx="8" cy="8" r="5.5"/><path d="M5.5 8h5"/>',
};

function icon(name) {
  return '<svg class="ic" viewBox="0 0 16 16">' + (ICONS[name] || '') + '</svg>';
}

// A tag colour is drawn only in the form the panel writes, "#" and six hex digits.
function tagColour(tag) {
  return typeof tag.c === 'string' && /^#[0-9a-fA-F]{6}$/.test(tag.c) ? tag.c : '';
}

// The colour a tag is drawn in everywhere: its own when it is "#rrggbb", else the palette colour
// at its place among the tags. The stored value stays as it is.
function tagPaint(tag, index) {
  return tagColour(tag) || PALETTE[index % PALETTE.length];
}

function libTags() {
  return Array.isArray(lib.tags) ? lib.tags.filter(isObject) : [];
}

function renderViews() {
  const el = pageEl('views');
  if (!el) return;
  const counts = drawingWithOneBasePass(viewCounts);
  let h = '';
  for (const v of VIEWS) {
    h += '<button type="button" data-v="' + esc(v.key) + '"' + (S.view === v.key ? ' class="on"' : '') + '>' +
      esc(v.label) + '<span>' + esc(counts[v.key]) + '</span></button>';
  }
  const n = actCount();
  h += '<span class="sp"></span><button type="button" id="ftog"' + (S.fold ? '' : ' class="on"') +
    ' title="' + (S.fold ? '展开' : '收起') + '筛选">' + icon('funnel') +
    (S.fold && n ? '<span class="badge">' + n + '</span>' : '') + '</button>';
  fillHtml(el, h);
  pageEl('filters')?.classList.toggle('fold', S.fold);
}

// The two collapsible groups of the filter area.
const GROUPS = {
  st: { head: 'ghs', body: 'styles', title: '中文风格', chosen: () => S.styles, attr: 'st', names: STYLES },
  ft: { head: 'ghf', body: 'feats', title: '字体特征', chosen: () => S.feats, attr: 'ft', names: FEATS },
};

function groupOpen(key) {
  const open = isObject(lib.settings) ? lib.settings.open : null;
  return Boolean(isObject(open) && open[key]);
}

// A closed group shows its first line only.
function clipGroup(key) {
  pageEl(GROUPS[key].body)?.classList.toggle('clip', !groupOpen(key));
}

// What a group head needs from the drawn group. Reads layout, so the filter area clips and
// measures both groups before it writes either head: one layout instead of two.
function measureGroup(key) {
  const g = GROUPS[key];
  const body = pageEl(g.body);
  const open = groupOpen(key);
  const found = { open, over: false, hidden: [] };
  if (!body) return found;
  found.over = body.scrollHeight > body.clientHeight + 2;
  const chosen = g.chosen();
  const first = body.firstElementChild;
  if (open || !chosen.size || !first) return found;
  const top = first.getBoundingClientRect().top;
  for (const item of body.children) {
    const value = item.dataset[g.attr];
    if (chosen.has(value) && item.getBoundingClientRect().top - top > 4) {
      const known = g.names.find((entry) => entry.key === value);
      found.hidden.push(known ? known.name || known.label : value);
    }
  }
  return found;
}

function drawGroupHead(key, m) {
  const g = GROUPS[key];
  const head = pageEl(g.head);
  if (!head) return;
  let h = '<span>' + esc(g.title) + '</span>';
  if (m.hidden.length) h += '<span class="hid" title="已选（被收起）">已选 ' + esc(m.hidden.join('、')) + '</span>';
  if (g.chosen().size) h += '<button type="button" data-clr="' + key + '">清除</button>';
  if (m.over || m.open) {
    h += '<button type="button" data-more="' + key + '" class="more' + (m.open ? ' open' : '') + '">' +
      (m.open ? '收起' : '更多') + icon('chevron') + '</button>';
  }
  head.innerHTML = h;
}

function groupHead(key) {
  if (!GROUPS[key]) return;
  clipGroup(key);
  drawGroupHead(key, measureGroup(key));
}

function langsHtml() {
  return LANGS.map((lang) => '<button type="button" data-l="' + esc(lang.key) + '"' + (S.langs.has(lang.key) ? ' class="on"' : '') +
    ' title="' + esc(langTitle(lang)) + '">' + esc(lang.label) + '</button>').join('');
}

// The tag row shows every chip while they take at most TAG_LINES lines. Beyond that it shows its
// first lines and a "更多" button, as the style and feature groups do, and puts at most
// TAG_SHORT_MAX chips into the page: a library of thousands of tags would otherwise be laid out
// chip by chip at every start. Opened, the chips go in blocks of TAG_BLOCK that the web view lays
// out only when they scroll into view. Whether the row is open lasts for the run.
const TAG_LINES = 3;
const TAG_SHORT_MAX = 200;
const TAG_BLOCK = 500;
// Three lines of chips (20.8 px each, 4 px apart) and no part of a fourth.
const TAG_CLIP_PX = 71;

let tagsOpen = false;

function tagChipHtml(tag, i) {
  const c = tagPaint(tag, i);
  return '<button type="button" data-tag="' + esc(tag.id) + '"' + (S.tags.has(tag.id) ? ' class="on"' : '') +
    (c ? ' style="--c:' + c + ';--cs:' + c + '33"' : '') + '><span class="dot"></span>' + esc(tag.name) + '</button>';
}

function tagTailHtml(tags) {
  let h = '';
  if (S.tags.size > 1) h += '<button type="button" id="logic" title="多个标签的组合方式">' + (S.logic === 'or' ? '满足任一' : '同时满足') + '</button>';
  return h + '<button type="button" data-a="tags" title="管理标签">' + (tags.length ? '＋' : '＋ 新建标签') + '</button>';
}

function tagsHtml() {
  const tags = libTags();
  return tags.map(tagChipHtml).join('') + tagTailHtml(tags);
}

// The long row: the chips in their own box (clipped to the first lines unless open), then the
// logic button, the add chip and the "更多" / "收起" button on the line below.
function longTagsHtml() {
  const tags = libTags();
  let h = '<div class="tclip' + (tagsOpen ? '' : ' clip') + '">';
  if (tagsOpen) {
    for (let at = 0; at < tags.length; at += TAG_BLOCK) {
      h += '<div class="tblock">';
      for (let i = at; i < Math.min(tags.length, at + TAG_BLOCK); i++) h += tagChipHtml(tags[i], i);
      h += '</div>';
    }
  } else {
    for (let i = 0; i < Math.min(tags.length, TAG_SHORT_MAX); i++) h += tagChipHtml(tags[i], i);
  }
  h += '</div>' + tagTailHtml(tags);
  return h + '<button type="button" data-more="tg" class="more' + (tagsOpen ? ' open' : '') + '">' +
    (tagsOpen ? '收起' : '更多') + icon('chevron') + '</button>';
}

// Whether the short row passed TAG_LINES, for the markup, width and fold it was measured with: a
// drawing that puts the same chips into the same width knows the answer without laying them out.
let tagsFit = null;

function tagsFitKey(html) {
  const width = typeof window !== 'undefined' ? window.innerWidth : 0;
  return (S.fold ? 'f' : 'u') + width + '|' + html;
}

// Draws the tag row: every chip when the library has few enough to measure, and the long row when
// they pass the first lines. Returns the measuring still to do (a read of the laid-out row, then
// perhaps the long row), or null when none is: a whole drawing writes first and reads once.
function fillTags() {
  const el = pageEl('tags');
  if (!el) return null;
  if (libTags().length > TAG_SHORT_MAX) {
    fillHtml(el, longTagsHtml());
    return null;
  }
  const html = tagsHtml();
  const key = tagsFitKey(html);
  if (tagsFit && tagsFit.key === key) {
    fillHtml(el, tagsFit.long ? longTagsHtml() : html);
    return null;
  }
  fillHtml(el, html);
  return () => {
    const long = el.scrollHeight > TAG_CLIP_PX + 2;
    tagsFit = { key, long };
    if (long) fillHtml(el, longTagsHtml());
  };
}

// The markup last put into each part of the filter area: a drawing that would put the same again
// (a keystroke leaves the languages and tags as they are) leaves the part alone.
const filledHtml = new WeakMap();

function fillHtml(el, html) {
  if (filledHtml.get(el) === html) return;
  el.innerHTML = html;
  filledHtml.set(el, html);
}

function toggleTagsOpen() {
  tagsOpen = !tagsOpen;
  const measure = fillTags();
  if (measure) measure();
}

// A style's glyph box shows the glyph drawn in the sample family's face, 15 px as the grid lays
// it out; without a sample family, in the page's own font.
const GLYPH_SIZE = 15;

function glyphAttrs(sample, glyph) {
  if (!sample) return ' class="g"';
  const face = repFace(sample);
  return previewAttrs('g', previewQuery(face ? faceCss(face.ps, sample, face) : '', glyph, GLYPH_SIZE, glyph), ff(sample));
}

function stylesHtml(counts) {
  return STYLES.map((style) => {
    const n = counts.get(style.key) || 0;
    const cls = [S.styles.has(style.key) ? 'on' : '', n ? '' : 'zero'].filter(Boolean).join(' ');
    const sample = sampleFont(style.key);
    return '<button type="button" data-st="' + esc(style.key) + '"' + (cls ? ' class="' + cls + '"' : '') +
      ' title="' + esc(style.name + '（只含中文字体）') + '"><span' + glyphAttrs(sample, style.glyph) + '>' +
      esc(style.glyph) + '</span><span>' + esc(style.name) + '</span><span class="n">' + n + '</span></button>';
  }).join('');
}

function featsHtml(counts) {
  const folder = famList().some((fam) => fam.ext);
  return FEATS.filter((f) => folder || !FOLDER_FEATS.has(f.key)).map((f) =>
    '<button type="button" data-ft="' + esc(f.key) + '"' + (S.feats.has(f.key) ? ' class="on"' : '') + ' title="' + esc(f.title) + '">' +
      icon(f.key) + '<span>' + esc(f.label) + '</span><span class="n">' + counts.get(f.key) + '</span></button>').join('');
}

// The filter area's writes: its parts' markup and the groups' clips. Returns what is left, the
// group heads, which read the layout: a whole drawing runs it after the list is drawn too, so that
// one layout serves both.
function fillFilters() {
  const counts = drawingWithOneBasePass(groupCounts);
  const fill = (id, html) => {
    const el = pageEl(id);
    if (el) fillHtml(el, html);
  };
  fill('langs', langsHtml());
  fill('styles', stylesHtml(counts.st));
  fill('feats', featsHtml(counts.ft));
  clipGroup('st');
  clipGroup('ft');
  const measureTags = fillTags();
  return () => {
    // The tag row measures itself first; the groups below read the same layout.
    if (measureTags) measureTags();
    const measured = { st: measureGroup('st'), ft: measureGroup('ft') };
    drawGroupHead('st', measured.st);
    drawGroupHead('ft', measured.ft);
    if (typeof window !== 'undefined') lastFW = window.innerWidth;
  };
}

function renderFilters() {
  fillFilters()();
}

// The clip and the "更多" buttons follow the line breaks, which only a width change moves. Resizes
// that keep the width leave the area alone, so buttons under the pointer are not replaced.
function onFilterResize() {
  clearTimeout(fwTimer);
  fwTimer = setTimeout(() => {
    fwTimer = null;
    if (window.innerWidth === lastFW) return;
    lastFW = window.innerWidth;
    renderFilters();
  }, FW_DELAY);
}
