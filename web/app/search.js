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

// q is the search text in lower case.
function matchQ(fam, q) {
  const alias = textOf(record(fam.id)?.alias);
  const words = knownZh(fam);
  const texts = [textOf(fam.name), textOf(fam.en), textOf(fam.zh), alias, words, styleName(styleOf(fam))];
  for (const id of tagsOf(fam)) {
    const tag = tagById(id);
    if (tag) texts.push(textOf(tag.name));
  }
  if (texts.some((t) => t.toLowerCase().includes(q))) return true;
  if (!/^[a-z0-9]+$/.test(q)) return false;
  return [textOf(fam.zh), alias, words].some((t) => initials(t).includes(q));
}
