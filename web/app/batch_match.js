// Batch tagging from a text list: reading the list and finding the family meant by each name,
// however loosely it is written. Page-free; the sheet around it lives in batch_sheet.js.

// Traditional characters common in font names, to their simplified forms. The commercial-use
// marks normalise names through the same table.
const T2S = new Map(Object.entries({
  體: '体', 寫: '写', 書: '书', 圓: '圆', 綜: '综', 藝: '艺', 標: '标', 題: '题', 隸: '隶', 筆: '笔',
  漢: '汉', 儀: '仪', 華: '华', 細: '细', 風: '风', 龍: '龙', 鋼: '钢', 麥: '麦', 黃: '黄', 點: '点',
  陣: '阵', 雲: '云', 飛: '飞', 長: '长', 門: '门', 開: '开', 經: '经', 樂: '乐', 線: '线', 簡: '简',
  庫: '库', 學: '学', 東: '东', 韓: '韩', 號: '号',
}));

const T2S_ANY = new RegExp('[' + [...T2S.keys()].join('') + ']', 'g');

function toSimplified(text) {
  return text.replace(T2S_ANY, (c) => T2S.get(c));
}

const NORM_DROP = /[\s\-_·•.,()（）【】[\]]/g;

// The normal form of a name: lower case, without blanks and the usual separators, simplified.
function norm(name) {
  if (name === undefined || name === null) return '';
  return toSimplified(String(name).toLowerCase().replace(NORM_DROP, ''));
}

const TAG_LINE = /^[【[](.+)[】\]]$/;

// The list's (tag name, font name) pairs in text order. Names before the first tag line, or under
// a tag line whose name is blank, belong to no tag.
function parseTxt(text) {
  const pairs = [];
  let tag = '';
  for (const raw of String(text === undefined || text === null ? '' : text).split(/\r?\n/)) {
    const line = raw.trim();
    if (!line) continue;
    const head = TAG_LINE.exec(line);
    if (head) tag = head[1].trim();
    else if (tag) pairs.push({ tag, name: line });
  }
  return pairs;
}

// The normal forms a family answers to: its names, its alias and its faces' PostScript names.
function famKeys(fam) {
  const alias = record(fam.id)?.alias;
  const names = [fam.name, fam.en, fam.zh, typeof alias === 'string' ? alias : ''];
  if (Array.isArray(fam.faces)) for (const face of fam.faces) if (isObject(face)) names.push(face.ps);
  const keys = [];
  for (const name of names) {
    if (typeof name !== 'string' || !name) continue;
    const k = norm(name);
    if (k && !keys.includes(k)) keys.push(k);
  }
  return keys;
}

// The family list prepared for matching many names: the first family of each key, the keys in
// sorted order (the keys beginning with a name lie together), and every key in list order in one
// text, each after a line feed (no key holds one: `norm` drops blanks), so that one search finds
// the first family with a key that contains a name.
function matchIndex(list) {
  const exact = new Map();
  const starts = [];
  let joined = '';
  list.forEach((fam, i) => {
    starts.push(joined.length);
    for (const key of famKeys(fam)) {
      if (!exact.has(key)) exact.set(key, i);
      joined += '\n' + key;
    }
  });
  const sorted = [...exact.keys()].sort();
  return { fams: list, exact, sorted, starts, joined };
}

// The family whose keys hold the text position `at`: the last one starting at or before it.
function famAt(index, at) {
  let lo = 0;
  let hi = index.starts.length - 1;
  while (lo < hi) {
    const mid = (lo + hi + 1) >> 1;
    if (index.starts[mid] <= at) lo = mid;
    else hi = mid - 1;
  }
  return lo;
}

// The first family (in list order) with a key that begins with `k`, or Infinity.
function firstBeginning(index, k) {
  const keys = index.sorted;
  let lo = 0;
  let hi = keys.length;
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    if (keys[mid] < k) lo = mid + 1;
    else hi = mid;
  }
  let best = Infinity;
  for (let i = lo; i < keys.length && keys[i].startsWith(k); i++) best = Math.min(best, index.exact.get(keys[i]));
  return best;
}

// Exact keys first over the whole list, then beginnings, then parts, so that an exact key of a
// later family wins over a loose one of an earlier family. A family key of one character is never
// taken as the beginning of a longer written name.
function matchFont(name, index) {
  const k = norm(name);
  if (!k) return null;
  const idx = index || matchIndex(famList());
  if (idx.exact.has(k)) return { fam: idx.fams[idx.exact.get(k)], fuzzy: false };
  let best = firstBeginning(idx, k);
  // Keys of two or more characters that the written name begins with.
  for (let end = 2; end < k.length; end++) {
    const i = idx.exact.get(k.slice(0, end));
    if (i !== undefined && i < best) best = i;
  }
  if (best !== Infinity) return { fam: idx.fams[best], fuzzy: true };
  const anywhere = idx.joined.indexOf(k);
  return anywhere >= 0 ? { fam: idx.fams[famAt(idx, anywhere)], fuzzy: true } : null;
}

const TXT_EMPTY = '没有读到内容：请用【标签名】开头，下面每行一个字体名。';

// The check of a list: the (tag name, family) matches in text order and the report's markup.
// `matches` is null when the text holds no pair.
function checkList(text) {
  const pairs = parseTxt(text);
  if (!pairs.length) return { matches: null, html: '<span class="warn" style="color:var(--danger)">' + esc(TXT_EMPTY) + '</span>' };
  const index = matchIndex(famList());
  const matches = [];
  const fuzzy = [];
  const missing = [];
  let exact = 0;
  for (const pair of pairs) {
    const hit = matchFont(pair.name, index);
    if (!hit) {
      missing.push(pair.name);
      continue;
    }
    matches.push({ tag: pair.tag, fam: hit.fam });
    if (hit.fuzzy) fuzzy.push(esc(pair.name) + ' → ' + esc(hit.fam.name));
    else exact++;
  }
  const tagCount = new Set(pairs.map((pair) => pair.tag)).size;
  let html = tagCount + ' 个标签、' + pairs.length + ' 行：精确匹配 ' + exact + ' 个，模糊匹配 ' + fuzzy.length + ' 个';
  if (fuzzy.length) html += '（请确认）：<br>' + fuzzy.join('<br>');
  if (missing.length) {
    html += '<br><span class="warn" style="color:var(--danger)">找不到 ' + missing.length + ' 个：' + missing.map(esc).join('、') + '</span>';
  }
  return { matches, html };
}

// Gives every matched family its tags, creating tags in the order their names first occur.
// Returns the number of distinct families tagged; the caller saves.
function tagMatches(matches) {
  const done = new Set();
  for (const { tag: tagName, fam } of matches) {
    const tag = ensureTag(tagName);
    const rec = meta(fam.id);
    const tags = Array.isArray(rec.tags) ? rec.tags : [];
    if (!tags.includes(tag.id)) rec.tags = [...tags, tag.id];
    done.add(fam.id);
  }
  return done.size;
}
