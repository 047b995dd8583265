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

function hasTags(rec, chosen) {
  const carried = tagsIn(rec);
  return S.logic === 'or' ? chosen.some((id) => carried.includes(id)) : chosen.every((id) => carried.includes(id));
}

function hasLangs(fam, langs) {
  const own = fam.langs;
  if (!Array.isArray(own)) return false;
  for (const lang of langs) if (!own.includes(lang)) return false;
  return true;
}

// The base filter's test of one family and its record (or null), but for the search: view,
// languages, tags and coverage. Stages that narrow nothing are left out of the test, which runs
// once per family of the list at every keystroke.
function baseTest() {
  const all = S.view !== 'fav' && S.view !== 'recent' && S.view !== 'untag' && S.view !== 'doc';
  const langs = [...S.langs];
  const tags = [...S.tags];
  const covered = S.cover && S.coverSet ? S.coverSet : null;
  return (fam, rec) => (all || inView(fam, rec)) &&
    (!langs.length || hasLangs(fam, langs)) &&
    (!tags.length || hasTags(rec, tags)) &&
    (!covered || covered.has(fam.id));
}

// One walk over the family list, each record looked up once: which families pass the base filter
// (the search last, over those the other stages pass), each family's style class, and the view
// tabs' counts. Every stage tests one family at a time, so the base filter's verdict does not
// depend on the stages before it: one walk serves the list, both group counts and the tabs of a
// whole drawing.
function walkFamilies() {
  const list = famList();
  const n = list.length;
  const test = baseTest();
  const q = S.q ? S.q.toLowerCase() : '';
  const docs = S.docFonts !== null;
  const base = new Uint8Array(n);
  const styles = new Array(n);
  const recs = q ? new Array(n) : null;
  const fonts = isObject(lib.fonts) ? lib.fonts : null;
  let fav = 0;
  let recent = 0;
  let untag = 0;
  let doc = 0;
  for (let i = 0; i < n; i++) {
    const fam = list[i];
    const rec = fonts ? recordIn(fonts, fam.id) : null;
    if (rec) {
      if (favIn(rec)) fav++;
      if (usedIn(rec) > 0) recent++;
      const tags = rec.tags;
      if (!Array.isArray(tags) || !tags.length) untag++;
    } else {
      untag++;
    }
    if (docs && hasDocFace(fam)) doc++;
    styles[i] = styleIn(rec, fam);
    base[i] = test(fam, rec) ? 1 : 0;
    if (recs) recs[i] = rec;
  }
  if (q) searchList(list, recs, base, q);
  const counts = { all: n, fav, recent, untag, doc: docs ? doc : '' };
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
  if (leaveOut) return w.list.filter((_, i) => passes(i));
  const key = S.view === 'recent' ? 'u' : S.sort;
  // A stable sort keeps the relative order of any part of the list: the whole list's order,
  // filtered, is the filtered list's order.
  const order = sortedPlaces(w.list, key);
  if (!order) return sortFams(w.list.filter((_, i) => passes(i)), key);
  const out = w.list.slice(0, 0);
  for (let k = 0; k < order.length; k++) if (passes(order[k])) out.push(w.list[order[k]]);
  return out;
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
