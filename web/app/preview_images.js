// Preview images. The native side draws every preview (a row's line, a style line, a style's sample
// glyph) as a coverage image of one face, served at "preview?" on the page's own origin; the page
// shows it as a CSS mask over the text colour, so themes and selection need no second image. The
// element keeps its text, transparent, for search, copy and screen readers. An image's height
// follows from the size alone (1.3 × size), so a row is laid out before its image arrives. A line's
// query also tells the width the line has, so that a text too long for it ends in an ellipsis drawn
// in the face; the width goes in steps, so that resizing the window asks for few new images.
//
// Elements are made by markup (`previewAttrs`): an image already in the page's cache goes straight
// into the markup, so a row that comes back never blinks; one not there yet marks the element
// (class `pn`) and shows the nearest cached size and width of the same face and text meanwhile. A
// watcher on the list and the style grid asks for the marked elements' images, those in view first
// and more of them at once; a request nobody waits for any more is dropped before it starts. When
// the device pixel ratio changes (the window moved to a screen of another scale), the panel is
// drawn again for it.

const PREVIEW_CACHE_BYTES = 24 * 1024 * 1024; // object URLs kept, by decoded size
// Requests in flight at once: while a line in view waits, and while only lines outside the view do.
// The native side cannot drop a request once sent, so what is in flight when the view jumps is
// drawn before the new view's lines: the second figure bounds that wait, the first lets the view's
// lines overlap their round trips with the drawing.
const PREVIEW_FETCHES = 8;
const PREVIEW_FETCHES_AHEAD = 3;
const PREVIEW_FAILED_MAX = 4096;
const PREVIEW_SIZE_MIN = PREVIEW.sizeMin;
const PREVIEW_SIZE_MAX = PREVIEW.sizeMax;

const pvCache = new Map(); // query -> {id, url, bytes, group, key, s, w}; oldest use first
const pvGroups = new Map(); // query without its width and size -> Map('size width' -> entry)
const pvJobs = new Map(); // query -> {query, els: Set, rank, near, started}
const pvFailed = new Set(); // queries the native side refused: their text shows instead
let pvBytes = 0;
let pvSeq = 0;
let pvScans = 0;
let pvFlying = 0;
let pvWatch = null;
// The widest image the native side draws: what an image of unknown width counts in the cache.
const PREVIEW_WIDTH_MAX = PREVIEW.widthMax;
// The width of a line goes in steps of this many CSS pixels, rounded down.
const PREVIEW_WIDTH_STEP = 16;
// Where the lines end, from app.css: the list's scroll bar (8 px, counted whether shown or not, so
// that a list growing one does not ask again) and a row's side padding (22 px); a row's line keeps
// 46 px free for the action buttons; a style line sits behind the column's indent (15 px), its own
// padding (12 px) and the gap before its style name (8 px), set in 11 px system-ui.
const ROW_INSET = 30;
const ROW_BUTTONS = 46;
const STYLE_INSET = 35;
const STYLE_NAME_FONT = '11px system-ui, sans-serif';
const STYLE_NAMES_MAX = 512;
let pvListWidth = -1; // the list's CSS width at the last look, -1 until looked at again
let pvMeasure = null; // the canvas context that measures style names
const pvNameWidths = new Map(); // style name -> CSS width
let pvRatioQuery = null; // the media query that notices the next change of the device pixel ratio
let pvRatioDrawn = 1; // the device pixel ratio the panel was last drawn for

// The device pixel ratio the images are drawn for, 1 to 4.
function previewRatio() {
  const r = typeof window === 'undefined' ? 1 : Number(window.devicePixelRatio);
  return Number.isFinite(r) ? Math.min(PREVIEW.ratioMax, Math.max(PREVIEW.ratioMin, Math.round(r * 100) / 100)) : 1;
}

// The CSS height of the box an image of `size` fills: its device-pixel height, round(1.3 × size ×
// ratio), over the ratio, so the image lands on the screen's pixels one to one, neither scaled nor
// blurred (1.3 × size alone is fractional at most sizes).
function previewBoxHeight(size) {
  const r = previewRatio();
  const s = Math.min(PREVIEW_SIZE_MAX, Math.max(PREVIEW_SIZE_MIN, Math.round(size)));
  return Math.round(s * PREVIEW.lineHeight * r) / r;
}

// The list's CSS width, read once after each resize: never in a scroll.
function previewListWidth() {
  if (pvListWidth < 0) {
    const list = pageEl('list');
    const width = list ? Number(list.offsetWidth) : 0;
    // A list not laid out yet is looked at again next time.
    pvListWidth = Number.isFinite(width) && width > 0 ? width : -1;
  }
  return Math.max(0, pvListWidth);
}

