// The warm start: a scan that takes every file over from the cache must give the scan map and the
// families of the plain rules, and the host layer's cache file must load in the form it writes
// (version 6, in columns, ASCII only) and in the forms earlier builds wrote (version 4, with the
// names as they are or ASCII only).
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import test from 'node:test';

import { startDriver } from '../support/driver.mjs';
import { driverNative, loadHost } from '../support/host_vm.mjs';
import { makeSandbox } from '../support/sandbox.mjs';
import { makeFonts } from '../support/catalogue_fonts.mjs';
import { loadCore, plain } from '../support/core/load-core.mjs';
import { memoryIo } from '../support/core/memory-io.mjs';

const core = loadCore();
const { scanner, families } = core;

// The scan map as the rules state it: static families first, then each file's faces in order,
// the first of a PostScript name kept, system files at time 0.
function plainScanMap(files) {
  const statics = new Set();
  for (const entry of Object.values(files)) for (const face of entry.faces) if (!face.variable && face.family) statics.add(face.family);
  const map = new Map();
  for (const [file, entry] of Object.entries(files)) {
    const mtime = file.startsWith('/System/') || file.startsWith('/usr/share/fonts/') ? 0 : entry.mtime;
    for (const face of entry.faces) {
      if (face.variable && statics.has(face.family)) continue;
      if (!face.ps || typeof face.ps !== 'string' || map.has(face.ps)) continue;
      map.set(face.ps, { file, mtime, ...face });
    }
  }
  return map;
}

function plainHostFonts(scanned) {
  const list = [];
  for (const [ps, face] of scanned) {
    const family = face.family || face.familyZh;
    if (ps && family && !ps.startsWith('.') && !family.startsWith('.')) list.push({ ps, family, style: face.style || '' });
  }
  return list;
}

function face(ps, fields = {}) {
  return {
    ps, family: '', familyZh: '', style: 'Regular', styleZh: '', weight: 400, italic: false, mono: false,
    variable: false, chars: 100, langs: ['en'], open: false, ...fields,
  };
}

// Files (path -> faces) for a memory tree and a cache that knows every one of them.
const FILES = [
  ['/usr/share/fonts/sys/Sans.ttf', [face('Sans-Regular', { family: 'Sans' }), face('Sans-Bold', { family: 'Sans', style: 'Bold', weight: 700 })]],
  ['/usr/share/fonts/sys/Dup.ttf', [face('Sans-Regular', { family: 'Other Sans' })]],
  ['/h/.fonts/Kai.ttc', [
    face('Kai-Light', { familyZh: '某某楷体', styleZh: '细', weight: 300, langs: ['zh', 'en'], chars: 21000 }),
    face('Kai-Regular', { familyZh: '某某楷体', langs: ['zh', 'tc'], open: true }),
  ]],
  ['/h/.fonts/Hei.otf', [face('Hei-Bold', { family: 'Hei Pro', familyZh: '', style: 'Bold', weight: 700, langs: ['zh'] })]],
  ['/h/.fonts/Hei-zh.otf', [face('Hei-Regular', { family: 'Hei Pro', familyZh: '某黑', mono: true, langs: ['zh', 'ja'] })]],
  ['/h/.fonts/Var.ttf', [face('Var-Thin', { family: 'Mixed', variable: true, weight: 100 }), face('Var-Black', { family: 'Mixed', variable: true, weight: 900 })]],
  ['/h/.fonts/Mixed.ttf', [face('Mixed-Regular', { family: 'Mixed' })]],
  ['/h/.fonts/Lone.ttf', [face('Lone-Light', { family: 'Lone', variable: true, weight: 300 }), face('Lone-Italic', { family: 'Lone', variable: true, italic: true })]],
  ['/h/.fonts/Hidden.ttf', [face('.Hidden-Regular', { family: 'Hidden' }), face('Dot-Regular', { family: '.Dot' }), face('', { family: 'No Name' })]],
  ['/h/.fonts/Empty.ttf', []],
  ['/h/.fonts/Stale.ttf', [face('Stale-Regular', { family: 'Stale' })]],
  ['/h/.fonts/Grown.ttf', [face('Grown-Regular', { family: 'Grown' })]],
];

function warmTree() {
  const io = memoryIo();
  const files = {};
  FILES.forEach(([file, faces], i) => {
    const bytes = Buffer.from(`not a font ${i}`);
    io.put(file, bytes, 1000 + i);
    files[file] = { size: bytes.length, mtime: 1000 + i, faces };
  });
  return { io, cache: { v: scanner.CACHE_VERSION, files } };
}

