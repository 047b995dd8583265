// Previewing families as themselves: the native side draws each preview as an image of one face
// (preview_images.js); here are the face's image source, the stack of a preview's text, and the
// family that draws each style's sample glyph.

// Style key -> the family whose font draws the style's glyph, or null. Emptied with every family
// list.
const sampleCache = new Map();

// The face an apply without an explicit face uses, and whose look the row previews: the first
// upright regular, else the first upright, else the first face.
function repFace(fam) {
  const faces = fam && Array.isArray(fam.faces) ? fam.faces.filter(isObject) : [];
  return faces.find((f) => !f.italic && f.weight === 400) || faces.find((f) => !f.italic) || faces[0] || null;
}

// The family's own names, those that are not empty, once each.
function famNames(fam) {
  const names = [];
  for (const name of [fam.css, fam.zh, fam.en]) {
    if (typeof name === 'string' && name && !names.includes(name)) names.push(name);
  }
  return names;
}

// The image source of one face: its file and its PostScript name, as the query of a preview image
// names them; '' when the family record gives the face no file. The web view finds fonts by family,
// weight and slant only, so the face itself is never named to it.
function faceCss(ps, fam, face) {
  if (!face && fam && Array.isArray(fam.faces)) face = fam.faces.find((f) => isObject(f) && f.ps === ps);
  const files = fam && Array.isArray(fam.files) ? fam.files : [];
  const file = face && Number.isInteger(face.fi) ? files[face.fi] : undefined;
  if (typeof ps !== 'string' || !ps || typeof file !== 'string' || !file) return '';
  return 'f=' + uriPart(file) + '&p=' + uriPart(ps);
}

// The stack of a preview's text where no image can stand for it (a face without a file): the
// family's names, then sans-serif. A preview with an image keeps its text in the page's own font.
function ff(fam) {
  const stack = famNames(fam).map(cssq);
  stack.push('sans-serif');
  return stack.join(',');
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