// The CSS width of a row's preview line before the action buttons; 0 while the list has none.
function previewLineWidth() {
  const list = previewListWidth();
  return list ? Math.max(1, list - ROW_INSET - ROW_BUTTONS) : 0;
}

function styleNameWidth(name) {
  let width = pvNameWidths.get(name);
  if (width !== undefined) return width;
  if (!pvMeasure && typeof document.createElement === 'function') {
    const canvas = document.createElement('canvas');
    pvMeasure = canvas && typeof canvas.getContext === 'function' ? canvas.getContext('2d') : null;
    if (pvMeasure) pvMeasure.font = STYLE_NAME_FONT;
  }
  // Without a canvas, a generous guess: the line ends early rather than under the name.
  width = pvMeasure ? Math.ceil(pvMeasure.measureText(name).width) : name.length * 11;
  if (pvNameWidths.size >= STYLE_NAMES_MAX) pvNameWidths.clear();
  pvNameWidths.set(name, width);
  return width;
}

// The CSS width of a style line's preview, left of the face's style name; 0 while unknown.
function styleLineWidth(styleName) {
  const list = previewListWidth();
  return list ? Math.max(1, list - ROW_INSET - STYLE_INSET - styleNameWidth(String(styleName || ''))) : 0;
}

// The `w` of a query: the line's CSS width rounded down to its step (a line narrower than one step
// keeps its width), in device pixels; 0 = no limit.
function previewWidthParam(width, ratio) {
  if (!(width > 0)) return 0;
  const stepped = width >= PREVIEW_WIDTH_STEP ? Math.floor(width / PREVIEW_WIDTH_STEP) * PREVIEW_WIDTH_STEP : Math.floor(width);
  return Math.max(1, Math.floor(stepped * ratio));
}

// A text as the native side lays it out: its first `PREVIEW.textMax` code points and one more,
// which tells that it goes on (the line then ends in an ellipsis). The preview field holds 60
// characters, but a family's name, previewed while the field is empty, may be longer than any line.
function previewText(text) {
  const s = String(text);
  if (s.length <= PREVIEW.textMax + 1) return s; // never more code points than UTF-16 units
  let end = 0;
  for (let n = 0; n <= PREVIEW.textMax; n++) end += s.codePointAt(end) > 0xffff ? 2 : 1;
  return s.slice(0, end);
}

// The query of one image: the face's source (`faceCss`), the text, the family's name to draw
// should the face fail, the ratio, the width of the line (`width` CSS pixels; none for a glyph)
// and the size in CSS pixels last. Without the size and the width it names the same face and
// text at every size. '' when the face has no source.
function previewQuery(src, text, size, name, width) {
  if (!src) return '';
  const s = Math.min(PREVIEW_SIZE_MAX, Math.max(PREVIEW_SIZE_MIN, Math.round(size)));
  const ratio = previewRatio();
  const shown = previewText(text);
  const fallback = name ? previewText(name) : '';
  let q = src + '&t=' + uriPart(shown);
  if (fallback && fallback !== shown) q += '&n=' + uriPart(fallback);
  q += '&r=' + ratio;
  const w = previewWidthParam(width, ratio);
  if (w) q += '&w=' + w;
  return q + '&s=' + s;
}

// The ratio, the width (0 = none) and the size of a query, read after its last text: the face's
// names and the texts come first, percent-encoded, so no "&r=" of theirs is taken for the ratio.
function previewTail(query) {
  const at = query.lastIndexOf('&r=');
  const tail = { at, r: NaN, w: 0, s: NaN };
  for (const pair of query.slice(at + 1).split('&')) {
    const name = pair.slice(0, 2);
    if (name === 'r=' || name === 'w=' || name === 's=') tail[pair[0]] = Number(pair.slice(2)) || (pair[0] === 'w' ? 0 : NaN);
  }
  return tail;
}

function previewGroup(query) {
  const tail = previewTail(query);
  return query.slice(0, tail.at) + '&r=' + tail.r;
}

// The cached image of the query, else the cached image of the same face and text nearest to it:
// in size first, then in width.
function previewShown(query) {
  const exact = pvCache.get(query);
  if (exact) {
    // The latest use goes last: eviction takes the oldest first.
    pvCache.delete(query);
    pvCache.set(query, exact);
    return exact;
  }
  const kept = pvGroups.get(previewGroup(query));
  if (!kept) return null;
  const want = previewTail(query);
  const apart = (entry) => Math.abs(entry.s - want.s) * PREVIEW_WIDTH_MAX * 2 + Math.abs((entry.w || PREVIEW_WIDTH_MAX) - (want.w || PREVIEW_WIDTH_MAX));
  let best = null;
  for (const entry of kept.values()) if (!best || apart(entry) < apart(best)) best = entry;
  return best;
}

