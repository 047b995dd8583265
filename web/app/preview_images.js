// Preview images. The native side draws every preview (a row's line, a style line, a style's sample
// glyph) as a coverage image of one face, served at "preview?" on the page's own origin; the page
// shows it as a CSS mask over the text colour, so themes and selection need no second image. The
// element keeps its text, transparent, for search, copy and screen readers. An image's height
// follows from the size alone (1.3 × size), so a row is laid out before its image arrives.
//
// Elements are made by markup (`previewAttrs`): an image already in the page's cache goes straight
// into the markup, so a row that comes back never blinks; one not there yet marks the element
// (class `pn`) and shows the nearest cached size of the same face and text meanwhile. A watcher on
// the list and the style grid asks for the marked elements' images, those in view first, a few at a
// time; a request whose elements all left the page is dropped or aborted. When the device pixel
// ratio changes (the window moved to a screen of another scale), the panel is drawn again for it.

const PREVIEW_CACHE_BYTES = 24 * 1024 * 1024; // object URLs kept, by decoded size
const PREVIEW_FETCHES = 4; // requests in flight at once
const PREVIEW_FAILED_MAX = 4096;
const PREVIEW_SIZE_MIN = PREVIEW.sizeMin;
const PREVIEW_SIZE_MAX = PREVIEW.sizeMax;

const pvCache = new Map(); // query -> {id, url, bytes, group, s}; oldest use first
const pvGroups = new Map(); // query without its size -> Map(size -> entry)
const pvJobs = new Map(); // query -> {query, els: Set, rank, ctrl}
const pvFailed = new Set(); // queries the native side refused: their text shows instead
let pvBytes = 0;
let pvSeq = 0;
let pvScans = 0;
let pvFlying = 0;
let pvWatch = null;
// The widest image the native side draws: what an image of unknown width counts in the cache.
const PREVIEW_WIDTH_MAX = PREVIEW.widthMax;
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

// The query of one image: the face's source (`faceCss`), the text, the family's name to draw
// should the face fail, the ratio, and the size in CSS pixels last, so that the part before it
// names the same face and text at every size. '' when the face has no source.
function previewQuery(src, text, size, name) {
  if (!src) return '';
  const s = Math.min(PREVIEW_SIZE_MAX, Math.max(PREVIEW_SIZE_MIN, Math.round(size)));
  let q = src + '&t=' + encodeURIComponent(text);
  if (name && name !== text) q += '&n=' + encodeURIComponent(name);
  return q + '&r=' + previewRatio() + '&s=' + s;
}

function previewGroup(query) {
  return query.slice(0, query.lastIndexOf('&s='));
}

function previewSize(query) {
  return Number(query.slice(query.lastIndexOf('&s=') + 3));
}

// The cached image of the query, else the cached size of the same face and text nearest to it.
function previewShown(query) {
  const exact = pvCache.get(query);
  if (exact) {
    // The latest use goes last: eviction takes the oldest first.
    pvCache.delete(query);
    pvCache.set(query, exact);
    return exact;
  }
  const sizes = pvGroups.get(previewGroup(query));
  if (!sizes) return null;
  const want = previewSize(query);
  let best = null;
  for (const entry of sizes.values()) if (!best || Math.abs(entry.s - want) < Math.abs(best.s - want)) best = entry;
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
  const ratio = Number(query.slice(query.lastIndexOf('&r=') + 3, query.lastIndexOf('&s=')));
  return Math.round(previewSize(query) * PREVIEW.lineHeight * (ratio > 0 ? ratio : 1));
}

// Keeps the image, `width` device pixels wide as its answer said; then drops the oldest images
// until the cache fits its budget, except those shown by an element in the page.
function storePreview(query, blob, width) {
  const w = Number.isInteger(width) && width > 0 ? Math.min(width, PREVIEW_WIDTH_MAX) : PREVIEW_WIDTH_MAX;
  const bytes = w * previewPixelHeight(query) * 4 + blob.size;
  const entry = { id: ++pvSeq, url: URL.createObjectURL(blob), bytes, group: previewGroup(query), s: previewSize(query) };
  pvCache.set(query, entry);
  if (!pvGroups.has(entry.group)) pvGroups.set(entry.group, new Map());
  pvGroups.get(entry.group).set(entry.s, entry);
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
    if (sizes && sizes.get(entry.s) === entry) sizes.delete(entry.s);
    if (sizes && !sizes.size) pvGroups.delete(entry.group);
    pvBytes -= entry.bytes;
    URL.revokeObjectURL(entry.url);
  }
}

function jobWanted(job) {
  for (const el of job.els) if (el.isConnected) return true;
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
  found.forEach(([, , el, query], k) => {
    let job = pvJobs.get(query);
    if (!job) {
      job = { query, els: new Set(), rank: 0, ctrl: null };
      pvJobs.set(query, job);
    }
    job.els.add(el);
    job.rank = -scan * 1e6 + k;
  });
  pumpPreviews();
}

// Drops the requests nobody in the page waits for, then starts the best-ranked ones.
function pumpPreviews() {
  for (const [query, job] of pvJobs) {
    if (jobWanted(job)) continue;
    pvJobs.delete(query);
    if (job.ctrl) job.ctrl.abort();
  }
  while (pvFlying < PREVIEW_FETCHES) {
    let best = null;
    for (const job of pvJobs.values()) if (!job.ctrl && (!best || job.rank < best.rank)) best = job;
    if (!best) return;
    fetchPreview(best);
  }
}

async function fetchPreview(job) {
  job.ctrl = new AbortController();
  pvFlying++;
  let entry = null;
  let refused = false;
  try {
    const answer = await fetch('preview?' + job.query, { signal: job.ctrl.signal });
    if (answer.ok) {
      const blob = await answer.blob();
      entry = storePreview(job.query, blob, Number(answer.headers.get(PREVIEW.widthHeader)));
    } else {
      refused = answer.status >= 400 && answer.status < 500;
    }
  } catch (error) {
    if (!job.ctrl.signal.aborted) console.warn('预览图取不到', error);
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
  if (ratio === pvRatioDrawn) return;
  pvRatioDrawn = ratio;
  render();
}

// Run once by the page's start: watches the list and the style grid for elements that wait, and the
// device pixel ratio. A resize looks at the ratio too: a window moved to another screen may change
// both at once, and an engine may tell the size before the media query.
function bindPreviewImages() {
  if (pvWatch || typeof MutationObserver !== 'function') return;
  pvWatch = new MutationObserver(gatherPreviews);
  for (const id of ['list', 'styles']) {
    const el = pageEl(id);
    if (el) pvWatch.observe(el, { childList: true, subtree: true });
  }
  pvRatioDrawn = previewRatio();
  watchPreviewRatio(followPreviewRatio);
  window.addEventListener('resize', followPreviewRatio);
}