// The host layer's cache file codec, without a page: `read(text)` is what a load hands the scanner.
function cacheFiles() {
  let stored = null;
  const h = loadHost({ native: (m) => (m === 'readText' ? stored : null), names: ['scanCacheText', 'readScanCache'] });
  h.context.QLCore = core;
  return {
    text: (cache) => h.inner.scanCacheText(cache),
    read: async (text) => {
      stored = text;
      return plain(await h.inner.readScanCache('/cache.json'));
    },
  };
}

test('a warm scan gives the scan map and families of the plain rules, from either cache form; stale entries are refused', async () => {
  const { io, cache } = warmTree();
  // Stale: touched since, and grown by a byte at the same time.
  io.touch('/h/.fonts/Stale.ttf', 5000);
  cache.files['/h/.fonts/Grown.ttf'].size += 1;
  const codec = cacheFiles();
  const packed = codec.text(cache);
  assert.equal(JSON.parse(packed).v, 6);
  const read = await codec.read(packed);
  assert.equal(read.current, true);
  assert.deepEqual(read.cache, plain(cache), 'the column form holds the cache as it is');
  const runs = [];
  for (const [label, known, stored] of [
    ['stats from the listing', true, () => JSON.parse(JSON.stringify(cache))],
    ['a stat each', false, () => JSON.parse(JSON.stringify(cache))],
    ['stats from the listing, column form', true, async () => (await codec.read(packed)).cache],
    ['a stat each, column form', false, async () => (await codec.read(packed)).cache],
  ]) {
    const tree = known ? { ...io, knownStat: undefined } : io;
    if (known) {
      const stats = new Map();
      tree.readdir = async (dir) => {
        const names = await io.readdir(dir);
        for (const name of names) stats.set(dir + '/' + name, await io.stat(dir + '/' + name));
        return names;
      };
      tree.knownStat = (file) => stats.get(file);
    }
    const result = await scanner.scan(tree, ['/usr/share/fonts', '/h/.fonts'], await stored());
    assert.equal(result.parsed, 2, label);
    assert.deepEqual(plain(result.cache.files['/h/.fonts/Stale.ttf'].faces), [], label);
    assert.deepEqual(plain(result.cache.files['/h/.fonts/Grown.ttf'].faces), [], label);

    const expected = plainScanMap(result.cache.files);
    assert.deepEqual(plain([...result.scanned]), plain([...expected]), label);
    assert.ok(!result.scanned.has('Stale-Regular') && !result.scanned.has('Grown-Regular'), label);
    assert.deepEqual(plain([...result.scanned.keys()]), [
      'Sans-Regular', 'Sans-Bold', 'Kai-Light', 'Kai-Regular', 'Hei-Bold', 'Hei-Regular', 'Mixed-Regular',
      'Lone-Light', 'Lone-Italic', '.Hidden-Regular', 'Dot-Regular',
    ], label);

    const fams = plain(families.familiesOfScan(result.scanned));
    assert.deepEqual(fams, plain(families.buildFamilies(plainHostFonts(expected), expected)), label);
    assert.deepEqual(fams.map((f) => [f.id, f.zh, f.n, f.langs, f.files, f.t]), [
      ['Sans', '', 2, ['en'], ['/usr/share/fonts/sys/Sans.ttf'], 0],
      ['某某楷体', '某某楷体', 2, ['zh', 'en', 'tc'], ['/h/.fonts/Kai.ttc'], 1002],
      ['Hei Pro', '某黑', 2, ['zh', 'ja'], ['/h/.fonts/Hei.otf', '/h/.fonts/Hei-zh.otf'], 1004],
      ['Mixed', '', 1, ['en'], ['/h/.fonts/Mixed.ttf'], 1006],
      ['Lone', '', 2, ['en'], ['/h/.fonts/Lone.ttf'], 1007],
    ], label);
    runs.push(plain([result.cache, [...result.scanned], fams]));
  }
  for (const run of runs.slice(1)) assert.deepEqual(run, runs[0]);
});