// The attributes of a previewing element: its classes (`cls`, plus `pi` while an image stands for
// its text), the query, and the image it shows now. Without a query (a face without a file) the
// text shows in `stack`.
function previewAttrs(cls, query, stack) {
  if (!query || pvFailed.has(query)) {
    return ' class="' + cls + '"' + (stack ? ' style="' + esc('font-family:' + stack) + '"' : '');
  }
  const shown = previewShown(query);
  const exact = shown && pvCache.get(query) === shown;
  let h = ' class="' + cls + ' pi' + (shown ? ' pm' : '') + (exact ? '' : ' pn') + '" data-pv="' + esc(query) + '"';
  if (shown) h += ' data-pi="' + shown.id + '" style="--pm:url(' + shown.url + ')"';
  return h;
}

function showPreview(el, entry) {
  el.style.setProperty('--pm', 'url(' + entry.url + ')');
  el.dataset.pi = String(entry.id);
  el.classList.add('pm');
}

// No image for the element (outside the preview scope, gone, a bad query): its text shows after all.
function previewRefused(el) {
  el.classList.remove('pi', 'pm', 'pn');
  el.style.removeProperty('--pm');
}

// The image's height in device pixels, round(1.3 × size × ratio), from its own query.
function previewPixelHeight(query) {
  const { r, s } = previewTail(query);
  return Math.round(s * PREVIEW.lineHeight * (r > 0 ? r : 1));
}

// Keeps the image, `width` device pixels wide as its answer said; then drops the oldest images
// until the cache fits its budget, except those shown by an element in the page.
function storePreview(query, blob, width) {
  const w = Number.isInteger(width) && width > 0 ? Math.min(width, PREVIEW_WIDTH_MAX) : PREVIEW_WIDTH_MAX;
  const bytes = w * previewPixelHeight(query) * 4 + blob.size;
  const { s, w: lineWidth } = previewTail(query);
  const entry = { id: ++pvSeq, url: URL.createObjectURL(blob), bytes, group: previewGroup(query), key: s + ' ' + lineWidth, s, w: lineWidth };
  pvCache.set(query, entry);
  if (!pvGroups.has(entry.group)) pvGroups.set(entry.group, new Map());
  pvGroups.get(entry.group).set(entry.key, entry);
  pvBytes += entry.bytes;
  if (pvBytes > PREVIEW_CACHE_BYTES) evictPreviews(entry);
  return entry;
}

// `fresh`, the image just stored, is about to be shown and stays too.
function evictPreviews(fresh) {
  const shown = new Set();
  for (const el of document.querySelectorAll('[data-pi]')) if (el.isConnected) shown.add(Number(el.dataset.pi));
  for (const [query, entry] of pvCache) {
    if (pvBytes <= PREVIEW_CACHE_BYTES) break;
    if (entry === fresh || shown.has(entry.id)) continue;
    pvCache.delete(query);
    const sizes = pvGroups.get(entry.group);
    if (sizes && sizes.get(entry.key) === entry) sizes.delete(entry.key);
    if (sizes && !sizes.size) pvGroups.delete(entry.group);
    pvBytes -= entry.bytes;
    URL.revokeObjectURL(entry.url);
  }
}

function jobWanted(job) {
  for (const el of job.els) if (el.isConnected && el.dataset.pv === job.query) return true;
  return false;
}

// Gathers the elements that still wait for their image, nearest to the view first: a list row's
// distance is how many rows it lies outside those in view (the virtual list knows each painted
// row's index, so nothing is measured); the style grid's glyphs sit above the list and count as in
// view. Ties keep the page's order. Later gatherings come before earlier ones, since they follow
// the view.
function gatherPreviews() {
  const waiting = document.querySelectorAll('.pn');
  if (!waiting.length) return pumpPreviews();
  const list = pageEl('list');
  const rows = list ? paintedIndex(list) : new Map();
  const scan = ++pvScans;
  const found = [];
  let order = 0;
  for (const el of waiting) {
    const query = el.dataset.pv;
    if (!query) continue;
    const row = rows.size ? el.closest('.row') : null;
    const i = row ? rows.get(row) : undefined;
    found.push([i === undefined ? 0 : rowsFromView(i), order++, el, query]);
  }
  found.sort((a, b) => a[0] - b[0] || a[1] - b[1]);
  found.forEach(([away, , el, query], k) => {
    let job = pvJobs.get(query);
    if (!job) {
      job = { query, els: new Set(), rank: 0, near: false, started: false };
      pvJobs.set(query, job);
    }
    job.els.add(el);
    job.rank = -scan * 1e6 + k;
    job.near = away === 0;
  });
  pumpPreviews();
}

