// Small real TrueType files for the catalogue tests, built with Debian's fontTools (python3-fonttools,
// hence /usr/bin/python3). Every mapped character shares one square glyph `advance` units wide (of
// 1000), so a text set in such a font has a width that no fallback font gives.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';

const MAKER = String.raw`
import json, sys
from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen

for row in json.load(sys.stdin):
    fb = FontBuilder(1000, isTTF=True)
    fb.setupGlyphOrder([".notdef", "g"])
    fb.setupCharacterMap({ord(c): "g" for c in row["chars"]})
    pen = TTGlyphPen(None)
    pen.moveTo((50, 0)); pen.lineTo((50, 700)); pen.lineTo((450, 700)); pen.lineTo((450, 0)); pen.closePath()
    fb.setupGlyf({".notdef": TTGlyphPen(None).glyph(), "g": pen.glyph()})
    fb.setupHorizontalMetrics({".notdef": (500, 0), "g": (row["advance"], 50)})
    fb.setupHorizontalHeader(ascent=800, descent=-200)
    family = {"en": row["family"], "zh": row["familyZh"]} if row.get("familyZh") else row["family"]
    fb.setupNameTable({"familyName": family, "styleName": row["style"], "psName": row["ps"]}, mac=False)
    fb.setupOS2(usWeightClass=row["weight"], fsSelection=(1 if row["italic"] else 0x40))
    fb.setupPost()
    fb.setupHead(macStyle=(2 if row["italic"] else 0))
    fb.save(row["file"])
`;

export const LATIN = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz';

// fonts: [{file, family, familyZh?, style?, ps?, weight?, italic?, chars?, advance?}]; files are written
// (folders made) and the list comes back with the defaults filled in.
export function makeFonts(fonts) {
  const rows = fonts.map((font) => {
    const style = font.style || 'Regular';
    return {
      file: font.file,
      family: font.family,
      familyZh: font.familyZh || '',
      style,
      ps: font.ps || `${font.family}-${style}`.replace(/[^A-Za-z0-9-]/g, ''),
      weight: font.weight || 400,
      italic: Boolean(font.italic),
      chars: font.chars || LATIN,
      advance: font.advance || 1000,
    };
  });
  for (const row of rows) fs.mkdirSync(path.dirname(row.file), { recursive: true });
  try {
    execFileSync('/usr/bin/python3', ['-c', MAKER], { input: JSON.stringify(rows), stdio: ['pipe', 'ignore', 'pipe'] });
  } catch (error) {
    throw new Error(`test fonts could not be built (needs python3-fonttools): ${error.stderr || error.message}`);
  }
  return rows;
}
