// Commercial-use marks: a list kept by the service names fonts thought free for commercial use. It is
// fetched at most once a day, cached in the library as `com`, and families whose normalised name
// matches a row exactly are marked. A hint only, so matching is exact: better unmarked than wrong.

const COM_NOTE = '可商用标记根据互联网材料整理，仅供参考，字体授权可能变更，商用前请自行向字体厂商核实。';
const COM_MIN_ROWS = 50;
const COM_DROP = /[\s\-_·•.,()（）【】[\]'’]/g;
const COM_WORDS = ['regular', 'bold', 'heavy', 'light', 'medium', 'thin', 'black', 'semibold', 'extrabold', 'extralight',
  'ultralight', 'book', 'normal', 'std', 'pro', '常规', '粗体', '细体', '中等'];
// A font's name, PostScript name or licence text is a short line; a row with a longer element is
// no font of the list and is dropped, so a damaged list cannot make each start work through it.
const COM_CELL_MAX = 256;

// Normalised key -> {name, lic}. A Map, so names such as "constructor" are only keys.
let comIdx = null;

const COM_ASCII = /^[\x00-\x7f]*$/;

function comNorm(text) {
  let key = typeof text === 'string' ? text : '';
  // Plain ASCII is already in NFKC and holds no traditional characters.
  const ascii = COM_ASCII.test(key);
  if (!ascii && typeof key.normalize === 'function') key = key.normalize('NFKC');
  key = key.toLowerCase().replace(COM_DROP, '');
  return ascii ? key : toSimplified(key);
}

function comDigit(code) {
  return code >= 0x30 && code <= 0x39;
}

// Length of the longest weight word that ends `key` at `end`, or 0. Looks at the end only: a
// pattern searched through the whole key at every word stripped made the stripping quadratic.
function comEnding(key, end) {
  let cut = 0;
  for (const word of COM_WORDS) if (word.length > cut && word.length <= end && key.startsWith(word, end - word.length)) cut = word.length;
  // "w" and one digit; one digit and "00".
  if (cut < 2 && end >= 2 && key.charCodeAt(end - 2) === 0x77 && comDigit(key.charCodeAt(end - 1))) cut = 2;
  if (cut < 3 && end >= 3 && comDigit(key.charCodeAt(end - 3)) && key.endsWith('00', end)) cut = 3;
  return cut;
}

// Removes weight words from the end, longest first, until none is left there: one pass backwards
// over the key, and one copy at the end.
function comStrip(key) {
  let end = key.length;
  for (let cut = comEnding(key, end); cut; cut = comEnding(key, end)) end -= cut;
  return end === key.length ? key : key.slice(0, end);
}

// A row as cached: an array with a text first, cut to three texts. Null when it is no such row, or
// when an element is longer than COM_CELL_MAX. Throws on an element that cannot become text
// (String of a very deep array overflows).
function comRow(row) {
  if (!Array.isArray(row) || typeof row[0] !== 'string') return null;
  const cells = row.slice(0, 3).map((cell) => (cell ? String(cell) : ''));
  return cells.every((cell) => cell.length <= COM_CELL_MAX) ? cells : null;
}

// A cached row the index takes: a text first, and no element longer than COM_CELL_MAX.
function comUsable(row) {
  if (!Array.isArray(row) || typeof row[0] !== 'string') return false;
  for (let i = 0; i < 3 && i < row.length; i++) if (typeof row[i] === 'string' && row[i].length > COM_CELL_MAX) return false;
  return true;
}

function comCache() {
  const cache = own(lib, 'com');
  return isObject(cache) && Array.isArray(cache.fonts) ? cache : null;
}

// Caches written by older editions carry `source` or longer rows: keep only clean rows and fetch
// again at this start.
function repairCom(cache) {
  const first = cache.fonts[0];
  if (!own(cache, 'source') && !(Array.isArray(first) && first.length > 3)) return cache;
  const fonts = [];
  for (const row of cache.fonts) {
    try {
      const clean = comRow(row);
      if (clean) fonts.push(clean);
    } catch (error) {
      // An element that cannot become text drops its row.
    }
  }
  const repaired = { updated: typeof cache.updated === 'string' ? cache.updated : '', at: 0, fonts };
  lib.com = repaired;
  return repaired;
}

function comIndex() {
  if (comIdx) return comIdx;
  const index = new Map();
  comIdx = index;
  const found = comCache();
  if (!found) return index;
  const cache = repairCom(found);
  const enter = (key, entry) => {
    if (key.length >= 2 && !index.has(key)) index.set(key, entry);
  };
  for (const row of cache.fonts) {
    if (!comUsable(row)) continue;
    const entry = { name: row[0], lic: typeof row[2] === 'string' ? row[2] : '' };
    for (const name of [row[0], row[1]]) {
      if (typeof name !== 'string' || !name) continue;
      const key = comNorm(name);
      enter(key, entry);
      enter(comStrip(key), entry);
    }
  }
  return index;
}

// Runs inside setFams on every boot, so a damaged cache must give no marks rather than an exception.
function markCom() {
  let index;
  try {
    index = comIndex();
  } catch (error) {
    console.error(error);
    index = new Map();
    comIdx = index;
  }
  for (const fam of fams) {
    if (!isObject(fam)) continue;
    fam.com = null;
    if (!index.size) continue;
    for (const name of [fam.name, fam.en, fam.zh]) {
      if (typeof name !== 'string' || !name) continue;
      const key = comNorm(name);
      const hit = index.get(key) || index.get(comStrip(key));
      if (hit) {
        fam.com = { name: hit.name, lic: hit.lic };
        break;
      }
    }
  }
}

// A cache younger than a day needs no fetch; an `at` in the future or not a number does.
function comFresh(cache, now) {
  if (!cache) return false;
  const at = cache.at;
  return typeof at === 'number' && Number.isFinite(at) && at <= now && now - at < DAY_MS;
}

// Refreshes the cached list. Every failure is silent and keeps the cache as it was.
async function loadCom() {
  if (comFresh(comCache(), Date.now())) return false;
  let reply;
  try {
    reply = await Host.call('service', { action: 'comlist' });
  } catch (error) {
    return false;
  }
  const text = isObject(reply) && typeof reply.text === 'string' ? reply.text : '';
  if (!text) return false;
  let list;
  try {
    list = JSON.parse(text);
  } catch (error) {
    return false;
  }
  if (!isObject(list) || list.v !== 1 || !Array.isArray(list.fonts) || list.fonts.length < COM_MIN_ROWS) return false;
  let cache;
  try {
    const fonts = [];
    for (const row of list.fonts) {
      const clean = comRow(row);
      if (clean) fonts.push(clean);
    }
    const updated = list.updated === undefined || list.updated === null ? '' : String(list.updated);
    cache = { updated, at: Date.now(), fonts };
  } catch (error) {
    return false;
  }
  lib.com = cache;
  comIdx = null;
  markCom();
  save();
  render();
  return true;
}

// The one-time notice before 可商用 is first switched on. True once confirmed and stored.
async function comAck() {
  const cache = comCache();
  const updated = cache && typeof cache.updated === 'string' ? cache.updated : '';
  let msg = esc(COM_NOTE);
  if (updated) msg += '<br><span class="dsub">列表更新于 ' + esc(updated) + '</span>';
  // Hidden without 知道了 (Escape, when it closes the sheets) counts as not confirmed; while the
  // notice stays shown, as in try-font mode where Escape only leaves the mode, it still answers.
  const answer = await dialog({ title: '关于「可商用」标记', msg, ok: '知道了', alone: true, dismissed: null });
  if (answer !== true) return false;
  librarySettings().comAck = 1;
  save();
  return true;
}
