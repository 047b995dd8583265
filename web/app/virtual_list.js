// The font list as a virtual list: only the rows around the visible part are in the page, between
// two spacers that stand for the others. Rows differ in height (font size, expanded styles, wrapped
// info lines), so every painted row is measured and the others are estimated from their mean.

const WIN_OVER = 25; // rows painted beyond each edge of the visible part
// A scroll paints once fewer than this many painted rows lie beyond the view on either side, so a
// steady scroll adds a few rows every frame rather than a whole margin every few frames.
const WIN_SLACK = 18;
const ROW_GUESS = 60;
// A forced paint (a new list: start-up, a keystroke, a filter) lays out the visible rows, WIN_NEAR_UP
// above and WIN_NEAR_DOWN below at once; the rest of the WIN_OVER rows below the view come in later
// frames while the list is at rest, those above with the paints of a scroll up. Every row entering
// the page costs its layout, and a whole window of new rows made the slowest frames. The rows
// above are more: a row measured only when it scrolls in from above moves the rows below it by
// its estimate's error. A jump (nothing painted is in the new window) paints the whole window; a
// scroll that keeps part of it adds the margin on the side it moves to.
const WIN_NEAR_UP = 8;
const WIN_NEAR_DOWN = 4;
const FILL_ROWS = 3; // rows added in one frame at rest, one at a time
const FILL_MS = 6; // no further row in a frame once its rows took this long

let cur = []; // the filtered list in display order
let winA = 0; // rows winA to winB - 1 of cur are in the page
let winB = 0;
let viewA = 0; // rows viewA to viewB - 1 were in view at the last paint
let viewB = 0;
const rowH = new Map(); // family id -> height when last painted
let rowEst = 0; // mean height of the collapsed rows at the last paint; 0 = none yet
let hKey = ''; // size, list width and preview text the heights in rowH belong to

// tops[i] is where row i starts, tops[cur.length] the height of the whole list. Rebuilt only when
// the list or a height changed, so that a scroll costs two binary searches.
let tops = new Float64Array(1);
let topsValid = false;

let listBound = false;
let viewH = 0; // the list's visible height when the page was last read
let viewW = 0; // the list's inner width when the page was last read

// The window the last paint aimed at (rows wantA to wantB - 1), whose rows below the view the
// frames at rest fill in; whether a paint was asked for since the last such frame; the frame
// requested, 0 when none.
let wantA = 0;
let wantB = 0;
let listMoved = false;
let fillFrame = 0;

function rowHeight(fam) {
  const h = rowH.get(fam.id);
  return h !== undefined ? h : rowEst || ROW_GUESS;
}

function rowTops() {
  if (topsValid) return tops;
  const n = cur.length;
  if (tops.length !== n + 1) tops = new Float64Array(n + 1);
  let y = 0;
  for (let i = 0; i < n; i++) {
    tops[i] = y;
    y += rowHeight(cur[i]);
  }
  tops[n] = y;
  topsValid = true;
  return tops;
}

// The row that reaches below y (the last row when none does).
function rowAt(t, y) {
  let lo = 0;
  let hi = cur.length - 1;
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    if (t[mid + 1] > y) hi = mid;
    else lo = mid + 1;
  }
  return lo;
}

// The first row from `from` on that starts at or below y, or the number of rows.
function rowFrom(t, from, y) {
  let lo = from;
  let hi = cur.length;
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    if (t[mid] >= y) hi = mid;
    else lo = mid + 1;
  }
  return lo;
}

// The size, the list's width (the info lines wrap by it) and the preview text decide the heights:
// when one changed, the measured heights are dropped. The mean is kept, scaled to the new size,
// so that the spacers stay close until rows are measured again.
// The size the measured heights belong to; 0 before any.
function heightKeySize() {
  return hKey ? Number(hKey.slice(0, hKey.indexOf('|'))) : 0;
}

function useHeightKey() {
  const key = S.fs + '|' + viewW + '|' + S.pt;
  if (key === hKey) return;
  const before = heightKeySize();
  rowEst = rowEst && before > 0 ? Math.round((rowEst * S.fs) / before) : 0;
  hKey = key;
  rowH.clear();
  topsValid = false;
}

function paintedRows(list) {
  const rows = [];
  if (winB <= winA) return rows;
  const children = list.children;
  // The window's rows sit between the two spacers.
  for (let k = 1; k < children.length - 1; k++) rows.push(children[k]);
  return rows.length === winB - winA ? rows : [];
}

