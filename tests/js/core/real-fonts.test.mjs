// Real fonts from Debian packages (tools/deps/test.txt): the parser, the scanner and the family
// builder give what a designer sees in any font menu. A package that is not installed skips its
// rows with a message naming it.
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { loadCore, plain } from '../../support/core/load-core.mjs';
import { parseFile } from '../../support/core/readers.mjs';
import { fsScanIo } from '../../support/scan_io.mjs';

const { fontscan, scanner, families, classify } = loadCore({ internals: true });
const ALL_LANGS = ['zh', 'tc', 'en', 'ja', 'ko', 'ru'];
const CJK = '/usr/share/fonts/opentype/noto';

function missing(file, pkg) {
  return fs.existsSync(file) ? false : `${pkg} is not installed (${file} missing); the test command installs it`;
}

const fileCases = [
  ['fonts-wqy-microhei', '/usr/share/fonts/truetype/wqy/wqy-microhei.ttc', [
    { ps: 'WenQuanYiMicroHei', family: 'WenQuanYi Micro Hei', familyZh: '文泉驿微米黑', style: 'Regular', weight: 400, italic: false, variable: false, langs: ALL_LANGS },
    { ps: 'WenQuanYiMicroHeiMono', family: 'WenQuanYi Micro Hei Mono', familyZh: '文泉驿等宽微米黑', style: 'Regular', weight: 400, italic: false, variable: false, langs: ALL_LANGS },
  ], { minChars: 30000, open: true }],
  ['fonts-lxgw-wenkai', '/usr/share/fonts/truetype/lxgw-wenkai/LXGWWenKai-Bold.ttf', [
    { ps: 'LXGWWenKai-Bold', family: 'LXGW WenKai', familyZh: '霞鹜文楷', style: 'Bold', weight: 700, italic: false, variable: false, langs: ALL_LANGS },
  ], { minChars: 20000, open: true }],
  ['fonts-arphic-ukai', '/usr/share/fonts/truetype/arphic/ukai.ttc', ['CN', 'HK', 'TW', 'TW MBE'].map((region) => (
    { ps: 'UKai' + region.replace(' ', ''), family: 'AR PL UKai ' + region, familyZh: '', style: 'Book', weight: 400, italic: false, variable: false, langs: ['zh', 'tc', 'en', 'ja', 'ru'] }
  )), { minChars: 20000, open: false }],
  ['fonts-arphic-uming', '/usr/share/fonts/truetype/arphic/uming.ttc', ['CN', 'HK', 'TW', 'TW MBE'].map((region) => (
    { ps: 'UMing' + region.replace(' ', ''), family: 'AR PL UMing ' + region, familyZh: '', style: 'Light', weight: 300, italic: false, variable: false, langs: ['zh', 'tc', 'en', 'ja', 'ru'] }
  )), { minChars: 20000, open: false }],
  ['fonts-noto-cjk', `${CJK}/NotoSansCJK-Regular.ttc`, [
    ...['jp', 'kr', 'sc', 'tc', 'hk'].map((r) => ({ ps: `NotoSansCJK${r}-Regular`, family: `Noto Sans CJK ${r.toUpperCase()}`, style: 'Regular', weight: 400, italic: false, variable: false, langs: ALL_LANGS })),
    ...['jp', 'kr', 'sc', 'tc', 'hk'].map((r) => ({ ps: `NotoSansMonoCJK${r}-Regular`, family: `Noto Sans Mono CJK ${r.toUpperCase()}`, style: 'Regular', weight: 400, italic: false, variable: false, langs: ALL_LANGS })),
  ], { minChars: 40000, open: true }],
  ['fonts-cantarell', '/usr/share/fonts/opentype/cantarell/Cantarell-ExtraBold.otf', [
    { ps: 'Cantarell-ExtraBold', family: 'Cantarell', familyZh: '', style: 'Extra Bold', weight: 800, italic: false, mono: false, variable: false, langs: ['en', 'ru'] },
  ], { minChars: 500, open: true }],
  ['fonts-dejavu-core', '/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf', [
    { ps: 'DejaVuSansMono', family: 'DejaVu Sans Mono', style: 'Book', weight: 400, italic: false, mono: true, langs: ['en', 'ru'] },
  ], { minChars: 2000, open: false }],
  ['fonts-dejavu-core', '/usr/share/fonts/truetype/dejavu/DejaVuSans-BoldOblique.ttf', [
    { ps: 'DejaVuSans-BoldOblique', family: 'DejaVu Sans', style: 'Bold Oblique', weight: 700, italic: true, mono: false, langs: ['en', 'ru'] },
  ], { minChars: 2000, open: false }],
  ['fonts-liberation2', '/usr/share/fonts/truetype/liberation2/LiberationMono-Regular.ttf', [
    { ps: 'LiberationMono', family: 'Liberation Mono', style: 'Regular', weight: 400, italic: false, mono: true, langs: ['en', 'ru'] },
  ], { minChars: 2000, open: true }],
  ['fonts-inter', '/usr/share/fonts/opentype/inter/Inter-SemiBoldItalic.otf', [
    { ps: 'Inter-SemiBoldItalic', family: 'Inter', style: 'Semi Bold Italic', weight: 600, italic: true, mono: false, langs: ['en', 'ru'] },
  ], { minChars: 2000, open: true }],
];

