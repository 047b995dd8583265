// The scan map: PostScript name -> scanned face, made from the cache's files in scan order, from
// which the families are built.
const scanMaps = (() => {
  // Fonts that come with the system never count as newly installed.
  const SYSTEM_PREFIXES = ['/System/', '/usr/share/fonts/'];

  // Family names of the static faces that share a family with a variable face. Variable faces
  // are rare, so the families are gathered only once one is seen.
  function staticsBesideVariables(entries) {
    let variable = null;
    for (let i = 0; i < entries.length; i++) {
      const faces = entries[i].faces;
      for (let j = 0; j < faces.length; j++) {
        const face = faces[j];
        if (face.variable && face.family) (variable || (variable = new Set())).add(face.family);
      }
    }
    const statics = new Set();
    if (!variable) return statics;
    for (let i = 0; i < entries.length; i++) {
      const faces = entries[i].faces;
      for (let j = 0; j < faces.length; j++) {
        const face = faces[j];
        if (!face.variable && face.family && variable.has(face.family)) statics.add(face.family);
      }
    }
    return statics;
  }

  // PostScript name -> scanned face. Design applications list only the static fonts of a family
  // that has both static and variable files, so such a family's instances are left out.
  // Entries name the face's fields one by one: copying by spread costs about half as much again
  // over tens of thousands of faces at every start. Each file is looked up once, and the loops
  // are plain ones, as this runs once at start-up before the engine has compiled it. It hands the
  // thread back every few milliseconds, so that a page paints while the map is made.
  async function scanMap(files) {
    const slice = families.slices();
    const paths = Object.keys(files);
    const entries = new Array(paths.length);
    for (let i = 0; i < paths.length; i++) entries[i] = files[paths[i]];
    const statics = staticsBesideVariables(entries);
    const filter = statics.size > 0;
    const scanned = new Map();
    for (let i = 0; i < paths.length; i++) {
      if ((i & 255) === 0 && slice.due()) await slice.turn();
      const path = paths[i];
      const faces = entries[i].faces;
      const mtime = path.startsWith(SYSTEM_PREFIXES[0]) || path.startsWith(SYSTEM_PREFIXES[1]) ? 0 : entries[i].mtime;
      for (let j = 0; j < faces.length; j++) {
        const face = faces[j];
        const ps = face.ps;
        if (filter && face.variable && statics.has(face.family)) continue;
        if (!ps || typeof ps !== 'string' || scanned.has(ps)) continue;
        scanned.set(ps, {
          file: path,
          mtime,
          ps,
          family: face.family,
          familyZh: face.familyZh,
          style: face.style,
          styleZh: face.styleZh,
          weight: face.weight,
          italic: face.italic,
          mono: face.mono,
          variable: face.variable,
          chars: face.chars,
          langs: face.langs,
          open: face.open,
        });
      }
    }
    return scanned;
  }

  return { scanMap };
})();
