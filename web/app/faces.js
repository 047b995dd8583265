// Previewing families in their own fonts: one font-face rule per previewed face, the font stack
// of a family, and the family that draws each style's sample glyph.

const faceFamily = new Map(); // PostScript name -> alias of its font-face rule
let faceSeq = 0;

// Style key -> the family whose font draws the style's glyph, or null. Emptied with every family
// list.
const sampleCache = new Map();

// The face an apply without an explicit face uses, and whose look the row previews: the first
// upright regular, else the first upright, else the first face.
function repFace(fam) {
  const faces = fam && Array.isArray(fam.faces) ? fam.faces.filter(isObject) : [];
  return faces.find((f) => !f.italic && f.weight === 400) || faces.find((f) => !f.italic) || faces[0] || null;
}

function faceWeight(face) {
  const w = face && Number(face.weight);
  return Number.isFinite(w) && w > 0 ? Math.min(1000, Math.max(1, Math.round(w))) : 400;
}

function faceStyle(face) {
  return face && face.italic ? 'italic' : 'normal';
}

// The family's own names, those that are not empty, once each.
function famNames(fam) {
  const names = [];
  for (const name of [fam.css, fam.zh, fam.en]) {
    if (typeof name === 'string' && name && !names.includes(name)) names.push(name);
  }
  return names;
}

function faceRules() {
  const el = typeof document === 'undefined' ? null : pageEl('faceRules');
  return el && el.sheet;
}

// The alias under which one face is previewed: a rule that finds the installed face by its PostScript
// name, with the face's weight and style. WebKitGTK finds installed fonts by family name only, so
// there the rule finds nothing and the family names after the alias in the font stack, drawn with
// the same weight and style, pick the face. Rules are inserted one by one; rewriting the sheet would
// make the web view parse thousands of rules again.
function faceCss(ps, fam, face) {
  let alias = faceFamily.get(ps);
  if (alias) return alias;
  if (!face && fam && Array.isArray(fam.faces)) face = fam.faces.find((f) => isObject(f) && f.ps === ps);
  faceSeq += 1;
  alias = 'qlf' + faceSeq;
  faceFamily.set(ps, alias);
  // Family names as further sources would only repeat the lookups the font stack makes anyway.
  const rule = '@font-face{font-family:' + cssq(alias) + ';src:local(' + cssq(ps) + ');font-weight:' + faceWeight(face) +
    ';font-style:' + faceStyle(face) + '}';
  const sheet = faceRules();
  if (sheet) {
    try {
      sheet.insertRule(rule, sheet.cssRules.length);
    } catch (e) {
      // A rule the web view refuses only costs that face its exact preview.
    }
  }
  return alias;
}

// Whether the web view finds an installed face by its PostScript name through `local()`: null until
// known. WebKitGTK matches installed fonts by family name only; there every alias rule would find
// nothing and still cost a system font look-up for each row that enters the list, the largest part
// of a row's layout. Found out once, before the first list is drawn.
let localFaces = null;
const LOCAL_PROBE_MS = 500;

// Loads one installed face by its PostScript name; resolves when `localFaces` is known. Without the
// font loading interface, or without an installed face to try, the aliases stay in use.
function probeLocalFaces(list) {
  if (localFaces !== null) return Promise.resolve(localFaces);
  const installed = Array.isArray(list) ? list.find((fam) => isObject(fam) && !fam.ext && repFace(fam)?.ps) : null;
  if (typeof FontFace !== 'function' || !installed) {
    localFaces = true;
    return Promise.resolve(true);
  }
  let face;
  try {
    face = new FontFace('qlfprobe', 'local(' + cssq(repFace(installed).ps) + ')');
  } catch (e) {
    localFaces = true;
    return Promise.resolve(true);
  }
  // A look-up that hangs counts as found: the aliases then keep the exact faces.
  const waited = new Promise((resolve) => setTimeout(() => resolve(true), LOCAL_PROBE_MS));
  const loaded = face.load().then(() => true, () => false);
  return Promise.race([loaded, waited]).then((found) => {
    localFaces = found;
    return found;
  });
}

// The font stack of a face of the family (the representative face when none is given): the face's
// alias first where the web view finds faces by PostScript name, since a family name alone finds the
// wrong face in families with unusual style names; then the family's names, which the host layer's
// rules for folder fonts answer to.
function ff(fam, face) {
  const f = face || repFace(fam);
  const stack = [];
  if (localFaces !== false && f && typeof f.ps === 'string' && f.ps) stack.push(cssq(faceCss(f.ps, fam, f)));
  for (const name of famNames(fam)) stack.push(cssq(name));
  stack.push('sans-serif');
  return stack.join(',');
}

// The style attribute value of a preview: the stack plus the face's weight and style, so that a
// family name finds the right face too. Escaped for HTML as a whole.
function previewStyle(fam, face) {
  const f = face || repFace(fam);
  return esc('font-family:' + ff(fam, f) + ';font-weight:' + faceWeight(f) + ';font-style:' + faceStyle(f));
}

function sampleRank(a, b) {
  return usedOf(b) - usedOf(a) || numOr0(a.t) - numOr0(b.t);
}

// The most used family of the style that covers Chinese, the earliest installed on a tie. The first
// request after a new family list ranks every style in one pass.
function sampleFont(key) {
  if (!sampleCache.size) {
    const best = new Map();
    for (const fam of famList()) {
      if (!Array.isArray(fam.langs) || !fam.langs.includes('zh')) continue;
      const st = styleOf(fam);
      const held = best.get(st);
      if (!held || sampleRank(fam, held) < 0) best.set(st, fam);
    }
    for (const style of STYLES) sampleCache.set(style.key, best.get(style.key) || null);
  }
  if (!sampleCache.has(key)) return null;
  return sampleCache.get(key);
}