// The painted rows' indices in the current list, by row element.
function paintedIndex(list) {
  const index = new Map();
  paintedRows(list).forEach((el, k) => index.set(el, winA + k));
  return index;
}

// How many rows row i lies outside those in view at the last paint; 0 for a row in view.
function rowsFromView(i) {
  return i < viewA ? viewA - i : i >= viewB ? i - viewB + 1 : 0;
}

// The row at the top of the view, read from the page as it is now: its family id and how far the
// view starts into it; at the very top of the list, the top itself (no id), which a redraw keeps
// without reading the page again.
const AT_TOP = { id: null, off: 0 };

function topAnchor(list) {
  const top = list.scrollTop;
  viewH = list.clientHeight;
  viewW = list.clientWidth;
  if (top <= 0) return AT_TOP;
  if (!cur.length) return null;
  const rows = paintedRows(list);
  if (!rows.length) return null;
  const origin = list.getBoundingClientRect().top + (list.clientTop || 0) - top;
  for (let k = 0; k < rows.length; k++) {
    const box = rows[k].getBoundingClientRect();
    const y = box.top - origin;
    if (y + box.height > top) return { id: cur[winA + k].id, off: top - y };
  }
  return null;
}

function anchorIndex(anchor) {
  if (!anchor) return null;
  if (anchor === AT_TOP) return { i: 0, off: 0 };
  const i = cur.findIndex((fam) => fam.id === anchor.id);
  return i < 0 ? null : { i, off: anchor.off };
}

function scrollAnchor(list) {
  const t = rowTops();
  const top = list.scrollTop;
  const i = rowAt(t, top);
  return { i, off: top - t[i] };
}

// After the painted rows were laid out: measure them, fit both spacers to the new heights and put
// the anchored row back where the view had it, so that corrected estimates above it move nothing.
// Rows keptA to keptB - 1 stayed in the page through the paint (a scroll moved the window; nothing
// in them changed) and keep their heights, so only the rows that came in are read: a row's height
// from an earlier visit may be stale (its tags changed since, or the width re-wrapped its info line).
function settle(list, at, keptA = 0, keptB = 0) {
  const rows = paintedRows(list);
  let sum = 0;
  let count = 0;
  let changed = false;
  rows.forEach((el, k) => {
    const i = winA + k;
    const id = cur[i].id;
    const was = i >= keptA && i < keptB ? rowH.get(id) : undefined;
    const h = was !== undefined ? was : el.getBoundingClientRect().height;
    if (rowH.get(id) !== h) {
      rowH.set(id, h);
      changed = true;
    }
    if (!S.open.has(id)) {
      sum += h;
      count++;
    }
  });
  if (count && Math.round(sum / count) !== rowEst) {
    rowEst = Math.round(sum / count);
    changed = true;
  }
  if (changed) topsValid = false;
  const t = rowTops();
  const n = cur.length;
  const children = list.children;
  if (rows.length) {
    children[0].style.height = t[winA] + 'px';
    children[children.length - 1].style.height = t[n] - t[winB] + 'px';
  }
  const target = t[at.i] + at.off;
  if (Math.abs(list.scrollTop - target) > 1) list.scrollTop = target;
}

// The rows in view, i to j - 1, with the view's top at the anchor.
function rowsInView(t, at) {
  const top = t[at.i] + at.off;
  const i = rowAt(t, top);
  return { i, j: Math.max(i + 1, rowFrom(t, i, top + (viewH || 600))) };
}

function paintAt(list, forced, anchor) {
  const n = cur.length;
  const t = rowTops();
  const at = anchor || scrollAnchor(list);
  // A paint with a given anchor follows writes to the page: the height read with the anchor
  // serves, so that nothing is laid out before the rows are in.
  if (!anchor) viewH = list.clientHeight;
  const { i, j } = rowsInView(t, at);
  const down = i >= viewA;
  viewA = i;
  viewB = j;
  listMoved = true;
  if (!forced && i >= winA && j <= winB && (i - winA > WIN_SLACK || winA === 0) && (winB - j > WIN_SLACK || winB === n)) return;
  wantA = Math.max(0, i - WIN_OVER);
  wantB = Math.min(n, j + WIN_OVER);
  const nearA = Math.max(0, i - WIN_NEAR_UP);
  const nearB = Math.min(n, j + WIN_NEAR_DOWN);
  // Rows already painted inside the aimed-at window stay: they cost nothing more.
  const keep = !forced && winB > winA && winA < nearB && winB > nearA;
  let a = forced ? nearA : wantA;
  let b = forced ? nearB : wantB;
  if (keep) {
    a = Math.min(nearA, Math.max(wantA, winA));
    b = Math.max(nearB, Math.min(wantB, winB));
    if (down) b = wantB;
    else a = wantA;
  }
  // The rows that stay in the page through the move.
  const keptA = Math.max(a, winA);
  const keptB = Math.min(b, winB);
  const shifted = !forced && shiftWindow(list, t, a, b);
  if (!shifted) {
    list.innerHTML = '<div style="height:' + t[a] + 'px"></div>' + rowsHtml(a, b) + '<div style="height:' + (t[n] - t[b]) + 'px"></div>';
  }
  winA = a;
  winB = b;
  settle(list, at, shifted ? keptA : 0, shifted ? keptB : 0);
  fillLater(list);
}