test('a cache file in the column form that is out of shape counts as no cache', async () => {
  const { cache } = warmTree();
  const codec = cacheFiles();
  const good = JSON.parse(codec.text(cache));
  const broken = [
    ['no texts', (c) => delete c.texts],
    ['a files column short', (c) => c.files.size.pop()],
    ['a faces column short', (c) => c.faces.chars.pop()],
    ['more faces counted than stored', (c) => c.files.faces[0]++],
    ['a negative face count', (c) => (c.files.faces[0] = -1)],
    ['a text index past the end', (c) => (c.faces.family[0] = c.texts.length)],
    ['a text index that is not a number', (c) => (c.faces.style[1] = 'Bold')],
    ['a language index past the end', (c) => (c.faces.langs[0] = c.langs.length)],
    ['a folder index past the end', (c) => (c.files.dir[0] = c.dirs.length)],
    ['flags out of range', (c) => (c.faces.flags[0] = 16)],
    ['a name that is not text', (c) => (c.files.name[0] = 7)],
    ['a path that names the prototype', (c) => {
      c.dirs.push('');
      c.files.dir[0] = c.dirs.length - 1;
      c.files.name[0] = '__proto__';
    }],
  ];
  for (const [label, spoil] of broken) {
    const stored = JSON.parse(JSON.stringify(good));
    spoil(stored);
    assert.deepEqual(await codec.read(JSON.stringify(stored)), { cache: null, current: true }, label);
  }
  // An older form is taken as it is and marked for writing again.
  const older = await codec.read(JSON.stringify(cache));
  assert.deepEqual(older, { cache: plain(cache), current: false });
});

test('families of a scan map: a family spread over files in turn lists each file once, in first order', () => {
  const scanned = new Map();
  ['a', 'b', 'a', 'c', 'b', 'a'].forEach((file, i) => {
    scanned.set('F-' + i, { file: '/f/' + file + '.ttf', mtime: i, ...face('F-' + i, { family: 'F', weight: 100 * (9 - i) }) });
  });
  const [fam] = plain(families.familiesOfScan(scanned));
  assert.deepEqual(fam.files, ['/f/a.ttf', '/f/b.ttf', '/f/c.ttf']);
  assert.deepEqual(fam.faces.map((f) => f.ps), ['F-5', 'F-4', 'F-3', 'F-2', 'F-1', 'F-0']);
  assert.deepEqual(fam, plain(families.buildFamilies(plainHostFonts(scanned), scanned))[0]);
});

// The host layer over native-driver with real fonts in a temporary HOME; the machine's own font
// folders list as empty.
// `answers`: method -> (a, passOn) => value, in place of the driver.
async function hostCatalogue(answers = {}) {
  const sandbox = makeSandbox('catalogue-warm-');
  const shared = path.join(sandbox.dataHome, 'Quillon');
  fs.mkdirSync(shared, { recursive: true });
  const driver = startDriver({ env: sandbox.env });
  const h = loadHost({
    native: driverNative(driver, sandbox.root, answers),
    names: ['loadFonts', 'ready', 'scanCacheSettled'],
  });
  h.context.QLCore = core;
  h.context.document = { head: { appendChild() {} }, getElementById: () => null, createElement: () => ({}) };
  await h.inner.ready;
  const cacheFile = path.join(shared, 'client-scan-cache.json');
  return {
    h,
    cacheFile,
    font: (name) => path.join(sandbox.home, '.fonts', name),
    load: (force = false) => h.inner.loadFonts(force),
    // The cache writes asked for so far, landed.
    saved: () => h.inner.scanCacheSettled(),
    writes: () => h.calls.filter((call) => call.m === 'writeText' && call.a.path === cacheFile).length,
    parsedLast: () => Number(h.logs.filter((l) => l.kind === 'log').at(-1).args[0].match(/新解析 (\d+)）/)[1]),
    async close() {
      await driver.close();
      sandbox.remove();
    },
  };
}

// Two families, one of them with a Chinese name, loaded once: their families and the cache file written.
async function twoFamiliesCached(c) {
  makeFonts([
    { file: c.font('Kai.ttf'), family: '霞光楷体', ps: 'XiaKai-Regular' },
    { file: c.font('Hei.ttf'), family: 'Hei Neue', style: 'Bold', ps: 'HeiNeue-Bold', weight: 700 },
  ]);
  const first = plain((await c.load()).fams);
  await c.saved();
  return { first, text: fs.readFileSync(c.cacheFile, 'utf8') };
}