// Drops the requests nobody in the page waits for that have not started (one under way is drawn
// anyway, and its image is kept), then starts the best-ranked ones.
function pumpPreviews() {
  for (const [query, job] of pvJobs) if (!job.started && !jobWanted(job)) pvJobs.delete(query);
  for (;;) {
    let best = null;
    for (const job of pvJobs.values()) if (!job.started && (!best || job.rank < best.rank)) best = job;
    if (!best || pvFlying >= (best.near ? PREVIEW_FETCHES : PREVIEW_FETCHES_AHEAD)) return;
    fetchPreview(best);
  }
}

async function fetchPreview(job) {
  job.started = true;
  pvFlying++;
  let entry = null;
  let refused = false;
  try {
    const answer = await fetch('preview?' + job.query);
    if (answer.ok) {
      const blob = await answer.blob();
      entry = storePreview(job.query, blob, Number(answer.headers.get(PREVIEW.widthHeader)));
    } else {
      refused = answer.status >= 400 && answer.status < 500;
    }
  } catch (error) {
    console.warn('预览图取不到', error);
  }
  pvFlying--;
  if (pvJobs.get(job.query) === job) pvJobs.delete(job.query);
  if (refused) {
    if (pvFailed.size >= PREVIEW_FAILED_MAX) pvFailed.clear();
    pvFailed.add(job.query);
  }
  // Without an image (refused, or the native side failed) the element shows its text.
  for (const el of job.els) {
    if (!el.isConnected || el.dataset.pv !== job.query) continue;
    el.classList.remove('pn');
    if (entry) showPreview(el, entry);
    else previewRefused(el);
  }
  pumpPreviews();
}

// Calls `changed` once the device pixel ratio differs from the one in force now, and keeps
// following it: a media query matches one ratio only, so each change asks anew for the next.
function watchPreviewRatio(changed) {
  if (typeof window === 'undefined' || typeof window.matchMedia !== 'function') return;
  const query = window.matchMedia('(resolution: ' + window.devicePixelRatio + 'dppx)');
  // Held here: a query list nothing holds may be collected, its listener with it.
  pvRatioQuery = query;
  query.addEventListener('change', () => {
    watchPreviewRatio(changed);
    changed();
  }, { once: true });
}

// The panel drawn again when the device pixel ratio is no longer the one it was drawn for: box
// heights and image queries follow it.
function followPreviewRatio() {
  const ratio = previewRatio();
  if (ratio === pvRatioDrawn) return false;
  pvRatioDrawn = ratio;
  render();
  return true;
}

// The width a painted line's query should tell now; -1 for an element without one (a glyph).
function lineWidthParam(el, query) {
  if (!/&w=\d+&s=/.test(query)) return -1;
  const width = el.classList.contains('sv') ? styleLineWidth(el.nextElementSibling ? el.nextElementSibling.textContent : '') : previewLineWidth();
  return previewWidthParam(width, previewRatio());
}

// After a resize: the lines whose width crossed a step ask for their image at the new width,
// showing the old one until it arrives; the others ask for nothing.
function followPreviewWidth() {
  pvListWidth = -1;
  let changed = false;
  for (const el of document.querySelectorAll('#list [data-pv]')) {
    const query = el.dataset.pv;
    // A line whose image was refused shows its text at any width.
    if (!el.classList.contains('pi')) continue;
    const w = lineWidthParam(el, query);
    if (w < 0) continue;
    const next = w ? query.replace(/&w=\d+&s=/, '&w=' + w + '&s=') : query;
    if (next === query) continue;
    el.dataset.pv = next;
    const exact = pvCache.get(next);
    if (exact) {
      el.classList.remove('pn');
      showPreview(el, exact);
    } else {
      el.classList.add('pn');
      changed = true;
    }
  }
  if (changed) gatherPreviews();
}

function onPreviewResize() {
  pvListWidth = -1;
  if (!followPreviewRatio()) followPreviewWidth();
}

// Run once by the page's start: watches the list and the style grid for elements that wait, and the
// device pixel ratio. A resize looks at the ratio too (a window moved to another screen may change
// both at once, and an engine may tell the size before the media query), and at the lines' width.
function bindPreviewImages() {
  if (pvWatch || typeof MutationObserver !== 'function') return;
  pvWatch = new MutationObserver(gatherPreviews);
  for (const id of ['list', 'styles']) {
    const el = pageEl(id);
    if (el) pvWatch.observe(el, { childList: true, subtree: true });
  }
  pvRatioDrawn = previewRatio();
  watchPreviewRatio(followPreviewRatio);
  window.addEventListener('resize', onPreviewResize);
}
