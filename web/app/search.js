// Matching a family against the search text: names, alias, tags, style name and Chinese search
// words by substring, and for plain letter-and-digit queries the pinyin initials too.

// Chinese words for families known only by their English name, first hit wins.
const KNOWN_ZH = [
  [/^harmonyos/i, '鸿蒙 华为'],
  [/^misans/i, '小米'],
  [/^pingfang/i, '苹方'],
  [/^(source han sans|noto sans (sc|tc|cjk))/i, '思源黑体'],
  [/^(source han serif|noto serif (sc|tc|cjk))/i, '思源宋体'],
  [/^microsoft yahei/i, '微软雅黑'],
  [/^opposans/i, 'oppo'],
  [/^vivo/i, 'vivo'],
  [/^lxgw/i, '霞鹜'],
];

// Computed once per family record; a new family list brings new records and so new entries.
const knownZhOf = new WeakMap();

function knownZh(fam) {
  let words = knownZhOf.get(fam);
  if (words === undefined) {
    const en = typeof fam.en === 'string' ? fam.en : '';
    const hit = KNOWN_ZH.find(([pattern]) => pattern.test(en));
    words = hit ? hit[1] : '';
    knownZhOf.set(fam, words);
  }
  return words;
}

function textOf(value) {
  return typeof value === 'string' ? value : '';
}

// What a search looks at, per family record, lower-cased and joined into one text so that a
// keystroke costs one substring test a family: the family's own part (its names and Chinese search
// words, with their pinyin initials) is made once per record; the library's part (alias, style
// name, tag names, and the initials of the alias) again only when the record's members or the
// tags' names changed, also in place. Two joined texts: `all` without the initials, for any query,
// and `allPlain` with them, for a query of letters and digits.
// The texts are joined by a character no query of the search field holds; a query that does is
// matched text by text.
const KEY_SEP = '\u0000';

function lowerJoined(texts) {
  return texts.map((t) => t.toLowerCase()).join(KEY_SEP);
}
const searchKeys = new WeakMap();

// `kept`: the keys last found for the family, if any, which spare the look-up.
function ownSearchKeys(fam, kept) {
  let keys = kept !== undefined && kept.fam === fam ? kept : searchKeys.get(fam);
  if (keys && keys.name === fam.name && keys.en === fam.en && keys.zh === fam.zh) return keys;
  const words = knownZh(fam);
  keys = {
    fam, name: fam.name, en: fam.en, zh: fam.zh,
    text: lowerJoined([textOf(fam.name), textOf(fam.en), textOf(fam.zh), words]),
    initials: initials(textOf(fam.zh)) + KEY_SEP + initials(words),
    // The library's part, made by libSearchKeys.
    rec: undefined, alias: undefined, st: undefined, famSt: undefined, tagIds: null, tagGen: -1,
    libText: '', aliasInitials: '', all: '', allPlain: '',
  };
  searchKeys.set(fam, keys);
  return keys;
}

// Tag names change in place (the tag manager renames a tag object), so the names a family's keys
// were made with are checked once per search against a copy of them; any change makes every
// family's library part again.
let tagGen = 0;
let tagNamesSeen = [];

function checkTagNames() {
  const tags = Array.isArray(lib.tags) ? lib.tags : [];
  let same = tagNamesSeen.length === tags.length * 2;
  for (let i = 0; same && i < tags.length; i++) {
    const tag = tags[i];
    same = isObject(tag) ? tagNamesSeen[2 * i] === tag.id && tagNamesSeen[2 * i + 1] === tag.name
      : tagNamesSeen[2 * i] === tag && tagNamesSeen[2 * i + 1] === undefined;
  }
  if (same) return;
  tagNamesSeen = [];
  for (const tag of tags) tagNamesSeen.push(isObject(tag) ? tag.id : tag, isObject(tag) ? tag.name : undefined);
  tagGen++;
}

function sameIds(seen, tags) {
  if (!Array.isArray(tags)) return seen === null;
  if (seen === null || seen.length !== tags.length) return false;
  for (let i = 0; i < tags.length; i++) if (seen[i] !== tags[i]) return false;
  return true;
}

function libSearchKeys(keys, fam, rec) {
  const alias = rec?.alias;
  const st = rec?.st;
  const tags = rec?.tags;
  if (keys.rec === rec && keys.alias === alias && keys.st === st && keys.famSt === fam.st && keys.tagGen === tagGen &&
      sameIds(keys.tagIds, tags)) return keys;
  const texts = [textOf(alias), styleName(styleIn(rec, fam))];
  for (const id of tagsIn(rec)) {
    const tag = tagById(id);
    if (tag) texts.push(textOf(tag.name));
  }
  const libText = lowerJoined(texts);
  const aliasInitials = initials(textOf(alias));
  Object.assign(keys, {
    rec, alias, st, famSt: fam.st, tagIds: Array.isArray(tags) ? tags.slice() : null, tagGen,
    libText, aliasInitials,
    all: [keys.text, libText].join(KEY_SEP),
    allPlain: [keys.text, libText, keys.initials, aliasInitials].join(KEY_SEP),
  });
  return keys;
}

