// The scan cache's entries: which stored entry a scan may take over instead of parsing its file
// again. The cache comes from a file others can write, so an entry is checked member by member.
const cacheEntries = (() => {
  const CACHE_VERSION = 4;

  const own = (object, key) => Object.prototype.hasOwnProperty.call(object, key);

  // The longest text the parser makes: a name record holds at most 65,535 bytes, and an instance's
  // PostScript name joins two of them.
  const TEXT_MAX = 1 << 17;
  const LANG_KEYS = new Set(Object.keys(fontscan.LANG_TESTS));
  const LANG_COUNT = LANG_KEYS.size;

  // Well formed too: the parser makes every text so, and a stored name with an unpaired surrogate
  // (a cache written before that rule) has its file parsed again.
  function isText(value) {
    return typeof value === 'string' && value.length <= TEXT_MAX && wellFormed(value) === value;
  }

  function isLangs(list) {
    if (!Array.isArray(list) || list.length > LANG_COUNT) return false;
    for (let i = 0; i < list.length; i++) if (!LANG_KEYS.has(list[i])) return false;
    return true;
  }

  // A stored face as the parser makes it: every member of its type, within what a font file holds.
  function isFace(face) {
    return face !== null && typeof face === 'object' && !Array.isArray(face) &&
      isText(face.ps) && isText(face.family) && isText(face.familyZh) && isText(face.style) && isText(face.styleZh) &&
      Number.isInteger(face.weight) && face.weight >= 0 && face.weight <= 0xffff &&
      typeof face.italic === 'boolean' && typeof face.mono === 'boolean' && typeof face.variable === 'boolean' &&
      typeof face.open === 'boolean' && Number.isSafeInteger(face.chars) && face.chars >= 0 && isLangs(face.langs);
  }

  // The cache comes from a file; an entry is reused only when every member has the type and size
  // this scan writes, else the file counts as new, is parsed again and the cache written anew.
  // Plain loops: at start-up this runs once over tens of thousands of faces, before the engine has
  // compiled it, where every callback costs.
  function reusable(entry, st) {
    if (entry === null || typeof entry !== 'object' || entry.size !== st.size || entry.mtime !== st.mtime) return false;
    const faces = entry.faces;
    if (!Array.isArray(faces)) return false;
    for (let i = 0; i < faces.length; i++) if (!isFace(faces[i])) return false;
    return true;
  }

  // The old cache's entry for a path, or undefined.
  function oldEntry(old, path) {
    const entry = old[path];
    return entry !== undefined && own(old, path) ? entry : undefined;
  }

  function validCache(cache) {
    return cache !== null && typeof cache === 'object' && cache.v === CACHE_VERSION && cache.files !== null && typeof cache.files === 'object';
  }

  return { CACHE_VERSION, reusable, oldEntry, validCache };
})();