test('the cache file is written in the column form, ASCII only; the forms earlier builds wrote load and are written once anew', async () => {
  const c = await hostCatalogue();
  try {
    const { first, text } = await twoFamiliesCached(c);
    assert.deepEqual(first.map((f) => f.id), ['霞光楷体', 'Hei Neue']);
    assert.match(text, /^[\x00-\x7f]*$/);
    assert.match(text, /\\u971e\\u5149\\u6977\\u4f53/);
    const packed = JSON.parse(text);
    assert.equal(packed.v, 6);
    assert.ok(packed.texts.includes('霞光楷体'));

    // What earlier builds wrote: version 4, compact, with the names as they are or ASCII only.
    const { cache } = await cacheFiles().read(text);
    assert.equal(cache.v, 4);
    const older = JSON.stringify(cache);
    const olderAscii = older.replace(/[\u0080-\uffff]/g, (ch) => '\\u' + ch.charCodeAt(0).toString(16).padStart(4, '0'));
    const cases = [
      // label, stored text, files parsed, cache writes
      ['version 4 with the names as they are', older, 0, 1],
      ['version 4 with a byte-order mark', '\uFEFF' + older, 0, 1],
      ['version 4, ASCII only', olderAscii, 0, 1],
      ['the column form, as written', text, 0, 0],
      ['version 4, broken', older.slice(0, -3), 2, 1],
      ['the column form, broken', text.replace('"texts":[', '"texts":7,"x":['), 2, 1],
    ];
    for (const [label, stored, parsed, writes] of cases) {
      fs.writeFileSync(c.cacheFile, stored);
      const before = c.writes();
      const again = plain((await c.load()).fams);
      assert.deepEqual(again, first, label);
      assert.equal(c.parsedLast(), parsed, label);
      await c.saved();
      assert.equal(c.writes() - before, writes, label);
      assert.equal(fs.readFileSync(c.cacheFile, 'utf8'), text, label);
      // Written once: the next start reads the new form and writes nothing.
      await c.load();
      await c.saved();
      assert.equal(c.writes() - before, writes, label + ', next start');
    }
  } finally {
    await c.close();
  }
});

test('a cache entry with any member of the wrong type or size is parsed again and the cache written anew', async () => {
  const c = await hostCatalogue();
  try {
    const { first, text } = await twoFamiliesCached(c);
    const good = JSON.parse(text);
    const v4 = (await cacheFiles().read(text)).cache;
    const spoiled = (spoil) => {
      const copy = JSON.parse(text);
      spoil(copy);
      return JSON.stringify(copy);
    };
    const older = (spoil) => {
      const copy = JSON.parse(JSON.stringify(v4));
      spoil(Object.values(copy.files));
      return JSON.stringify(copy);
    };
    const cases = [
      // label, stored text, files parsed again
      ['a texts column of numbers', spoiled((k) => (k.texts = k.texts.map((_, i) => i))), 2],
      ['a language list {length: 1e9}', spoiled((k) => (k.langs = k.langs.map(() => ({ length: 1e9 })))), 2],
      ['a language key nobody tests', spoiled((k) => (k.faces.langs[1] = k.langs.push(['en', 'xx']) - 1)), 1],
      ['seven language keys', spoiled((k) => (k.faces.langs[0] = k.langs.push(['zh', 'tc', 'en', 'ja', 'ko', 'ru', 'zh']) - 1)), 1],
      ['a PostScript name that is a number', spoiled((k) => (k.faces.ps[0] = 5)), 1],
      ['a PostScript name of 200,000 characters', spoiled((k) => (k.faces.ps[1] = 'P'.repeat(200000))), 1],
      ['a weight as text', spoiled((k) => (k.faces.weight[0] = '400')), 1],
      ['a weight past 65535', spoiled((k) => (k.faces.weight[1] = 70000)), 1],
      ['a negative character count', spoiled((k) => (k.faces.chars[0] = -1)), 1],
      ['a character count of 1e300', spoiled((k) => (k.faces.chars[1] = 1e300)), 1],
      ['version 4, families that are not texts', older((files) => files.forEach((f) => (f.faces[0].family = 7))), 2],
      ['version 4, a style that is an object', older((files) => (files[0].faces[0].style = { length: 3 })), 1],
      ['version 4, a flag that is a number', older((files) => (files[1].faces[0].italic = 1)), 1],
      ['version 4, a face that is a list', older((files) => (files[1].faces[0] = [])), 1],
      ['version 4, a face missing its languages', older((files) => delete files[0].faces[0].langs), 1],
    ];
    assert.equal(good.v, 6);
    for (const [label, stored, parsed] of cases) {
      fs.writeFileSync(c.cacheFile, stored);
      const before = c.writes();
      const again = plain((await c.load()).fams);
      assert.deepEqual(again, first, label);
      assert.equal(c.parsedLast(), parsed, label);
      await c.saved();
      assert.equal(c.writes() - before, 1, `${label}: written anew`);
      assert.equal(fs.readFileSync(c.cacheFile, 'utf8'), text, label);
      // The next start takes every file over and writes nothing.
      await c.load();
      assert.equal(c.parsedLast(), 0, `${label}, next start`);
      await c.saved();
      assert.equal(c.writes() - before, 1, `${label}, next start`);
    }
  } finally {
    await c.close();
  }
});