// Every text of the family, one by one, for a query holding the joining character.
function searchTextsOf(fam, rec) {
  const texts = [textOf(fam.name), textOf(fam.en), textOf(fam.zh), textOf(rec?.alias), knownZh(fam), styleName(styleIn(rec, fam))];
  for (const id of tagsIn(rec)) {
    const tag = tagById(id);
    if (tag) texts.push(textOf(tag.name));
  }
  return texts.map((t) => t.toLowerCase());
}

const PLAIN_QUERY = /^[a-z0-9]+$/;

// Joins the families' texts in the list's text (listText).
const FAMILY_SEP = '\u0001';

// How a query is matched: "plain" (letters and digits: the initials too), "sep" (it holds a
// joining character: text by text) or "any".
function queryMode(q) {
  return PLAIN_QUERY.test(q) ? 'plain' : q.includes(KEY_SEP) || q.includes(FAMILY_SEP) ? 'sep' : 'any';
}

// q is the search text in lower case, `mode` its queryMode. The tag names must have been checked
// (checkTagNames) since they last changed.
function matchKeys(fam, rec, q, mode) {
  if (mode === 'sep') return searchTextsOf(fam, rec).some((t) => t.includes(q));
  const keys = libSearchKeys(ownSearchKeys(fam), fam, rec);
  return (mode === 'plain' ? keys.allPlain : keys.all).includes(q);
}

// The joined texts of every family of one list, one text per kind ("all", "allPlain"), and where
// each family's part starts: a search scans one text instead of testing each family, and a query
// that holds no joining character never matches across two families. A family's part is brought
// up to date only while it passes the other stages (`base`): a stale part can only make a wrong
// verdict for its own family, which does not pass anyway.
const listTexts = { all: null, allPlain: null };

function listText(list, recs, base, kind) {
  let joined = listTexts[kind];
  if (!joined || joined.list !== list) {
    joined = { list, keys: new Array(list.length), parts: new Array(list.length).fill(''), text: null, starts: new Int32Array(list.length + 1) };
    listTexts[kind] = joined;
  }
  const { keys, parts } = joined;
  for (let i = 0; i < list.length; i++) {
    if (base && base[i] !== 1) continue;
    const fam = list[i];
    const own = ownSearchKeys(fam, keys[i]);
    keys[i] = own;
    const part = libSearchKeys(own, fam, recs[i])[kind];
    if (parts[i] !== part) {
      parts[i] = part;
      joined.text = null;
    }
  }
  if (joined.text === null) {
    joined.text = parts.join(FAMILY_SEP);
    let at = 0;
    for (let i = 0; i < parts.length; i++) {
      joined.starts[i] = at;
      at += parts[i].length + 1;
    }
    joined.starts[parts.length] = at;
  }
  return joined;
}

// Narrows `base` (1 = passes) over `list` to the families the search text matches: q in lower
// case, `recs` the families' records by place.
function searchList(list, recs, base, q) {
  checkTagNames();
  const mode = queryMode(q);
  const n = list.length;
  if (mode === 'sep') {
    for (let i = 0; i < n; i++) if (base[i] === 1 && !matchKeys(list[i], recs[i], q, mode)) base[i] = 0;
    return;
  }
  const { text, starts } = listText(list, recs, base, mode === 'plain' ? 'allPlain' : 'all');
  const hits = new Uint8Array(n);
  let at = text.indexOf(q);
  while (at >= 0) {
    let lo = 0;
    let hi = n - 1;
    while (lo < hi) {
      const mid = (lo + hi + 1) >> 1;
      if (starts[mid] <= at) lo = mid;
      else hi = mid - 1;
    }
    hits[lo] = 1;
    at = lo + 1 < n ? text.indexOf(q, starts[lo + 1]) : -1;
  }
  for (let i = 0; i < n; i++) base[i] &= hits[i];
}

// q is the search text in lower case.
function matchQ(fam, q) {
  checkTagNames();
  return matchKeys(fam, record(fam.id), q, queryMode(q));
}

// The family list's search keys, its own and the library's part, made a slice at a time while the
// page is idle after a new list arrives, so that the first keystroke finds them made.
const PRIME_SLICE_MS = 8;
let primeTimer = null;

function primeSearchKeys(list) {
  clearTimeout(primeTimer);
  let at = 0;
  const step = () => {
    primeTimer = null;
    const started = Date.now();
    checkTagNames();
    while (at < list.length && Date.now() - started < PRIME_SLICE_MS) {
      for (const end = Math.min(list.length, at + 64); at < end; at++) {
        const fam = list[at];
        libSearchKeys(ownSearchKeys(fam), fam, record(fam.id));
      }
    }
    if (at < list.length) primeTimer = setTimeout(step, 0);
    else primeTimer = setTimeout(() => {
      primeTimer = null;
      checkTagNames();
      const fonts = isObject(lib.fonts) ? lib.fonts : null;
      const recs = list.map((fam) => (fonts ? recordIn(fonts, fam.id) : null));
      listText(list, recs, null, 'allPlain');
      listText(list, recs, null, 'all');
    }, 0);
  };
  primeTimer = setTimeout(step, 0);
}
