// The library: the user's own data about fonts and the panel's view settings, shared through
// "library.json" with the plug-in editions on the same machine. The panel never touches the file;
// it gets the stored library with `init`, sends it back whole with `saveLibrary` (library_save.js)
// and merges what another program wrote when the `library` event arrives.

const NEW_DAYS = 7;
const DAY_MS = 86400000;

function libraryDefaults() {
  return { v: 1, tags: [], fonts: {}, first: {}, settings: {} };
}

let lib = libraryDefaults();

function isObject(value) {
  return value !== null && typeof value === 'object' && !Array.isArray(value);
}

// Family ids are family names read from font files, so they are looked up and stored as own
// properties only: an id such as "__proto__" or "constructor" is just another key.
function own(object, key) {
  return isObject(object) && Object.prototype.hasOwnProperty.call(object, key) ? object[key] : undefined;
}

function put(object, key, value) {
  Object.defineProperty(object, key, { value, writable: true, enumerable: true, configurable: true });
}

// Known members of the wrong type count as absent, so a damaged file cannot break every later start.
const MEMBER_SHAPES = { tags: Array.isArray, fonts: isObject, first: isObject, settings: isObject };

// A stored library laid over the defaults, one level deep: a stored member replaces a default whole,
// and members this panel does not know travel along.
function layLibrary(stored) {
  const library = libraryDefaults();
  for (const key of Object.keys(stored)) {
    const fits = own(MEMBER_SHAPES, key);
    if (fits && !fits(stored[key])) continue;
    put(library, key, stored[key]);
  }
  return library;
}

// A library nests four levels (fonts, a record, its tags, an id); one nested far deeper is no
// library, and the page could neither turn it into text again nor draw it (the web view's engine
// runs out of stack on a few thousand levels).
const LIBRARY_DEPTH_MAX = 32;
const LIBRARY_TOO_DEEP = '资料库文件读不出来：内容嵌套超过 ' + LIBRARY_DEPTH_MAX + ' 层，不是资料库。';

// True when no value inside `value` lies more than `max` levels down. Walks with a list of its
// own rather than by recursion, so the check itself cannot run out of stack.
function nestsWithin(value, max) {
  const values = [value];
  const depths = [0];
  while (values.length) {
    const item = values.pop();
    const depth = depths.pop();
    if (item === null || typeof item !== 'object') continue;
    if (depth >= max) return false;
    if (Array.isArray(item)) {
      for (let i = 0; i < item.length; i++) {
        values.push(item[i]);
        depths.push(depth + 1);
      }
    } else {
      for (const key of Object.keys(item)) {
        values.push(item[key]);
        depths.push(depth + 1);
      }
    }
  }
  return true;
}

// Tag ids are texts; anything else in a record's list names no tag and is dropped.
function textIds(list) {
  return list.filter((id) => typeof id === 'string');
}

// Why "library.json" could not be read, while it could not: the panel then works on the defaults
// and writes nothing, so the file stays as it is until a readable version arrives.
let libUnreadable = '';
// False until boot installs the stored library; a library event before that is held, then taken over.
let libInstalled = false;
let heldLibrary = null;

// Another program's library replaces ours, except for our own view settings.
function takeOver(data) {
  const settings = lib.settings;
  lib = layLibrary(data);
  lib.settings = settings;
  libUnreadable = '';
}

// Boot: installs the stored library (the `init` reply's `library`, null when there is none, with
// `unreadable` saying why when the file exists but could not be read) and repairs junk tag ids,
// saving when that changed anything. Returns the number of records repaired.
// A library the page cannot use counts as unreadable: the panel starts on the defaults and writes
// nothing, whatever the file holds.
function loadLibrary(stored, unreadable) {
  libUnreadable = unreadable ? String(unreadable) : '';
  libInstalled = true;
  let changed = 0;
  try {
    if (isObject(stored)) {
      if (!nestsWithin(stored, LIBRARY_DEPTH_MAX)) throw new Error(LIBRARY_TOO_DEEP);
      lib = layLibrary(stored);
    }
    if (heldLibrary) {
      const held = heldLibrary;
      heldLibrary = null;
      takeOver(held);
    }
    changed = dropJunkTags();
  } catch (error) {
    lib = libraryDefaults();
    libUnreadable = error && error.message === LIBRARY_TOO_DEEP ? LIBRARY_TOO_DEEP : '资料库文件读不出来：' + errorText(error);
    return 0;
  }
  if (changed) save();
  return changed;
}

