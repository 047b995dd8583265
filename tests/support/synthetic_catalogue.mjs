// A large, made-up font catalogue for page tests and benchmarks: N families listed by the real
// host layer without parsing N real fonts. Each family is one tiny dummy file with a font extension
// in the user's font folder, and "client-scan-cache.json" already holds its faces with the file's
// exact size and modification time, so the scanner takes them over unparsed. The machine's own
// fonts under /usr/share/fonts are scanned too; their entries are computed once with the real
// scanner and kept in build/, keyed by their file list, so a start parses nothing at all.
// Everything but the library's times (a few families seen in the last days, last uses) is the same
// for the same count.
import crypto from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';

import { buildDir } from './paths.mjs';
import { loadHost } from './host_vm.mjs';
import { loadCore } from './core/load-core.mjs';
import { fsScanIo } from './scan_io.mjs';

// The family that the pinyin search "hwkt" must find among all the others.
export const KAITI = { id: 'STKaiti', zh: '华文楷体' };

const SYSTEM_CACHE = path.join(buildDir, 'synthetic-catalogue', 'system-faces.json');
// Modification times of the dummy files: spread over about three years before this moment.
const MTIME_BASE = 1_600_000_000;
const MTIME_SPAN = 90_000_000;

function random(seed) {
  let a = seed >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

// Face styles in the order a family gains them, with their Chinese names.
const STYLES = [
  ['Regular', 400, false, '常规'], ['Bold', 700, false, '粗体'], ['Italic', 400, true, '斜体'],
  ['Bold Italic', 700, true, '粗斜体'], ['Light', 300, false, '细体'], ['Medium', 500, false, '中等'],
  ['SemiBold', 600, false, '半粗'], ['Light Italic', 300, true, '细斜体'], ['Black', 900, false, '特粗'],
  ['Thin', 100, false, '极细'], ['ExtraLight', 200, false, '特细'], ['ExtraBold', 800, false, '超粗'],
];
const UPRIGHT = STYLES.filter(([, , italic]) => !italic);

// Chinese foundries and style words. No foundry ends in letters whose initials make "hw", so the
// only family whose initials hold "hwkt" is 华文楷体.
const FOUNDRIES = [
  ['方正', 'FZ'], ['汉仪', 'HY'], ['造字工房', 'ZaoZiGongFang'], ['站酷', 'ZCOOL'], ['思源', 'SiYuan'], ['文鼎', 'AR'],
  ['华康', 'DF'], ['锐字', 'RuiZi'], ['庞门', 'PangMen'], ['字魂', 'ZiHun'], ['仓耳', 'Tsanger'], ['演示', 'YanShi'],
  ['腾祥', 'TengXiang'], ['金梅', 'JinMei'], ['书体坊', 'ShuTiFang'], ['义启', 'YiQi'], ['逐浪', 'ZhuLang'],
  ['新蒂', 'XinDi'], ['叶根友', 'YeGenYou'], ['云峰', 'YunFeng'], ['蒙纳', 'MN'], ['创艺', 'ChuangYi'],
  ['全真', 'QuanZhen'], ['雅酷', 'YaKu'], ['阿里', 'Alibaba'], ['字心坊', 'ZiXinFang'], ['优设', 'YouShe'],
];
const CJK_STYLES = [
  ['黑体', 'Hei'], ['宋体', 'Song'], ['楷体', 'Kai'], ['仿宋', 'FangSong'], ['圆体', 'Yuan'], ['行书', 'XingShu'],
  ['隶书', 'LiShu'], ['魏碑', 'WeiBei'], ['手写体', 'ShouXie'], ['综艺体', 'ZongYi'], ['像素体', 'XiangSu'],
  ['标题黑', 'BiaoTiHei'], ['书宋', 'ShuSong'], ['报宋', 'BaoSong'], ['小标宋', 'XiaoBiaoSong'], ['粗黑', 'CuHei'],
  ['细圆', 'XiYuan'], ['大黑', 'DaHei'], ['雅黑', 'YaHei'], ['明体', 'Ming'], ['行楷', 'XingKai'], ['草书', 'CaoShu'],
  ['篆书', 'ZhuanShu'], ['硬笔楷书', 'YingBiKaiShu'], ['童趣体', 'TongQu'], ['海报体', 'HaiBao'], ['漫画体', 'ManHua'],
  ['瘦金书', 'ShouJin'], ['正楷', 'ZhengKai'], ['古隶', 'GuLi'], ['旗黑', 'QiHei'], ['兰亭黑', 'LanTingHei'],
];
const VARIANTS = [
  ['', ''], ['简', 'S'], ['繁', 'T'], ['新', 'Xin'], ['大', 'Da'], ['小', 'Xiao'], ['精', 'Jing'], ['粗', 'Cu'],
  ['细', 'Xi'], ['中', 'Zhong'], ['特', 'Te'], ['超', 'Chao'], ['纤', 'Xian'], ['雅', 'Ya'], ['润', 'Run'],
  ['悦', 'Yue'], ['韵', 'Yun'], ['劲', 'Jin'], ['锐', 'Rui'], ['明', 'Ming'],
];
const LATIN_WORDS = [
  'Aurora', 'Basalt', 'Cinder', 'Delta', 'Ember', 'Fjord', 'Granite', 'Harbor', 'Iris', 'Juniper', 'Kestrel',
  'Lumen', 'Meridian', 'Nimbus', 'Onyx', 'Pioneer', 'Quarry', 'Raven', 'Sierra', 'Tundra', 'Umber', 'Vesper',
  'Willow', 'Xenon', 'Yarrow', 'Zephyr', 'Atlas', 'Beacon', 'Cobalt', 'Dune', 'Eclipse', 'Falcon', 'Garnet',
  'Helix', 'Indigo', 'Jasper', 'Kodiak', 'Lattice', 'Mosaic', 'Nova', 'Orchid', 'Prism', 'Quill', 'Ridge',
  'Saffron', 'Timber', 'Vector', 'Wren', 'Alder', 'Brook', 'Cedar', 'Drift', 'Ether', 'Flint', 'Grove',
];
const LATIN_KINDS = [
  'Sans', 'Serif', 'Mono', 'Grotesk', 'Display', 'Slab', 'Script', 'Rounded', 'Text', 'Gothic', 'Condensed',
  'Humanist', 'Didone', 'Stencil', 'Handwriting',
];
const LATIN_TAILS = ['', '', '', ' Pro', ' Neue', ' Std', ' Next', ' Nova', ' 2', ' Variable'];
const JA_WORDS = ['Kaku Gothic', 'Maru Gothic', 'Mincho', 'Kyokasho', 'Pop'];
const KO_WORDS = ['Nanum', 'Hangeul', 'Seoul', 'Busan', 'Jeju', 'Gowun', 'Dokdo'];

// Names users give to families; none whose initials hold "hwkt".
const ALIASES = ['正文首选', '海报标题', '我的楷书', '客户指定字体', '包装用圆体', '老版本备用', '品牌字体', '书籍正文', '活动海报用的粗标题'];

// Fixed families of the foundry 华文, 华文楷体 among them.
const HUAWEN = [
  ['STKaiti', '华文楷体'], ['STSong', '华文宋体'], ['STHeiti', '华文黑体'], ['STXingkai', '华文行楷'],
  ['STZhongsong', '华文中宋'], ['STFangsong', '华文仿宋'], ['STXihei', '华文细黑'], ['STCaiyun', '华文彩云'],
  ['STHupo', '华文琥珀'], ['STXinwei', '华文新魏'], ['STLiti', '华文隶书'],
];

const pick = (rnd, list) => list[Math.floor(rnd() * list.length)];

function faceCount(rnd) {
  const r = rnd();
  if (r < 0.4) return 1;
  if (r < 0.6) return 2;
  if (r < 0.72) return 4;
  if (r < 0.82) return 3 + Math.floor(rnd() * 4);
  if (r < 0.92) return 7 + Math.floor(rnd() * 3);
  return 10 + Math.floor(rnd() * 3);
}

// The faces of one family, in the shape the scanner stores them.
function facesOf(fam, psBase) {
  let styles;
  if (!fam.italics) {
    // Chinese families rarely have italics; past nine weights they number their weights instead.
    styles = fam.n <= UPRIGHT.length
      ? UPRIGHT.slice(0, fam.n).map(([style, weight, , zh]) => [style, weight, false, zh])
      : Array.from({ length: fam.n }, (_, i) => ['W' + (i + 1), 100 + Math.round((800 * i) / (fam.n - 1)), false, '']);
  } else {
    styles = STYLES.slice(0, fam.n);
  }
  return styles.map(([style, weight, italic, styleZh]) => ({
    ps: psBase + '-' + style.replace(/ /g, ''),
    family: fam.en,
    familyZh: fam.zh,
    style,
    styleZh: fam.zh ? styleZh : '',
    weight,
    italic,
    mono: fam.mono,
    variable: fam.variable,
    chars: fam.chars,
    langs: fam.langs,
    open: fam.open,
  }));
}

// Family descriptions, deterministic for a count.
function describeFamilies(count) {
  const rnd = random(20240611);
  const used = new Set();
  const unique = (en, zh) => {
    let suffix = 1;
    let key = en || zh;
    while (used.has(key)) {
      suffix++;
      key = (en || zh) + (en ? ' ' : '') + suffix;
    }
    used.add(key);
    if (suffix === 1) return { en, zh };
    return { en: en ? en + ' ' + suffix : '', zh: zh ? zh + suffix : '' };
  };
  const list = [];
  for (const [en, zh] of HUAWEN.slice(0, count)) {
    used.add(en);
    list.push({ en, zh, n: en === 'STKaiti' ? 2 : 1, italics: false, mono: false, variable: false, chars: 7000 + Math.floor(rnd() * 3000), langs: ['zh', 'en'], open: false, folder: 'STFonts' });
  }
  while (list.length < count) {
    const kind = rnd();
    let fam;
    if (kind < 0.45) {
      // Simplified Chinese; a tenth known only by the Chinese name.
      const [fzh, fen] = pick(rnd, FOUNDRIES);
      const [vzh, ven] = pick(rnd, VARIANTS);
      const [szh, sen] = pick(rnd, CJK_STYLES);
      const names = unique(rnd() < 0.1 ? '' : fen + ven + sen, fzh + vzh + szh);
      const wide = rnd();
      const langs = wide < 0.1 ? ['zh', 'tc', 'en', 'ja', 'ko', 'ru'] : wide < 0.4 ? ['zh', 'tc', 'en'] : ['zh', 'en'];
      fam = { ...names, italics: false, chars: 6763 + Math.floor(rnd() * 24000), langs, folder: fen };
    } else if (kind < 0.5) {
      // Traditional Chinese only.
      const [fzh, fen] = pick(rnd, FOUNDRIES);
      const [szh, sen] = pick(rnd, CJK_STYLES);
      const names = unique(fen + sen + 'T', fzh + '繁' + szh);
      fam = { ...names, italics: false, chars: 13000 + Math.floor(rnd() * 8000), langs: ['tc', 'en'], folder: fen };
    } else if (kind < 0.9) {
      const en = pick(rnd, LATIN_WORDS) + ' ' + pick(rnd, LATIN_KINDS) + pick(rnd, LATIN_TAILS);
      const names = unique(en, '');
      fam = { ...names, italics: true, chars: 200 + Math.floor(rnd() * 1000), langs: rnd() < 0.3 ? ['en', 'ru'] : ['en'], folder: en.split(' ')[0] };
    } else if (kind < 0.95) {
      const names = unique(`${pick(rnd, LATIN_WORDS)} ${pick(rnd, JA_WORDS)} JP`, '');
      fam = { ...names, italics: false, chars: 7000 + Math.floor(rnd() * 9000), langs: rnd() < 0.5 ? ['zh', 'en', 'ja'] : ['en', 'ja'], folder: 'Japanese' };
    } else {
      const names = unique(`${pick(rnd, KO_WORDS)} ${pick(rnd, LATIN_KINDS)} KR`, '');
      fam = { ...names, italics: false, chars: 2500 + Math.floor(rnd() * 9000), langs: ['en', 'ko'], folder: 'Korean' };
    }
    fam.n = faceCount(rnd);
    fam.mono = / Mono/.test(fam.en);
    fam.variable = / Variable$/.test(fam.en);
    fam.open = rnd() < 0.2;
    list.push(fam);
  }
  // PostScript names are family names without blanks, which can meet; a later one gets its index.
  const psUsed = new Set();
  return list.map((fam, index) => {
    let psBase = (fam.en || 'F' + crypto.createHash('sha1').update(fam.zh).digest('hex').slice(0, 10)).replace(/[^A-Za-z0-9]/g, '');
    if (psUsed.has(psBase)) psBase += 'N' + index;
    psUsed.add(psBase);
    const faces = facesOf(fam, psBase);
    const ext = fam.n > 1 && rnd() < 0.3 ? '.ttc' : fam.langs.includes('zh') || rnd() < 0.5 ? '.ttf' : rnd() < 0.8 ? '.otf' : '.TTF';
    const base = (fam.en || faces[0].ps).replace(/[^A-Za-z0-9]+/g, '-');
    const mtime = MTIME_BASE + Math.floor(rnd() * MTIME_SPAN);
    return { id: fam.en || fam.zh, en: fam.en, zh: fam.zh, n: faces.length, folder: fam.folder, name: base + ext, faces, mtime };
  });
}

// The dummy file's bytes: no font, so a parse of it fails at once.
function dummyBytes(label) {
  return Buffer.from(`synthetic font file: ${label}\n`);
}

// The scanner's entries for the machine's own font folders, computed once per file list.
export async function systemEntries(home) {
  const core = loadCore();
  const { scanner } = core;
  const dirs = scanner.fontDirs('linux', home).filter((dir) => !dir.startsWith(home + '/'));
  const io = fsScanIo();
  const paths = await scanner.listFonts(io, dirs);
  const key = crypto.createHash('sha256')
    .update(JSON.stringify(await Promise.all(paths.map(async (p) => [p, await io.stat(p).then((s) => [s.size, s.mtime], () => null)]))))
    .digest('hex');
  try {
    const stored = JSON.parse(fs.readFileSync(SYSTEM_CACHE, 'utf8'));
    if (stored.key === key) return stored.files;
  } catch {
    // None yet, or from another build: computed below.
  }
  const result = await scanner.scan(io, dirs, null);
  const files = JSON.parse(JSON.stringify(result.cache.files));
  fs.mkdirSync(path.dirname(SYSTEM_CACHE), { recursive: true });
  // Page tests run side by side: each writes a whole file and renames it into place.
  const temp = `${SYSTEM_CACHE}.${process.pid}.${Date.now()}`;
  fs.writeFileSync(temp, JSON.stringify({ key, files }));
  fs.renameSync(temp, SYSTEM_CACHE);
  return files;
}

// Writes the catalogue into the sandbox (tests/support/sandbox.mjs). Options:
//   count    the number of made-up families (10,000 by default); 华文楷体 is always among them;
//   fresh    dummy files the cache does not know, parsed (and failing) at the next scan, so that the
//            scan reports progress; they add no family;
//   library  false: no "library.json" (a first run); else a library that has seen every family,
//            with a few tags, favourites, uses and families seen in the last days;
//   packed   true: the cache file in the form the program writes; false: in the form earlier
//            builds wrote (plain JSON, the names as they are), which a test may edit and which the
//            program writes again at its first start. By default the catalogues of 1,000 families
//            and more are packed, as starts at that scale are timed.
// Returns {families: [{id, en, zh, n, file}], fontDir, cacheFile, libraryFile, systemFiles}.
export async function makeSyntheticCatalogue(sandbox, { count = 10000, fresh = 0, library = true, packed = count >= 1000 } = {}) {
  const fontDir = path.join(sandbox.home, '.local', 'share', 'fonts');
  const support = sandbox.env.XDG_DATA_HOME || path.join(sandbox.home, '.local', 'share');
  const shared = path.join(support, 'Quillon');
  fs.mkdirSync(shared, { recursive: true, mode: 0o700 });
  const families = describeFamilies(count);

  const files = { ...(await systemEntries(sandbox.home)) };
  const systemFiles = Object.keys(files).length;
  const made = new Set();
  const placed = new Set();
  const place = (folder, name, label, mtime) => {
    const dir = path.join(fontDir, folder);
    if (!made.has(dir)) {
      fs.mkdirSync(dir, { recursive: true });
      made.add(dir);
    }
    let file = path.join(dir, name);
    if (placed.has(file)) file = path.join(dir, placed.size + '-' + name);
    placed.add(file);
    const bytes = dummyBytes(label);
    fs.writeFileSync(file, bytes);
    fs.utimesSync(file, mtime, mtime);
    return { file, size: bytes.length };
  };
  const listed = families.map((fam) => {
    const { file, size } = place(fam.folder, fam.name, fam.id, fam.mtime);
    files[file] = { size, mtime: fam.mtime, faces: fam.faces };
    return { id: fam.id, en: fam.en, zh: fam.zh, n: fam.n, file };
  });
  for (let i = 0; i < fresh; i++) place('Downloads', `broken-${i + 1}.ttf`, `broken ${i + 1}`, MTIME_BASE + MTIME_SPAN + i);

  const cacheFile = path.join(shared, 'client-scan-cache.json');
  fs.writeFileSync(cacheFile, packed ? packedCacheText({ v: 4, files }) : JSON.stringify({ v: 4, files }));
  const libraryFile = path.join(shared, 'library.json');
  fs.rmSync(libraryFile, { force: true });
  if (library) fs.writeFileSync(libraryFile, JSON.stringify(libraryFor(families, Object.values(files))));
  return { families: listed, fontDir, cacheFile, libraryFile, systemFiles };
}

// The cache file's text as the program's host layer writes it.
function packedCacheText(cache) {
  const host = loadHost({ names: ['scanCacheText'] });
  host.context.QLCore = loadCore();
  return host.inner.scanCacheText(cache);
}

// A library that has seen every family (system ones included, so nothing counts as new but the
// few marked here), with the data a user gathers over time.
function libraryFor(families, entries) {
  const rnd = random(7);
  const tags = [
    { id: 't1', name: '免费商用', c: '#34c759' }, { id: 't2', name: '标题', c: '#ff9500' },
    { id: 't3', name: '正文', c: '#007aff' }, { id: 't4', name: '手写', c: '#af52de' },
    { id: 't5', name: '待整理', c: '#8e8e93' },
  ];
  const first = {};
  for (const entry of entries) for (const face of entry.faces) first[face.family || face.familyZh] = 1;
  const fonts = {};
  const now = Date.now();
  for (const fam of families) {
    const r = rnd();
    if (r < 0.01) first[fam.id] = now - Math.floor(rnd() * 5) * 86400000;
    if (r > 0.88) {
      const rec = {};
      if (rnd() < 0.4) rec.fav = true;
      if (rnd() < 0.6) rec.tags = tags.filter(() => rnd() < 0.3).map((tag) => tag.id);
      if (!(rec.tags && rec.tags.length)) delete rec.tags;
      if (rnd() < 0.5) {
        rec.used = 1 + Math.floor(rnd() * 40);
        rec.last = now - Math.floor(rnd() * 30 * 86400000);
      }
      // Renamed families show their own name too, which makes some rows wrap.
      if (rnd() < 0.4) rec.alias = pick(rnd, ALIASES);
      fonts[fam.id] = rec;
    }
  }
  return { v: 1, tags, fonts, first, settings: {} };
}