test('cache writes come after the load answers, one after the other, the newest last', async () => {
  const written = [];
  let release = null;
  const c = await hostCatalogue({
    writeText: async (a, passOn) => {
      if (release) await new Promise((resolve) => release.push(resolve));
      written.push(JSON.parse(a.text).files.name.length);
      return passOn();
    },
  });
  try {
    const names = [];
    const add = (name) => {
      names.push(name);
      makeFonts([{ file: c.font(name + '.ttf'), family: 'Face ' + name }]);
    };
    add('A');
    await c.load();
    assert.equal(c.writes(), 0, 'nothing is written before the load has answered');
    await c.saved();
    assert.deepEqual(written, [1]);

    // While a write is under way, newer ones wait for it; of those, only the newest is written.
    // A load reads the file once they have landed.
    release = [];
    add('B');
    await c.load(true);
    while (!release.length) await new Promise((resolve) => setTimeout(resolve, 5));
    add('C');
    await c.load(true);
    add('D');
    await c.load(true);
    const reading = c.load();
    await new Promise((resolve) => setTimeout(resolve, 50));
    assert.deepEqual(written, [1]);
    const parked = release;
    release = null;
    for (const go of parked) go();
    await reading;
    assert.equal(c.parsedLast(), 0, 'the load read the cache the last write left');
    await c.saved();
    assert.deepEqual(written, [1, 2, 4]);
    assert.deepEqual(plain(Object.keys((await cacheFiles().read(fs.readFileSync(c.cacheFile, 'utf8'))).cache.files)).sort(), names.map((n) => c.font(n + '.ttf')).sort());
  } finally {
    await c.close();
  }
});

test('init reads the library while the fonts load and answers it as it is after the load', async () => {
  const INFO = { home: '/h', support: '/h/.local/share', tmp: '/t/', version: '0.1.5', platform: 'linux' };
  const LIB = '/h/.local/share/Quillon/library.json';
  const cases = [
    // label, change during the load, library answered, library reads
    ['unchanged', () => {}, { v: 1 }, 1],
    ['rewritten by another program', (file) => Object.assign(file, { stamp: 2000, text: '{"v":2}' }), { v: 2 }, 2],
    ['created by another program', (file) => Object.assign(file, { stamp: 3000, text: '{"v":3}' }), { v: 3 }, 2, true],
  ];
  for (const [label, change, expected, reads, missing] of cases) {
    const file = missing ? { stamp: 0, text: null } : { stamp: 1000, text: '{"v":1}' };
    let listed;
    const listing = new Promise((resolve) => { listed = resolve; });
    const h = loadHost({
      native: async (m, a) => {
        if (m === 'info') return INFO;
        if (m === 'stat' && a.path === LIB) return file.stamp ? { dir: false, size: 7, mtime: 1, mtimeMs: file.stamp } : null;
        if (m === 'readText') return a.path === LIB ? file.text : null;
        if (m === 'list') {
          // The font load waits here until the library has been read once.
          await listing;
          return [];
        }
        return null;
      },
      names: ['watchLibrary'],
    });
    h.context.QLCore = core;
    const answered = h.request('init');
    while (!h.calls.some((c) => c.m === 'readText' && c.a.path === LIB)) await new Promise((r) => setTimeout(r, 1));
    await new Promise((r) => setTimeout(r, 5));
    change(file);
    listed();
    const reply = await answered;
    assert.equal(reply.ok, true, label);
    assert.deepEqual(plain(reply.data.library), expected, label);
    assert.equal(h.calls.filter((c) => c.m === 'readText' && c.a.path === LIB).length, reads, label);
    // The stamp kept is the one of the library answered: the watch has nothing to report.
    await h.inner.watchLibrary();
    await new Promise((r) => setTimeout(r, 5));
    assert.equal(h.events('library').length, 0, label);
  }
});
