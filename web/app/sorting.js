// The four list orders. Array sort is stable, so families that compare equal keep the host
// layer's order; sorting reads the library and writes nothing.

const nameCollator = new Intl.Collator('zh-CN');

function numOr0(value) {
  return typeof value === 'number' && Number.isFinite(value) ? value : 0;
}

function lastUseOf(fam) {
  return numOr0(record(fam.id)?.last);
}

const SORT_ORDERS = {
  t: (a, b) => numOr0(b.t) - numOr0(a.t),
  n: (a, b) => nameCollator.compare(disp(a), disp(b)),
  u: (a, b) => usedOf(b) - usedOf(a) || lastUseOf(b) - lastUseOf(a),
  s: (a, b) => numOr0(b.n) - numOr0(a.n),
};

// A sorted copy; an unknown key leaves the order as it is.
function sortFams(list, key) {
  const order = SORT_ORDERS[key];
  return order ? list.slice().sort(order) : list.slice();
}
