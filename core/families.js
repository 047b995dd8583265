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

  // Start-up work over tens of thousands of faces hands the thread back every few milliseconds,
  // so that the page keeps painting while a cold scan ends; a short run never waits. A turn is a
  // message to itself, not a timer: a hidden page's timers may be slowed.
  const SLICE_MS = 8;
  // The core also runs in a bare context: what a host may offer is looked up on the global object.
  const host = globalThis;
  const clock = () => (typeof host.performance === 'object' && host.performance ? host.performance.now() : Date.now());

  function nextTurn() {
    if (typeof host.setImmediate === 'function') return new Promise((resolve) => host.setImmediate(resolve));
    if (typeof host.MessageChannel !== 'function') {
      // A host without a task queue of its own: the work goes on after the current microtasks.
      return typeof host.setTimeout === 'function' ? new Promise((resolve) => host.setTimeout(resolve, 0)) : Promise.resolve();
    }
    const channel = new host.MessageChannel();
    return new Promise((resolve) => {
      channel.port1.onmessage = () => {
        channel.port1.close();
        resolve();
      };
      channel.port2.postMessage(null);
    });
  }

  // {due(), turn()}: `due` says the current slice is used up, `turn` waits for the next one.
  function slices() {
    let since = clock();
    return {
      due: () => clock() - since >= SLICE_MS,
      async turn() {
        await nextTurn();
        since = clock();
      },
    };
  }

  function byFaceOrder(a, b) {
    return (a.italic ? 1 : 0) - (b.italic ? 1 : 0) || a.weight - b.weight || collator.compare(a.style, b.style);
  }

  // Collects faces into families; `add` takes one host font's PostScript name and scanned face.
  // At start-up it runs over tens of thousands of faces, so families keep their languages and
  // files in small arrays (a few entries each) rather than sets.
  function grouping() {
    const open = new Map();
    const order = [];
    return {
      add(ps, s, found) {
        const key = s.family || s.familyZh || '';
        let fam = open.get(key);
        if (fam === undefined) {
          fam = { id: key, en: s.family || '', zh: s.familyZh || '', t: 0, mono: true, var: false, open: false, chars: 0, scanned: found, faces: [], langs: [], files: [], last: undefined, lastFi: -1, lastLangs: undefined };
          open.set(key, fam);
          order.push(fam);
        } else if (!fam.zh && s.familyZh) {
          fam.zh = s.familyZh;
        }
        const face = { ps, style: s.styleZh || s.style || '', weight: s.weight, italic: Boolean(s.italic) };
        fam.faces.push(face);
        // Faces read from the cache file share one list per distinct set of languages, so a list
        // just merged need not be merged again.
        const langs = s.langs || [];
        if (langs !== fam.lastLangs) {
          for (let i = 0; i < langs.length; i++) if (!fam.langs.includes(langs[i])) fam.langs.push(langs[i]);
          fam.lastLangs = langs;
        }
        if (s.mtime > fam.t) fam.t = s.mtime;
        if (!s.mono) fam.mono = false;
        if (s.variable) fam.var = true;
        if (s.open) fam.open = true;
        if (s.chars > fam.chars) fam.chars = s.chars;
        // A family's faces mostly come file by file, so the last file answers most tests. `fi` is
        // the face's file as an index into `files`, which the preview images name.
        if (s.file && s.file !== fam.last) {
          let fi = fam.files.indexOf(s.file);
          if (fi < 0) fi = fam.files.push(s.file) - 1;
          fam.last = s.file;
          fam.lastFi = fi;
        }
        if (s.file) face.fi = fam.lastFi;
      },
      finish() {
        const list = new Array(order.length);
        for (let i = 0; i < order.length; i++) list[i] = record(order[i]);
        return list;
      },
      // finish() in slices of the thread's time.
      async finishInTurns(slice) {
        const list = new Array(order.length);
        for (let i = 0; i < order.length; i++) {
          if ((i & 63) === 0 && slice.due()) await slice.turn();
          list[i] = record(order[i]);
        }
        return list;
      },
    };

    function record(fam) {
      const faces = fam.faces;
      // The sort is stable: faces equal in all three keys keep their input order.
      if (faces.length > 1) faces.sort(byFaceOrder);
      return {
        id: fam.id,
        name: fam.zh || fam.en || fam.id,
        en: fam.en,
        zh: fam.zh,
        css: fam.en || fam.zh || fam.id,
        faces,
        n: faces.length,
        langs: fam.langs,
        t: fam.t,
        st: classify.autoStyle([fam.zh, fam.en], fam.langs),
        var: fam.var,
        mono: fam.mono,
        open: fam.open,
        big: fam.chars >= BIG_CHARS,
        multi: faces.length >= MULTI_FACES,
        scanned: fam.scanned,
        files: fam.files,
      };
    }
  }

  // hostFonts: [{ps, family, style}]; scanned: PostScript name -> scanned face.
  function buildFamilies(hostFonts, scanned) {
    const group = grouping();
    for (const host of hostFonts) {
      const found = lookup(scanned, host.ps);
      // Every host font has a scanned face in this program; one without is listed by its host names.
      group.add(host.ps, found || { family: host.family || '', style: host.style || '', weight: 400 }, Boolean(found));
    }
    return group.finish();
  }

  // The host fonts of a scan map are its faces with a PostScript name and a family (`family`, else
  // `familyZh`), neither beginning with "."; their families, as buildFamilies gives them for that
  // list, built in one walk over the map. The walk is a forEach: it runs once at start-up, and
  // for-of over a map's entries makes a pair for each of tens of thousands of faces.
  function familiesOfScan(scanned) {
    const group = grouping();
    scanned.forEach((s, ps) => {
      if (isHostFont(ps, s)) group.add(ps, s, true);
    });
    return group.finish();
  }

  function isHostFont(ps, s) {
    const family = s.family || s.familyZh;
    return Boolean(ps && family && !ps.startsWith('.') && !family.startsWith('.'));
  }

  // familiesOfScan in slices of the thread's time, for a page that paints while it runs: the same
  // list. The map is walked by its keys, as a for-of over its entries makes a pair for each face.
  async function familiesOfScanInTurns(scanned) {
    const slice = slices();
    const group = grouping();
    let k = 0;
    for (const ps of scanned.keys()) {
      if ((++k & 255) === 0 && slice.due()) await slice.turn();
      const s = scanned.get(ps);
      if (isHostFont(ps, s)) group.add(ps, s, true);
    }
    return group.finishInTurns(slice);
  }

  return { buildFamilies, familiesOfScan, familiesOfScanInTurns, slices };
})();
