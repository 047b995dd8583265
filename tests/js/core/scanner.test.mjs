// The scanner's rules over an in-memory file tree.
import test from 'node:test';
import assert from 'node:assert/strict';
import { loadCore, plain } from '../../support/core/load-core.mjs';
import { fixture } from '../../support/core/fixtures.mjs';
import { memoryIo } from '../../support/core/memory-io.mjs';

const { scanner, fontFaces } = loadCore({ internals: true });
const FONT = fixture('weight-zero.ttf'); // one face, WeightZero-Regular
const OTHER = fixture('mono-italic.ttf'); // one face, MonoItalic-Light Italic
const clone = (value) => JSON.parse(JSON.stringify(value));
const keys = (map) => Array.from(map.keys());

test('fontDirs: the default folders of mac and linux, in order', () => {
  assert.deepEqual(plain(scanner.fontDirs('linux', '/home/u')), [
    '/usr/share/fonts', '/usr/local/share/fonts', '/home/u/.local/share/fonts', '/home/u/.fonts',
  ]);
  assert.deepEqual(plain(scanner.fontDirs('mac', '/Users/u')), [
    '/System/Library/Fonts', '/Library/Fonts', '/Users/u/Library/Fonts',
    '/System/Library/AssetsV2/com_apple_MobileAsset_Font8', '/System/Library/AssetsV2/com_apple_MobileAsset_Font7',
    '/Users/u/Library/Application Support/Adobe/CoreSync/plugins/livetype/.r',
  ]);
});

test('listFonts: extensions in any case, bundles passed over, depth six, depth first', async () => {
  const io = memoryIo();
  io.put('/r/a.TTF', FONT);
  io.put('/r/sub/b.otc', FONT);
  io.put('/r/c.Otf', FONT);
  io.put('/r/notes.txt', FONT);
  io.put('/r/Fonts.app/x.ttf', FONT);
  io.put('/r/Kit.FRAMEWORK/x.ttf', FONT);
  io.put('/r/Plug.bundle/x.ttf', FONT);
  io.mkdir('/r/Extra.ttf');
  io.put('/r/1/2/3/4/5/6/six.ttf', FONT);
  io.put('/r/1/2/3/4/5/6/7/seven.ttf', FONT);
  io.put('/r/z.ttc', FONT);
  const found = plain(await scanner.listFonts(io, ['/r', '/missing']));
  assert.deepEqual(found, ['/r/a.TTF', '/r/sub/b.otc', '/r/c.Otf', '/r/Extra.ttf', '/r/1/2/3/4/5/6/six.ttf', '/r/z.ttc']);
  // Font names are taken without a stat; bundles and the seventh level are never looked into.
  assert.ok(!io.calls.stat.some((p) => /\.(ttf|otf|ttc|otc)$/i.test(p)), io.calls.stat.join());
  assert.ok(!io.calls.readdir.some((p) => /\.(app|bundle|framework)$|\/7$/i.test(p)), io.calls.readdir.join());
});

test('listFonts: each real folder once within a root, links back up or across add nothing', async () => {
  const io = memoryIo();
  io.link('/r/first', '/r/later'); // listed before the folder it leads to: the walk takes it there
  io.put('/r/a.ttf', FONT);
  io.put('/r/later/c.ttf', OTHER);
  io.put('/r/sub/b.ttf', FONT);
  for (const name of ['x', 'y', 'z', 'w']) io.link('/r/' + name, '/r');
  io.link('/r/sub/up', '/r');
  io.link('/r/sub/self', '/r/sub');
  io.link('/r/again', '/r/sub');
  assert.deepEqual(plain(await scanner.listFonts(io, ['/r'])), ['/r/first/c.ttf', '/r/a.ttf', '/r/sub/b.ttf']);
  assert.deepEqual(plain(io.calls.readdir).sort(), ['/r', '/r/first', '/r/sub']);

  const result = plain(await scanner.scan(io, ['/r'], null));
  assert.equal(result.total, 3);
  assert.deepEqual(Object.keys(result.cache.files), ['/r/first/c.ttf', '/r/a.ttf', '/r/sub/b.ttf']);
  assert.equal(result.parsed, 3);
  assert.deepEqual(Object.keys(result.scanned), ['MonoItalic-Light Italic', 'WeightZero-Regular']);
});