function record(id) {
  return isObject(lib.fonts) ? recordIn(lib.fonts, id) : null;
}

// The record of `id` in `fonts`, the library's fonts object, or null: for a walk over the whole
// family list, which looks the object up once.
function recordIn(fonts, id) {
  const found = Object.prototype.hasOwnProperty.call(fonts, id) ? fonts[id] : undefined;
  return isObject(found) ? found : null;
}

// The family's record, created empty when there is none; only for callers about to write a member.
function meta(id) {
  const found = record(id);
  if (found) return found;
  if (!isObject(lib.fonts)) lib.fonts = {};
  const created = {};
  put(lib.fonts, id, created);
  return created;
}

function disp(fam) {
  return dispIn(record(fam.id), fam);
}

function isFav(fam) {
  return favIn(record(fam.id));
}

function tagsOf(fam) {
  return tagsIn(record(fam.id));
}

function styleOf(fam) {
  return styleIn(record(fam.id), fam);
}

function usedOf(fam) {
  return usedIn(record(fam.id));
}

// The same readings from a record already looked up (or null): a walk over the whole family list
// looks each record up once.
function dispIn(rec, fam) {
  const alias = rec?.alias;
  return typeof alias === 'string' && alias ? alias : fam.name;
}

function favIn(rec) {
  return rec?.fav === true;
}

function tagsIn(rec) {
  const tags = rec?.tags;
  return Array.isArray(tags) ? tags : [];
}

function styleIn(rec, fam) {
  const st = rec?.st;
  return typeof st === 'string' && st ? st : fam.st || '';
}

function usedIn(rec) {
  const used = rec?.used;
  return typeof used === 'number' ? used : 0;
}

function isNew(fam) {
  const t = own(lib.first, fam.id);
  return typeof t === 'number' && t !== 0 && Date.now() - t < NEW_DAYS * DAY_MS;
}

// Tag id -> the first tag with that id, and each tag's place among the tags (which picks its
// default colour): made once per change of the tag list, since every row drawn and every family
// searched looks up each of its tags. A new list, or one grown or shrunk, is seen here; a
// reorder in place calls `tagsChanged`.
let tagMaps = null;

function tagsChanged() {
  tagMaps = null;
}

function tagLookup() {
  const tags = Array.isArray(lib.tags) ? lib.tags : null;
  if (tagMaps && tagMaps.list === tags && tagMaps.length === (tags ? tags.length : 0)) return tagMaps;
  const byTagId = new Map();
  const place = new Map();
  let at = 0;
  for (const tag of tags || []) {
    if (!isObject(tag)) continue;
    if (!byTagId.has(tag.id)) byTagId.set(tag.id, tag);
    place.set(tag, at++);
  }
  tagMaps = { list: tags, length: tags ? tags.length : 0, byId: byTagId, place };
  return tagMaps;
}

function tagById(id) {
  return tagLookup().byId.get(id);
}

// The tag's position among the tag objects of the library, or -1.
function tagPlace(tag) {
  const at = tagLookup().place.get(tag);
  return at === undefined ? -1 : at;
}

// Older editions left the ids "1" to "4" on records without a tag behind them; they are dropped at
// boot unless a tag of the library really has that id. Ids that are not texts go too.
function dropJunkTags() {
  const known = new Set(Array.isArray(lib.tags) ? lib.tags.filter(isObject).map((tag) => tag.id) : []);
  let changed = 0;
  if (!isObject(lib.fonts)) return changed;
  for (const id of Object.keys(lib.fonts)) {
    const rec = lib.fonts[id];
    if (!isObject(rec) || !Array.isArray(rec.tags)) continue;
    const kept = textIds(rec.tags).filter((tag) => !/^[1-4]$/.test(tag) || known.has(tag));
    if (kept.length === rec.tags.length) continue;
    changed++;
    if (kept.length) rec.tags = kept;
    else delete rec.tags;
  }
  return changed;
}

// Each installed family list: a family without a first-seen time gets one, 1 on the first run (so
// nothing counts as new then), else now, so that families a scan adds show 新 for seven days.
// While "library.json" cannot be read its first-seen times are unknown: that is no first run, and
// nothing is stamped.
function stampFirstSeen(fams) {
  if (libUnreadable) return false;
  if (!isObject(lib.first)) lib.first = {};
  const firstRun = Object.keys(lib.first).length === 0;
  const now = Date.now();
  for (const fam of fams) {
    if (!own(lib.first, fam.id)) put(lib.first, fam.id, firstRun ? 1 : now);
  }
  return firstRun;
}
