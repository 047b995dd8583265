// Pinyin initials of Chinese text, so that "hwkt" finds 华文楷体. The web view's zh-CN pinyin
// collation places each character among 23 boundary characters, each the first of its letter's
// block in pinyin order (no words begin with i, u or v).

const PY_L = 'ABCDEFGHJKLMNOPQRSTWXYZ';
const PY_B = '阿八嚓哒妸发旮哈讥咔垃痳拏噢妑七呥仨他屲夕丫帀';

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

function initialOf(ch) {
  const cp = ch.codePointAt(0);
  if (cp >= 0x3400 && cp <= 0x9fff) {
    for (let i = PY_B.length - 1; i >= 0; i--) {
      if (pyCollator.compare(ch, PY_B[i]) >= 0) return PY_L[i].toLowerCase();
    }
    return '';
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