// The rest of the aimed-at window below the view, a few rows a frame, in frames that follow a
// frame without a paint. Rows above the view come with the paints of a scroll up: added at rest
// they would correct estimated heights above the view, which then moves by a pixel or two (more
// when the rows changed size in place and their redraw is still to come). Without frames (no
// page) the rows below are painted at once.
function fillLater(list) {
  if (winB >= wantB) return;
  if (typeof requestAnimationFrame !== 'function') {
    fillRows(list, Infinity);
    return;
  }
  if (fillFrame) return;
  const frame = () => {
    fillFrame = 0;
    if (listMoved) {
      listMoved = false;
      fillFrame = requestAnimationFrame(frame);
      return;
    }
    const started = performance.now();
    for (let k = 0; k < FILL_ROWS && performance.now() - started < FILL_MS; k++) if (!fillRows(list, 1)) return;
    if (winB < wantB) fillFrame = requestAnimationFrame(frame);
  };
  fillFrame = requestAnimationFrame(frame);
}

// Adds up to `limit` missing rows below the painted window and lays them out; false when there
// are none or the page no longer holds the window. Only the new rows are measured and the mean
// height is left alone: nothing above them moves.
function fillRows(list, limit) {
  if (winB >= wantB || wantB > cur.length || !paintedRows(list).length) return false;
  const last = list.children[list.children.length - 1];
  const from = winB;
  const to = Math.min(wantB, winB + limit);
  last.insertAdjacentHTML('beforebegin', rowsHtml(from, to));
  winB = to;
  let el = last;
  for (let k = to - 1; k >= from; k--) {
    el = el.previousElementSibling;
    rowH.set(cur[k].id, el.getBoundingClientRect().height);
  }
  topsValid = false;
  const t = rowTops();
  last.style.height = t[cur.length] - t[winB] + 'px';
  return true;
}

function rowsHtml(from, to) {
  let h = '';
  for (let k = from; k < to; k++) h += listRowHtml(cur[k]);
  return h;
}

// Moves the painted window to rows a to b - 1 when it overlaps the one in the page: the rows both
// share stay as they are, only those leaving are removed and those entering are added, so a scroll
// or a held arrow key never rebuilds (and lays out, and looks up the fonts of) the whole window.
// False when there is nothing to keep.
function shiftWindow(list, t, a, b) {
  if (winB <= winA || a >= winB || b <= winA) return false;
  const children = list.children;
  if (children.length - 2 !== winB - winA) return false;
  const first = children[0];
  const last = children[children.length - 1];
  trimWindow(list, a, b);
  if (a < winA) first.insertAdjacentHTML('afterend', rowsHtml(a, winA));
  if (b > winB) last.insertAdjacentHTML('beforebegin', rowsHtml(winB, b));
  first.style.height = t[a] + 'px';
  last.style.height = t[cur.length] - t[b] + 'px';
  return true;
}

// Paints the rows around the visible part; unless forced, nothing happens while the painted window
// still reaches well beyond both edges of the view.
function paintWindow(forced) {
  const list = pageEl('list');
  if (!list || !cur.length) return;
  paintAt(list, Boolean(forced), null);
}

function emptyHtml(narrowed) {
  let lines;
  if (S.view === 'doc' && S.docFonts === null) lines = ['正在读取当前文档用到的字体…'];
  else if (S.view === 'fav' && !narrowed) lines = ['还没有收藏的字体', '点字体右边的 ☆ 收藏'];
  else if (S.view === 'recent' && !narrowed) lines = ['还没有用过的字体'];
  else lines = narrowed ? ['没有符合条件的字体', '试试清除筛选'] : ['没有符合条件的字体'];
  return '<div class="empty">' + lines.map(esc).join('<br>') + '</div>';
}

