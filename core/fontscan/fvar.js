// The font variations table ("fvar"): the named instances of a variable face. Design
// applications list a variable font by its instances, under names built from the family prefix
// and the cleaned subfamily name, so each instance becomes a face of its own.
const fvarTable = (() => {
  const { u16, i32, tag } = bytes;
  // Real variation tables hold a few KiB (a dozen axes, a few hundred instances). A longer one is
  // not read: the face stays one face under the file's own names, as when the read fails.
  const MAX_SIZE = 1 << 20;

  function cleaned(text) {
    return text.replace(/[^A-Za-z0-9]/g, '');
  }

  // Instances in table order: {ps, style, styleZh, weight}. `names` is the face's name lookup.
  function instances(b, names) {
    const axesArrayOffset = u16(b, 4);
    const axisCount = u16(b, 8);
    const axisSize = u16(b, 10);
    const instanceCount = u16(b, 12);
    const instanceSize = u16(b, 14);

    let weightAxis = -1;
    for (let i = 0; i < axisCount; i++) {
      if (tag(b, axesArrayOffset + i * axisSize) === 'wght') weightAxis = i;
    }

    const prefix = cleaned(names.byId(25)) || cleaned(names.family);
    const seen = new Set();
    const list = [];
    const first = axesArrayOffset + axisCount * axisSize;
    for (let i = 0; i < instanceCount; i++) {
      const r = first + i * instanceSize;
      if (r + instanceSize > b.length) break;
      const subfamilyNameID = u16(b, r);
      const style = names.byId(subfamilyNameID);
      if (!style || !prefix) continue;
      const ps = prefix + '-' + cleaned(style);
      if (seen.has(ps)) continue;
      seen.add(ps);
      let weight = 0;
      if (weightAxis >= 0) weight = Math.floor(i32(b, r + 4 + 4 * weightAxis) / 65536 + 0.5);
      if (weight <= 0) weight = 400;
      list.push({ ps, style, styleZh: names.byIdZh(subfamilyNameID), weight });
    }
    return list;
  }

  return { instances, MAX_SIZE };
})();
