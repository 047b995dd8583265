// The four list orders. Array sort is stable, so families that compare equal keep the host
// layer's order; sorting reads the library and writes nothing.

const nameCollator = new Intl.Collator('zh-CN');

function numOr0(value) {
  return typeof value === 'number' && Number.isFinite(value) ? value : 0;
}

// Each order reads its key once per family (`rec` tells whether the key needs the family's
// record), so that the comparisons of a sort look nothing up.
const SORT_ORDERS = {
  t: { key: (fam) => numOr0(fam.t), compare: (a, b) => b - a },
  n: { rec: true, key: (fam, rec) => dispIn(rec, fam), compare: (a, b) => nameCollator.compare(a, b) },
  u: { rec: true, key: (fam, rec) => [usedIn(rec), numOr0(rec?.last)], compare: (a, b) => b[0] - a[0] || b[1] - a[1] },
  s: { key: (fam) => numOr0(fam.n), compare: (a, b) => b - a },
};

// A sorted copy; an unknown key leaves the order as it is.
function sortFams(list, key) {
  const order = SORT_ORDERS[key];
  if (!order) return list.slice();
  const keys = list.map((fam) => order.key(fam, order.rec ? record(fam.id) : null));
  const at = keys.map((_, i) => i);
  at.sort((i, j) => order.compare(keys[i], keys[j]));
  return at.map((i) => list[i]);
}

// The places of the whole family list in the order of a key read from the families themselves
// (t, s), kept with the keys they were sorted by: a keystroke that lists thousands of families
// filters this order instead of sorting them again. Null for the orders that read the library.
let placesKept = null; // {list, key, keys, places}

function sortedPlaces(list, key) {
  const order = SORT_ORDERS[key];
  if (!order || order.rec) return null;
  const keys = new Float64Array(list.length);
  for (let i = 0; i < list.length; i++) keys[i] = order.key(list[i], null);
  const kept = placesKept;
  if (kept && kept.list === list && kept.key === key && kept.keys.length === keys.length && kept.keys.every((v, i) => v === keys[i])) {
    return kept.places;
  }
  const places = Array.from(keys, (_, i) => i);
  places.sort((i, j) => order.compare(keys[i], keys[j]));
  placesKept = { list, key, keys, places };
  return places;
}
