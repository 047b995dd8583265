// The list pipeline: style and feature stages, then views, languages, tags, coverage and search,
// then the order. The family list itself is never reordered.

// The family list arrives with boot; until then the list is empty.
function famList() {
  return fams;
}

function hasDocFace(fam) {
  return S.docFonts !== null && Array.isArray(fam.faces) && fam.faces.some((face) => S.docFonts.has(face.ps));
}

// `rec` is the family's record, or null.
function inView(fam, rec) {
  switch (S.view) {
    case 'fav':
      return favIn(rec);
    case 'recent':
      return usedIn(rec) > 0;
    case 'untag':
      return tagsIn(rec).length === 0;
    case 'doc':
      return hasDocFace(fam);
    default:
      return true;
  }
}

function hasTags(rec) {
  if (!S.tags.size) return true;
  const carried = new Set(tagsIn(rec));
  const chosen = [...S.tags];
  return S.logic === 'or' ? chosen.some((id) => carried.has(id)) : chosen.every((id) => carried.has(id));
}

// The base filter's test of one family and its record (or null): view, languages, tags, coverage
// and search.
function baseTest() {
  const langs = [...S.langs];
  const covered = S.cover && S.coverSet ? S.coverSet : null;
  const q = S.q ? S.q.toLowerCase() : '';
  const plain = PLAIN_QUERY.test(q);
  if (q) checkTagNames();
  return (fam, rec) => inView(fam, rec) &&
    langs.every((lang) => Array.isArray(fam.langs) && fam.langs.includes(lang)) &&
    hasTags(rec) &&
    (!covered || covered.has(fam.id)) &&
    (!q || matchKeys(fam, rec, q, plain));
}

function baseFilter(list) {
  const test = baseTest();
  return list.filter((fam) => test(fam, record(fam.id)));
}

// One walk over the family list, each record looked up once: which families pass the base filter,
// each family's style class, and the view tabs' counts. Every stage tests one family at a time, so
// the base filter's verdict does not depend on the stages before it: one walk serves the list,
// both group counts and the tabs of a whole drawing.
function walkFamilies() {
  const list = famList();
  const n = list.length;
  const test = baseTest();
  const docs = S.docFonts !== null;
  const base = new Uint8Array(n);
  const styles = new Array(n);
  const counts = { all: n, fav: 0, recent: 0, untag: 0, doc: docs ? 0 : '' };
  for (let i = 0; i < n; i++) {
    const fam = list[i];
    const rec = record(fam.id);
    if (favIn(rec)) counts.fav++;
    if (usedIn(rec) > 0) counts.recent++;
    if (!tagsIn(rec).length) counts.untag++;
    if (docs && hasDocFace(fam)) counts.doc++;
    styles[i] = styleIn(rec, fam);
    base[i] = test(fam, rec) ? 1 : 0;
  }
  return { list, base, styles, counts };
}

// The walk of the drawing under way, if any.
let walk = null;

// Runs `draw` with one walk over the family list; nested drawings share the outer one.
function drawingWithOneBasePass(draw) {
  if (walk) return draw();
  walk = walkFamilies();
  try {
    return draw();
  } finally {
    walk = null;
  }
}

function currentWalk() {
  return walk || walkFamilies();
}

// Whether the family at place i of the family list passes, with the style or feature stage ("st",
// "ft") left out when asked.
function passTest(w, leaveOut) {
  const styles = leaveOut !== 'st' && S.styles.size ? S.styles : null;
  const feats = leaveOut !== 'ft' && S.feats.size ? [...S.feats] : null;
  return (i) => w.base[i] === 1 &&
    (!styles || styles.has(w.styles[i])) &&
    (!feats || feats.every((key) => Boolean(w.list[i][key])));
}

// leaveOut "st" or "ft" skips that stage and returns the list unsorted, for the group counts.
// Filtered from the family list itself, so the result is an array of the same kind.
function filtered(leaveOut) {
  const w = currentWalk();
  const passes = passTest(w, leaveOut);
  const list = w.list.filter((_, i) => passes(i));
  if (leaveOut) return list;
  return sortFams(list, S.view === 'recent' ? 'u' : S.sort);
}

// The number of families of each style class over the list without the style stage, and with
// each feature over the list without the feature stage.
function groupCounts() {
  const w = currentWalk();
  const stPasses = passTest(w, 'st');
  const ftPasses = passTest(w, 'ft');
  const st = new Map();
  const ft = new Map(FEATS.map((f) => [f.key, 0]));
  for (let i = 0; i < w.list.length; i++) {
    if (stPasses(i)) st.set(w.styles[i], (st.get(w.styles[i]) || 0) + 1);
    if (ftPasses(i)) for (const f of FEATS) if (w.list[i][f.key]) ft.set(f.key, ft.get(f.key) + 1);
  }
  return { st, ft };
}

// The view tabs' counts: every family, favourites, families with a use, families without a tag,
// families with a face in the document (blank while its fonts are not loaded).
function viewCounts() {
  return currentWalk().counts;
}

// The chosen languages, tags, styles and features; search text and 不缺字 do not count here.
function actCount() {
  return S.langs.size + S.tags.size + S.styles.size + S.feats.size;
}
