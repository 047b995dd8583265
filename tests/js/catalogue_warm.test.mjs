// The warm start: a scan that takes every file over from the cache must give the scan map and the
// families of the plain rules, and the host layer's cache file must load in both the form it
// writes (ASCII only) and the form earlier builds wrote (names as they are).
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import test from 'node:test';

import { startDriver } from '../support/driver.mjs';
import { loadHost } from '../support/host_vm.mjs';
import { makeSandbox } from '../support/sandbox.mjs';
import { makeFonts } from './catalogue_fonts.mjs';
import { loadCore, plain } from './core/load-core.mjs';
import { memoryIo } from './core/memory-io.mjs';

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

test('a warm scan gives the scan map and families of the plain rules; stale entries are refused', async () => {
  const { io, cache } = warmTree();
  // Stale: touched since, and grown by a byte at the same time.
  io.touch('/h/.fonts/Stale.ttf', 5000);
  cache.files['/h/.fonts/Grown.ttf'].size += 1;
  for (const [label, known] of [['stats from the listing', true], ['a stat each', false]]) {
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
    const result = await scanner.scan(tree, ['/usr/share/fonts', '/h/.fonts'], JSON.parse(JSON.stringify(cache)));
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
  }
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
async function hostCatalogue() {
  const sandbox = makeSandbox('catalogue-warm-');
  const shared = path.join(sandbox.dataHome, 'Quillon');
  fs.mkdirSync(shared, { recursive: true });
  const driver = startDriver({ env: sandbox.env });
  const h = loadHost({
    native: (m, a) => {
      if (m === 'list' && !String(a.dir).startsWith(sandbox.root)) return [];
      return driver.call(m, a).catch((e) => {
        throw e.message;
      });
    },
    names: ['loadFonts', 'ready'],
  });
  h.context.QLCore = core;
  h.context.document = { head: { appendChild() {} }, getElementById: () => null, createElement: () => ({}) };
  await h.inner.ready;
  const cacheFile = path.join(shared, 'client-scan-cache.json');
  return {
    h,
    cacheFile,
    font: (name) => path.join(sandbox.home, '.fonts', name),
    load: () => h.inner.loadFonts(false),
    writes: () => h.calls.filter((call) => call.m === 'writeText' && call.a.path === cacheFile).length,
    parsedLast: () => Number(h.logs.filter((l) => l.kind === 'log').at(-1).args[0].match(/新解析 (\d+)）/)[1]),
    async close() {
      await driver.close();
      sandbox.remove();
    },
  };
}

test('the cache file is written in ASCII only; the form earlier builds wrote loads and is written once anew', async () => {
  const c = await hostCatalogue();
  try {
    makeFonts([
      { file: c.font('Kai.ttf'), family: '霞光楷体', ps: 'XiaKai-Regular' },
      { file: c.font('Hei.ttf'), family: 'Hei Neue', style: 'Bold', ps: 'HeiNeue-Bold', weight: 700 },
    ]);
    const first = plain((await c.load()).fams);
    assert.deepEqual(first.map((f) => f.id), ['霞光楷体', 'Hei Neue']);
    const text = fs.readFileSync(c.cacheFile, 'utf8');
    assert.match(text, /^[\x00-\x7f]*$/);
    assert.match(text, /\\u971e\\u5149\\u6977\\u4f53/);
    const cache = JSON.parse(text);
    assert.equal(cache.v, 4);
    assert.equal(Object.values(cache.files)[0].faces[0].family, '霞光楷体');

    // What earlier builds wrote: compact JSON with the names as they are.
    const cases = [
      ['the older form', JSON.stringify(cache), 0, 1],
      ['the older form with a byte-order mark', '\uFEFF' + JSON.stringify(cache), 0, 1],
      ['ASCII only, as written', text, 0, 0],
      ['broken, with names as they are', JSON.stringify(cache).slice(0, -3), 2, 1],
    ];
    for (const [label, stored, parsed, writes] of cases) {
      fs.writeFileSync(c.cacheFile, stored);
      const before = c.writes();
      const again = plain((await c.load()).fams);
      assert.deepEqual(again, first, label);
      assert.equal(c.parsedLast(), parsed, label);
      assert.equal(c.writes() - before, writes, label);
      assert.equal(fs.readFileSync(c.cacheFile, 'utf8'), text, label);
      // Written once: the next start reads the new form and writes nothing.
      await c.load();
      assert.equal(c.writes() - before, writes, label + ', next start');
    }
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