test('scan: new files are parsed, stored in scan order, and a cache of another version is ignored', async () => {
  const io = memoryIo([['/f/a.ttf', FONT, 10], ['/f/b.ttf', OTHER, 20]]);
  const oldCache = { v: 3, files: { '/f/a.ttf': { size: FONT.length, mtime: 10, faces: [] } } };
  const result = plain(await scanner.scan(io, ['/f'], oldCache));
  assert.equal(result.cache.v, 4);
  assert.deepEqual(Object.keys(result.cache.files), ['/f/a.ttf', '/f/b.ttf']);
  assert.equal(result.parsed, 2);
  assert.equal(result.total, 2);
  assert.equal(result.changed, true);
  assert.deepEqual(result.cache.files['/f/a.ttf'], {
    size: FONT.length, mtime: 10,
    faces: [{
      ps: 'WeightZero-Regular', family: 'Weight Zero', familyZh: '', style: 'Regular', styleZh: '', weight: 0,
      italic: false, mono: false, variable: false, chars: 52, langs: ['en'], open: false,
    }],
  });
  assert.deepEqual(result.scanned['WeightZero-Regular'], { file: '/f/a.ttf', mtime: 10, ...result.cache.files['/f/a.ttf'].faces[0] });
  assert.deepEqual(io.calls.close, ['/f/a.ttf', '/f/b.ttf']);
});

test('scan: unchanged size and time reuse the entry; a touch parses again; changed follows', async () => {
  const io = memoryIo([['/f/a.ttf', FONT, 10], ['/f/b.ttf', OTHER, 20]]);
  const first = await scanner.scan(io, ['/f'], null);
  const cache = clone(first.cache);

  // Same size and time but other content: the stored faces stay.
  io.put('/f/a.ttf', Buffer.concat([OTHER.subarray(0, FONT.length), Buffer.alloc(Math.max(0, FONT.length - OTHER.length))]), 10);
  io.calls.open.length = 0;
  const same = plain(await scanner.scan(io, ['/f'], cache));
  assert.deepEqual(io.calls.open, []);
  assert.equal(same.changed, false);
  assert.equal(same.parsed, 0);
  assert.deepEqual(same.cache, cache);

  io.touch('/f/b.ttf', 21);
  const touched = plain(await scanner.scan(io, ['/f'], cache));
  assert.deepEqual(io.calls.open, ['/f/b.ttf']);
  assert.equal(touched.changed, true);
  assert.equal(touched.cache.files['/f/b.ttf'].mtime, 21);

  io.remove('/f/a.ttf');
  const removed = plain(await scanner.scan(io, ['/f'], touched.cache));
  assert.equal(removed.parsed, 0);
  assert.equal(removed.changed, true, 'one file fewer must be written');
  assert.deepEqual(Object.keys(removed.cache.files), ['/f/b.ttf']);
});