for (const [pkg, file, expected, { minChars, open }] of fileCases) {
  test(`${pkg}: ${path.basename(file)}`, { skip: missing(file, pkg) }, async () => {
    const faces = plain(await parseFile(fontscan, file));
    assert.deepEqual(
      faces.map((face) => Object.fromEntries(Object.keys(expected[0]).map((k) => [k, face[k]]))),
      expected,
    );
    for (const face of faces) {
      assert.ok(face.chars >= minChars, `${face.ps}: ${face.chars} code points`);
      const licence = face.licenceText;
      assert.equal(classify.OPEN_RE.test(licence), open, `${face.ps} licence: ${licence.slice(0, 60)}`);
    }
  });
}

// The whole font folder of the system, scanned, grouped into families and classed.
test('scan of the system font folder: families a designer expects', { skip: missing('/usr/share/fonts', 'fonts') }, async (t) => {
  const home = fs.mkdtempSync(path.join(os.tmpdir(), 'core-real-'));
  t.after(() => fs.rmSync(home, { recursive: true, force: true }));
  const io = fsScanIo();
  const result = await scanner.scan(io, scanner.fontDirs('linux', home), null);
  assert.equal(result.parsed, result.total);
  const hostFonts = [];
  for (const [ps, face] of result.scanned) {
    const family = face.family || face.familyZh;
    if (family && !ps.startsWith('.') && !family.startsWith('.')) hostFonts.push({ ps, family, style: face.style || '' });
  }
  const fams = plain(families.buildFamilies(hostFonts, result.scanned));
  const byId = new Map(fams.map((f) => [f.id, f]));

  const expectations = [
    ['fonts-lxgw-wenkai', 'LXGW WenKai', { name: '霞鹜文楷', st: 'kai', n: 3, styles: ['Light', 'Regular', 'Bold'], open: true, big: true }],
    ['fonts-wqy-microhei', 'WenQuanYi Micro Hei', { name: '文泉驿微米黑', st: 'hei', n: 1, open: true, big: true }],
    ['fonts-arphic-ukai', 'AR PL UKai CN', { name: 'AR PL UKai CN', st: 'kai', n: 1, open: false }],
    // UMing has neither a Chinese name nor a word the song rule knows ("ming" needs a word boundary).
    ['fonts-arphic-uming', 'AR PL UMing CN', { name: 'AR PL UMing CN', st: 'other', n: 1 }],
    ['fonts-noto-cjk', 'Noto Sans CJK SC', { st: 'hei', n: 2, styles: ['Regular', 'Bold'], open: true, big: true }],
    ['fonts-noto-cjk', 'Noto Serif CJK SC', { st: 'song', n: 2, styles: ['Regular', 'Bold'] }],
    ['fonts-cantarell', 'Cantarell', { st: null, n: 5, styles: ['Thin', 'Light', 'Regular', 'Bold', 'Extra Bold'], big: false }],
    ['fonts-dejavu-core', 'DejaVu Sans Mono', { st: null, mono: true, multi: true }],
    ['fonts-dejavu-core', 'DejaVu Sans', { st: null, mono: false }],
  ];
  for (const [pkg, id, want] of expectations) {
    const fam = byId.get(id);
    if (!fam) {
      t.diagnostic(`${id}: skipped, ${pkg} is not installed`);
      continue;
    }
    assert.equal(fam.t, 0, `${id}: system fonts are never new`);
    for (const [key, value] of Object.entries(want)) {
      const actual = key === 'styles' ? fam.faces.map((f) => f.style) : fam[key];
      assert.deepEqual(actual, value, `${id}.${key}`);
    }
  }

  // Coverage: a family of the Chinese fonts covers 永, a Latin one does not.
  const picked = fams.filter((f) => f.id === 'LXGW WenKai' || f.id === 'Cantarell');
  const coverage = plain(await scanner.loadCoverage(io, picked, result.scanned));
  const has = (bmp, ch) => Boolean(bmp[ch.codePointAt(0) >> 3] & (1 << (ch.codePointAt(0) & 7)));
  if (coverage['LXGW WenKai']) assert.ok(has(coverage['LXGW WenKai'], '永'));
  if (coverage.Cantarell) assert.ok(!has(coverage.Cantarell, '永') && has(coverage.Cantarell, 'A'));
});
