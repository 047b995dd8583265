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