test('scan: stats the host already holds take entries over at once, in listing order, as a full scan would', async () => {
  const io = memoryIo([['/f/a.ttf', FONT, 10], ['/f/b.ttf', OTHER, 20], ['/f/c.ttf', FONT, 30], ['/f/d.ttf', OTHER, 40]]);
  const first = await scanner.scan(io, ['/f'], null);
  const cache = clone(first.cache);
  io.touch('/f/b.ttf', 21); // changed: parsed again
  io.put('/f/e.ttf', FONT, 50); // new
  io.remove('/f/c.ttf');
  const slowly = plain(await scanner.scan(io, ['/f'], clone(cache)));
  // The host knows the stats of a, b and d from its listing (b's is the new one), not e's.
  const held = new Map();
  for (const path of ['/f/a.ttf', '/f/b.ttf', '/f/d.ttf']) held.set(path, await io.stat(path));
  io.calls.stat.length = 0;
  io.calls.open.length = 0;
  const quick = plain(await scanner.scan({ ...io, knownStat: (path) => held.get(path) }, ['/f'], clone(cache)));
  assert.deepEqual(quick, slowly);
  assert.deepEqual(Object.keys(quick.cache.files), ['/f/a.ttf', '/f/b.ttf', '/f/d.ttf', '/f/e.ttf']);
  assert.deepEqual([quick.parsed, quick.changed], [2, true]);
  assert.deepEqual(io.calls.open, ['/f/b.ttf', '/f/e.ttf']);
  assert.deepEqual(io.calls.stat.filter((p) => p !== '/f'), ['/f/b.ttf', '/f/e.ttf'], 'only files not taken over are stat-ed');
});

test('scan: a host that parses many files elsewhere gets them in batches and the scan is the same', async () => {
  const io = memoryIo([['/f/cached.ttf', FONT, 5]]);
  for (let i = 1; i <= 150; i++) io.put(`/f/${String(i).padStart(3, '0')}.ttf`, i % 2 ? FONT : OTHER);
  io.put('/f/junk.otf', Buffer.from('not a font'));
  io.put('/f/here.ttf', OTHER);
  const cache = clone((await scanner.scan(memoryIo([['/f/cached.ttf', FONT, 5]]), ['/f'], null)).cache);
  const scanOf = async (extra) => {
    const events = [];
    const result = plain(await scanner.scan({ ...io, ...extra }, ['/f'], clone(cache), async (i, n) => events.push([i, n])));
    return { result, events };
  };
  const plainScan = await scanOf({});
  // The host holds every stat from its listing; it parses elsewhere all files but one, which it
  // leaves to the scan (null), and says of junk.otf that it cannot be parsed (false).
  const held = new Map();
  for (const path of Object.keys(plainScan.result.cache.files)) held.set(path, await io.stat(path));
  const batches = [];
  const manyParser = async () => async (items) => {
    batches.push(items.map((item) => item.path));
    return Promise.all(items.map(async ({ path }) => {
      if (path.endsWith('here.ttf')) return null;
      if (path.endsWith('junk.otf')) return false;
      const reader = await io.reader(path);
      return fontFaces.parseFaces((offset, length) => reader.read(offset, length), (await io.stat(path)).size);
    }));
  };
  io.calls.open.length = 0;
  const elsewhere = await scanOf({ knownStat: (path) => held.get(path), manyParser });
  assert.deepEqual(elsewhere, plainScan);
  assert.equal(elsewhere.result.parsed, 152);
  assert.deepEqual(elsewhere.events.map(([i]) => i), [26, 51, 76, 101, 126, 151]);
  // In listing order, none twice, the cached file in none; the one left over parsed here.
  assert.deepEqual(batches.flat(), Object.keys(plainScan.result.cache.files).filter((path) => path !== '/f/cached.ttf'));
  assert.ok(batches.length > 1 && batches.every((batch) => batch.length <= 64), batches.map((b) => b.length).join());
  assert.deepEqual(io.calls.open.filter((path) => path.endsWith('here.ttf')), ['/f/here.ttf']);
});

