// The "不缺字" filter: the families that map every character of a text.

// {list, bitmaps}: the coverage bitmaps (family id -> 8192-byte map of the BMP), loaded for one
// family list at its first query. A load drops it; queries during loading share one load.
let coverage = null;

function coverageOf(list, faces) {
  if (!coverage || coverage.list !== list) {
    event('progress', { text: '正在读取字符表…' });
    const entry = { list, bitmaps: QLCore.scanner.loadCoverage(io, list, faces) };
    coverage = entry;
    entry.bitmaps.catch(() => {
      if (coverage === entry) coverage = null;
    });
  }
  return coverage.bitmaps;
}

// The distinct code points a family must map: spaces, control characters and code points beyond
// the BMP (which the bitmaps do not hold) are not required.
function neededCodePoints(text) {
  const needed = new Set();
  for (const ch of text) {
    const cp = ch.codePointAt(0);
    if (cp > 32 && cp < 0x10000) needed.add(cp);
  }
  return Array.from(needed);
}

async function coverCmd(payload) {
  const text = payload && payload.text != null ? String(payload.text) : '';
  // The answer belongs to the list the query started with, even when a load replaces it meanwhile.
  const list = fams;
  const bitmaps = await coverageOf(list, scanned);
  const needed = neededCodePoints(text);
  const ids = [];
  for (const fam of list) {
    const bmp = bitmaps.get(fam.id);
    if (bmp && needed.every((cp) => bmp[cp >> 3] & (1 << (cp & 7)))) ids.push(fam.id);
  }
  return ids;
}