// Draws the count line and the list again. The row at the top of the view stays where it was when
// it is still in the list; otherwise the scroll position stays. `anchor`, when given, is that row as
// the caller read it before it changed the page.
function renderList(anchor) {
  const list = pageEl('list');
  if (anchor === undefined) anchor = list ? topAnchor(list) : null;
  cur = filtered();
  topsValid = false;
  const narrowed = actCount() > 0 || Boolean(S.q) || S.cover;
  const count = pageEl('count');
  if (count) count.innerHTML = cur.length + ' 个字体家族' + (narrowed ? '<a id="clr" href="#">清除筛选</a>' : '');
  const note = pageEl('comnote');
  if (note) note.hidden = !S.feats.has('com');
  winA = 0;
  winB = 0;
  if (!list) return;
  if (!cur.length) {
    list.innerHTML = emptyHtml(narrowed);
    return;
  }
  useHeightKey();
  paintAt(list, true, anchorIndex(anchor));
}

// Takes the painted rows outside rows a to b - 1 out of the page.
function trimWindow(list, a, b) {
  const rows = paintedRows(list);
  if (!rows.length) return;
  a = Math.max(a, winA);
  b = Math.min(b, winB);
  if (a >= b) return;
  for (let k = winA; k < a; k++) rows[k - winA].remove();
  for (let k = b; k < winB; k++) rows[k - winA].remove();
  winA = a;
  winB = b;
}

// The painted rows changed height in place (the body's --fs moved, or the width re-wrapped their
// info lines): measure them now and keep `anchor`, taken before the change, at the top of the view.
// Only the rows in view stay to be laid out again, so that each step of the size slider lays out a
// view of rows rather than the whole window: as many as fill the view at the new size, a smaller
// size showing more. The rest come back in the frames at rest (below) and with the next paint or a
// scroll up (above). `redrawn`: the list is drawn again soon, rows above the view with it; else
// WIN_NEAR_UP rows above stay, so that a scroll up finds them measured.
function resizeRows(anchor, redrawn) {
  const list = pageEl('list');
  if (!list || !cur.length || winB <= winA) return;
  const fsBefore = heightKeySize() || S.fs;
  useHeightKey();
  const at = anchorIndex(anchor) || scrollAnchor(list);
  const shown = Math.ceil((viewB - viewA) * Math.max(1, fsBefore / S.fs));
  trimWindow(list, redrawn ? at.i : at.i - WIN_NEAR_UP, at.i + shown + 2);
  settle(list, at);
  if (at.i < winA || at.i >= winB) {
    paintWindow(false);
    return;
  }
  // A view the kept rows do not fill (a step down from a trimmed window) gets the rows it lacks.
  for (;;) {
    const { i, j } = rowsInView(rowTops(), at);
    viewA = i;
    viewB = j;
    wantA = Math.max(0, i - WIN_OVER);
    wantB = Math.min(cur.length, j + WIN_OVER);
    if (j <= winB || !fillRows(list, j - winB + 2)) break;
  }
  listMoved = true;
  fillLater(list);
}

// Scrolls row i into view, then paints. Its height may be a guess until it is painted, so a row
// that still sticks out after the paint is brought in once more.
function revealIndex(i) {
  const list = pageEl('list');
  if (!list || !(i >= 0 && i < cur.length)) return;
  for (let pass = 0; pass < 2; pass++) {
    const t = rowTops();
    const y = t[i];
    const h = t[i + 1] - y;
    const vh = list.clientHeight || 600;
    const top = list.scrollTop;
    if (y < top) list.scrollTop = y;
    else if (y + h > top + vh) list.scrollTop = y + h - vh;
    else if (pass) break;
    paintWindow(false);
  }
}

// Family ids are outside text, so rows are found by comparing their data, never by a selector.
function rowById(id) {
  const list = pageEl('list');
  if (!list) return null;
  const want = String(id);
  for (const el of list.children) if (el.dataset && el.dataset.id === want) return el;
  return null;
}

// Run once by the page's start. Scroll events come once per frame, so painting right in the handler
// never shows an empty frame while the scroll bar is dragged.
function bindListControls() {
  if (listBound) return;
  listBound = true;
  const list = pageEl('list');
  list.addEventListener('scroll', () => paintWindow(false), { passive: true });
  window.addEventListener('resize', () => {
    resizeRows(topAnchor(list));
    onFilterResize();
  });
}
