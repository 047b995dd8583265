// Pinyin initials of Chinese text, so that "hwkt" finds 华文楷体. The web view's zh-CN pinyin
// collation places each character among 23 boundary characters, each the first of its letter's
// block in pinyin order (no words begin with i, u or v). The boundaries are those of the
// collation the web view has: a character its collation reads under another letter than the one
// it opens would move a whole run of characters to the wrong letter (痳 reads lín there, so as
// the M boundary it put 零 灵 刘 龙 罗 路 吕 … under M). Tests check them over all GB2312
// characters against a pinyin table, in Node and in the program's web view.

const PY_L = 'ABCDEFGHJKLMNOPQRSTWXYZ';
const PY_B = '阿丷嚓咑妸发旮哈丌咔垃呣拏喔妑七呥仨他屲夕丫帀';

// Made once at load; null when the platform has no Chinese collation (it then falls back to some
// other locale silently, whose order would give wrong letters).
const pyCollator = (() => {
  try {
    const collator = new Intl.Collator('zh-CN-u-co-pinyin');
    return collator.resolvedOptions().locale.startsWith('zh') ? collator : null;
  } catch (e) {
    return null;
  }
})();

const pyCache = new Map(); // text → initials, never cleared
// Character → its letter: names share most of their characters, and each comparison asks the
// collator, so a character is placed only once.
const pyCharCache = new Map();

// The boundaries are in pinyin order: the character's letter is that of the last boundary it does
// not sort before, found by halving.
function placeHan(ch) {
  let lo = 0;
  let hi = PY_B.length;
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    if (pyCollator.compare(ch, PY_B[mid]) >= 0) lo = mid + 1;
    else hi = mid;
  }
  return lo === 0 ? '' : PY_L[lo - 1].toLowerCase();
}

function initialOf(ch) {
  const cp = ch.codePointAt(0);
  if (cp >= 0x3400 && cp <= 0x9fff) {
    let letter = pyCharCache.get(ch);
    if (letter === undefined) {
      letter = placeHan(ch);
      pyCharCache.set(ch, letter);
    }
    return letter;
  }
  return /^[A-Za-z0-9]$/.test(ch) ? ch.toLowerCase() : '';
}

function initials(text) {
  if (!text || !pyCollator) return '';
  const cached = pyCache.get(text);
  if (cached !== undefined) return cached;
  let out = '';
  for (const ch of text) out += initialOf(ch);
  pyCache.set(text, out);
  return out;
}
