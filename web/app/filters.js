// The list pipeline: style and feature stages, then views, languages, tags, coverage and search,
// then the order. The family list itself is never reordered.

// The family list arrives with boot; until then the list is empty.
function famList() {
  return fams;
}

function inView(fam) {
  switch (S.view) {
    case 'fav':
      return isFav(fam);
    case 'recent':
      return usedOf(fam) > 0;
    case 'untag':
      return tagsOf(fam).length === 0;
    case 'doc':
      return S.docFonts !== null && Array.isArray(fam.faces) && fam.faces.some((face) => S.docFonts.has(face.ps));
    default:
      return true;
  }
}

function hasTags(fam) {
  if (!S.tags.size) return true;
  const carried = new Set(tagsOf(fam));
  const chosen = [...S.tags];
  return S.logic === 'or' ? chosen.some((id) => carried.has(id)) : chosen.every((id) => carried.has(id));
}

function baseFilter(list) {
  const langs = [...S.langs];
  const covered = S.cover && S.coverSet ? S.coverSet : null;
  const q = S.q ? S.q.toLowerCase() : '';
  return list.filter((fam) =>
    inView(fam) &&
    langs.every((lang) => Array.isArray(fam.langs) && fam.langs.includes(lang)) &&
    hasTags(fam) &&
    (!covered || covered.has(fam.id)) &&
    (!q || matchQ(fam, q)));
}

// While one drawing runs, the families that pass the base filter. Every stage tests one family at a
// time, so the base filter's verdict does not depend on the stages before it: one pass serves the
// list and both group counts.
let basePass = null;

function drawingWithOneBasePass(draw) {
  basePass = new Set(baseFilter(famList()));
  try {
    draw();
  } finally {
    basePass = null;
  }
}

// leaveOut "st" or "ft" skips that stage and returns the list unsorted, for the group counts.
function filtered(leaveOut) {
  let list = famList();
  if (leaveOut !== 'st' && S.styles.size) list = list.filter((fam) => S.styles.has(styleOf(fam)));
  if (leaveOut !== 'ft' && S.feats.size) {
    const feats = [...S.feats];
    list = list.filter((fam) => feats.every((key) => Boolean(fam[key])));
  }
  list = basePass ? list.filter((fam) => basePass.has(fam)) : baseFilter(list);
  if (leaveOut) return list;
  return sortFams(list, S.view === 'recent' ? 'u' : S.sort);
}

// The chosen languages, tags, styles and features; search text and 不缺字 do not count here.
function actCount() {
  return S.langs.size + S.tags.size + S.styles.size + S.feats.size;
}
