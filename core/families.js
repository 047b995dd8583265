// Groups faces into the family records the panel lists. Families keep the order in which their
// keys first appear; a family's faces are sorted upright first, then by weight, then by style.
const families = (() => {
  const BIG_CHARS = 20000;
  const MULTI_FACES = 3;
  const collator = new Intl.Collator();

  function lookup(scanned, ps) {
    if (!scanned) return undefined;
    if (typeof scanned.get === 'function') return scanned.get(ps);
    return Object.prototype.hasOwnProperty.call(scanned, ps) ? scanned[ps] : undefined;
  }

  function byFaceOrder(a, b) {
    return (a.italic ? 1 : 0) - (b.italic ? 1 : 0) || a.weight - b.weight || collator.compare(a.style, b.style);
  }

  // hostFonts: [{ps, family, style}]; scanned: PostScript name -> scanned face.
  function buildFamilies(hostFonts, scanned) {
    const open = new Map();
    for (const host of hostFonts) {
      const found = lookup(scanned, host.ps);
      // Every host font has a scanned face in this program; one without is listed by its host names.
      const s = found || { family: host.family || '', style: host.style || '', weight: 400 };
      const key = s.family || s.familyZh || '';
      let fam = open.get(key);
      if (!fam) {
        fam = {
          id: key,
          en: s.family || '',
          zh: s.familyZh || '',
          t: 0,
          mono: true,
          var: false,
          open: false,
          chars: 0,
          scanned: Boolean(found),
          faces: [],
          langs: new Set(),
          files: new Set(),
        };
        open.set(key, fam);
      }
      if (!fam.zh && s.familyZh) fam.zh = s.familyZh;
      fam.faces.push({ ps: host.ps, style: s.styleZh || s.style || '', weight: s.weight, italic: Boolean(s.italic) });
      for (const lang of s.langs || []) fam.langs.add(lang);
      if (s.mtime > fam.t) fam.t = s.mtime;
      fam.mono = fam.mono && Boolean(s.mono);
      fam.var = fam.var || Boolean(s.variable);
      fam.open = fam.open || Boolean(s.open);
      if (s.chars > fam.chars) fam.chars = s.chars;
      if (s.file) fam.files.add(s.file);
    }

    const list = [];
    for (const fam of open.values()) {
      const faces = fam.faces.slice().sort(byFaceOrder);
      const langs = Array.from(fam.langs);
      list.push({
        id: fam.id,
        name: fam.zh || fam.en || fam.id,
        en: fam.en,
        zh: fam.zh,
        css: fam.en || fam.zh || fam.id,
        faces,
        n: faces.length,
        langs,
        t: fam.t,
        st: classify.autoStyle([fam.zh, fam.en], langs),
        var: fam.var,
        mono: fam.mono,
        open: fam.open,
        big: fam.chars >= BIG_CHARS,
        multi: faces.length >= MULTI_FACES,
        scanned: fam.scanned,
        files: Array.from(fam.files),
      });
    }
    return list;
  }

  return { buildFamilies };
})();
