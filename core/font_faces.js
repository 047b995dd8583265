// The faces of one font file as the scan stores them (`FontFace`): the parser's faces without the
// licence text and coverage bitmap, the licence kept as whether it is an open one. The scanner and
// the page's scan worker both parse through here, so both store the same faces.
const fontFaces = (() => {
  function toFontFace(p) {
    return {
      ps: p.ps,
      family: p.family,
      familyZh: p.familyZh,
      style: p.style,
      styleZh: p.styleZh,
      weight: p.weight,
      italic: p.italic,
      mono: p.mono,
      variable: p.variable,
      chars: p.chars,
      langs: p.langs,
      open: classify.OPEN_RE.test(p.licenceText),
    };
  }

  // `read`, `size` and `readRanges` as the parser takes them.
  async function parseFaces(read, size, readRanges) {
    return (await fontscan.parseFontFile(read, size, readRanges)).map(toFontFace);
  }

  return { parseFaces };
})();
