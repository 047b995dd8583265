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

// Per family record: the texts a search looks at, in lower case, and the pinyin initials of the
// Chinese ones, with what they were made from. A keystroke over thousands of families then costs a
// few substring tests each; a changed alias, style or tag (or tag name) makes them again.
const searchTexts = new WeakMap();

function searchEntry(fam) {
  // One look-up of the record; styleOf and tagsOf read the same members.
  const rec = record(fam.id);
  const alias = textOf(rec?.alias);
  const st = rec?.st;
  const style = styleName(typeof st === 'string' && st ? st : fam.st || '');
  const tags = rec?.tags;
  let tagNames = '';
  const names = [];
  for (const id of Array.isArray(tags) ? tags : []) {
    const tag = tagById(id);
    if (!tag) continue;
    const name = textOf(tag.name);
    names.push(name);
    tagNames += '\u0000' + name;
  }
  const entry = searchTexts.get(fam);
  if (entry && entry.alias === alias && entry.style === style && entry.tagNames === tagNames &&
      entry.name === fam.name && entry.en === fam.en && entry.zh === fam.zh) {
    return entry;
  }
  const words = knownZh(fam);
  const texts = [textOf(fam.name), textOf(fam.en), textOf(fam.zh), alias, words, style, ...names];
  const made = {
    alias, style, tagNames, name: fam.name, en: fam.en, zh: fam.zh,
    lower: texts.map((t) => t.toLowerCase()),
    initials: null, // made at the first letter-and-digit query
    chinese: [textOf(fam.zh), alias, words],
  };
  searchTexts.set(fam, made);
  return made;
}

// q is the search text in lower case.
function matchQ(fam, q) {
  const entry = searchEntry(fam);
  if (entry.lower.some((t) => t.includes(q))) return true;
  if (!/^[a-z0-9]+$/.test(q)) return false;
  if (!entry.initials) entry.initials = entry.chinese.map(initials);
  return entry.initials.some((t) => t.includes(q));
}