test('scan: files that cannot be parsed are stored without faces and not parsed again', async () => {
  const io = memoryIo([['/f/web.ttf', fixture('web2.ttf')], ['/f/junk.otf', Buffer.from('not a font')], ['/f/bad.ttc', OTHER]]);
  io.mkdir('/f/Extra.ttf');
  io.broken.add('/f/bad.ttc'); // reads and close fail
  const first = plain(await scanner.scan(io, ['/f'], null));
  assert.equal(first.parsed, 4);
  for (const path of ['/f/web.ttf', '/f/junk.otf', '/f/bad.ttc', '/f/Extra.ttf']) assert.deepEqual(first.cache.files[path].faces, [], path);
  assert.deepEqual(io.calls.close, ['/f/web.ttf', '/f/junk.otf', '/f/bad.ttc', '/f/Extra.ttf'], 'every reader is closed');
  io.calls.open.length = 0;
  const again = await scanner.scan(io, ['/f'], first.cache);
  assert.equal(again.parsed, 0);
  assert.equal(again.changed, false);
});

test('scan: a cache of the right version but a broken shape, or a name no parse makes, costs a parse, never the scan', async () => {
  const io = memoryIo([['/f/a.ttf', FONT, 10]]);
  // A face as an older build cached it from a damaged name record: an unpaired surrogate.
  const stale = { ps: 'Stale\ud800', family: 'Stale', familyZh: '', style: 'Regular', styleZh: '', weight: 0, italic: false, mono: false,
    variable: false, chars: 52, langs: ['en'], open: false };
  const broken = [
    { v: 4, files: { '/f/a.ttf': { size: FONT.length, mtime: 10, faces: [stale] } } },
    { v: 4, files: { '/f/a.ttf': { size: FONT.length, mtime: 10, faces: [{ ...stale, ps: 'Stale', family: '\udc00' }] } } },
    { v: 4, files: null },
    { v: 4, files: { '/f/a.ttf': null } },
    { v: 4, files: { '/f/a.ttf': { size: FONT.length, mtime: 10, faces: 'x' } } },
    { v: 4, files: { '/f/a.ttf': { size: FONT.length, mtime: 10, faces: [null] } } },
    { v: 4, files: { '/f/a.ttf': { size: String(FONT.length), mtime: 10, faces: [] } } },
    'not an object',
  ];
  for (const cache of broken) {
    const result = plain(await scanner.scan(io, ['/f'], cache));
    assert.deepEqual(Object.keys(result.scanned), ['WeightZero-Regular'], JSON.stringify(cache));
  }
});

test('scan map: first listed wins; system files get time 0 in the map only', async () => {
  const io = memoryIo();
  io.put('/System/Library/Fonts/a.ttf', FONT, 50);
  io.put('/Library/Fonts/a-copy.ttf', FONT, 60);
  io.put('/usr/share/fonts/truetype/o.ttf', OTHER, 70);
  const result = plain(await scanner.scan(io, ['/System/Library/Fonts', '/Library/Fonts', '/usr/share/fonts'], null));
  assert.equal(result.scanned['WeightZero-Regular'].file, '/System/Library/Fonts/a.ttf');
  assert.equal(result.scanned['WeightZero-Regular'].mtime, 0);
  assert.equal(result.scanned['MonoItalic-Light Italic'].mtime, 0);
  assert.equal(result.cache.files['/System/Library/Fonts/a.ttf'].mtime, 50);
  assert.equal(result.cache.files['/usr/share/fonts/truetype/o.ttf'].mtime, 70);
  assert.deepEqual(Object.keys(result.scanned), ['WeightZero-Regular', 'MonoItalic-Light Italic']);
});

test('scan map: a family with static files lists no variable instances; alone, it lists them all', async () => {
  const variable = fixture('var-instances.ttf');
  const both = memoryIo([['/f/var.ttf', variable], ['/f/static.ttf', fixture('static-same-family.ttf')]]);
  assert.deepEqual(keys((await scanner.scan(both, ['/f'], null)).scanned), ['NotoSansSC-Regular']);
  const alone = memoryIo([['/f/var.ttf', variable]]);
  assert.deepEqual(keys((await scanner.scan(alone, ['/f'], null)).scanned), [
    'NotoSansSC-Bold', 'NotoSansSC-SemiBold', 'NotoSansSC-Light', 'NotoSansSC-Zero',
  ]);
});

test('scan: progress after every 25th parsed file with the position among listed files', async () => {
  const io = memoryIo();
  io.put('/f/000-cached.ttf', FONT, 5);
  for (let i = 1; i <= 60; i++) io.put(`/f/${String(i).padStart(3, '0')}.ttf`, FONT);
  const cache = { v: 4, files: { '/f/000-cached.ttf': { size: FONT.length, mtime: 5, faces: [] } } };
  const calls = [];
  let waiting = 0;
  const result = await scanner.scan(io, ['/f'], cache, async (i, n) => {
    calls.push([i, n]);
    waiting++;
    await new Promise((resolve) => setTimeout(resolve, 5));
    // The scan waits: nothing was parsed meanwhile.
    assert.equal(io.calls.open.length, calls.length * 25);
    waiting--;
  });
  assert.equal(waiting, 0);
  assert.deepEqual(calls, [[26, 61], [51, 61]]);
  assert.equal(result.parsed, 60);
});

test('scan: a folder reached twice counts twice in total but is stored once', async () => {
  const io = memoryIo([['/Library/Fonts/a.ttf', FONT], ['/Library/Fonts/Mine/b.ttf', OTHER]]);
  const result = plain(await scanner.scan(io, ['/Library/Fonts', '/Library/Fonts/Mine'], null));
  assert.equal(result.total, 3);
  assert.deepEqual(Object.keys(result.cache.files), ['/Library/Fonts/a.ttf', '/Library/Fonts/Mine/b.ttf']);
  assert.deepEqual(Object.keys(result.scanned), ['WeightZero-Regular', 'MonoItalic-Light Italic']);
});

test('scan: unreadable folders and vanished files are left out without failing', async () => {
  const io = memoryIo([['/ok/a.ttf', FONT], ['/locked/b.ttf', OTHER]]);
  io.failing.add('/locked');
  const stat = io.stat;
  io.stat = async (path) => (path === '/ok/a.ttf' ? Promise.reject(new Error('gone')) : stat(path));
  const result = plain(await scanner.scan(io, ['/ok', '/locked', '/nowhere'], null));
  assert.equal(result.total, 1);
  assert.deepEqual(result.cache.files, {});
  assert.equal(result.changed, false);
});

test('loadCoverage: the bitmap of each family\'s first scanned face; failures leave the family out', async () => {
  const io = memoryIo([['/f/three.ttc', fixture('three.ttc')], ['/f/probes.ttf', fixture('probes.ttf')], ['/f/gone.ttf', FONT]]);
  const { scanned } = await scanner.scan(io, ['/f'], null);
  io.remove('/f/gone.ttf');
  const fams = [
    { id: 'Three', faces: [{ ps: 'Unknown' }, { ps: 'CollThree-Regular' }] },
    { id: 'Probe', faces: [{ ps: 'ProbeSans-Regular' }] },
    { id: 'Gone', faces: [{ ps: 'WeightZero-Regular' }] },
    { id: 'None', faces: [{ ps: 'Unknown' }] },
    { id: 'One', faces: [{ ps: 'CollOne-Regular' }] },
  ];
  io.calls.open.length = 0;
  const coverage = plain(await scanner.loadCoverage(io, fams, scanned));
  assert.deepEqual(Object.keys(coverage), ['Three', 'Probe', 'One']);
  const has = (bmp, ch) => Boolean(bmp[ch.codePointAt(0) >> 3] & (1 << (ch.codePointAt(0) & 7)));
  assert.ok(has(coverage.Three, 'A') && !has(coverage.Three, '的'));
  assert.ok(has(coverage.Probe, '的') && has(coverage.Probe, '가'));
  assert.equal(coverage.Three.length, 8192);
  assert.equal(io.calls.open.filter((p) => p === '/f/three.ttc').length, 1, 'one parse per file');
});
