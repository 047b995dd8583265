// The host layer's font catalogue in a Node vm context over the real native-driver, with real font
// files in a temporary HOME. The system's own font folders list as empty so only the test's fonts
// count; `fontOn` and, where a test says so, other methods are scripted.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import test from 'node:test';

import { startDriver } from '../support/driver.mjs';
import { driverNative, loadHost } from '../support/host_vm.mjs';
import { makeSandbox } from '../support/sandbox.mjs';
import { LATIN, makeFonts } from '../support/catalogue_fonts.mjs';
import { loadCore } from '../support/core/load-core.mjs';
import { until } from '../support/wait.mjs';

const core = loadCore();
const plain = (value) => JSON.parse(JSON.stringify(value));
const LOG_LINE = /^字体：文件 (\d+) 个（新解析 (\d+)），家族 (\d+) 个，\d+ ms$/;
const NAMES = ['loadFonts', 'enableFolder', 'ensureActive', 'coverCmd', 'hintOf', 'pushExt', 'settings', 'ready', 'scanCacheSettled'];

function fakeDocument() {
  const children = [];
  return {
    head: { children, appendChild: (el) => children.push(el) },
    getElementById: (id) => children.find((el) => el.id === id) || null,
    createElement: (tagName) => ({ tagName, id: '', textContent: '' }),
  };
}

// settings: the content of "client.json" ({folders, active}, folder paths relative to the
// sandbox's "fonts" folder); answers: method -> (a, passOn) => value, in place of the driver
// (`passOn()` asks the driver after all).
async function catalogue({ settings = {}, answers = {} } = {}) {
  const sandbox = makeSandbox('catalogue-');
  const root = path.join(sandbox.root, 'fonts');
  const at = (rel) => path.join(root, rel);
  const shared = path.join(sandbox.dataHome, 'Quillon');
  fs.mkdirSync(root, { recursive: true });
  fs.mkdirSync(shared, { recursive: true });
  const stored = { ...settings };
  if (stored.folders) stored.folders = stored.folders.map((f) => ({ ...f, path: at(f.path) }));
  if (stored.active) stored.active = stored.active.map(at);
  fs.writeFileSync(path.join(shared, 'client.json'), JSON.stringify(stored));

  const driver = startDriver({ env: sandbox.env });
  const h = loadHost({
    native: driverNative(driver, sandbox.root, answers),
    names: NAMES,
  });
  h.context.QLCore = core;
  h.context.__SHELL__.assetUrl = (file) => 'asset://localhost/' + encodeURIComponent(file);
  h.context.document = fakeDocument();
  await h.inner.ready;
  return {
    h,
    sandbox,
    root,
    at,
    // The system font folder of this HOME.
    home: (rel) => path.join(sandbox.home, '.fonts', rel),
    cacheFile: path.join(shared, 'client-scan-cache.json'),
    settingsFile: path.join(shared, 'client.json'),
    load: (force = false) => h.inner.loadFonts(force),
    // Cache writes go out after the load answers; this waits for them.
    saved: () => h.inner.scanCacheSettled(),
    logLines: () => h.logs.filter((l) => l.kind === 'log').map((l) => l.args.join(' ')),
    toasts: () => h.logs.filter((l) => l.kind === 'warn').map((l) => l.args.join(' ')),
    family: (id) => h.inner.loadFonts(false).then(({ fams }) => fams.find((f) => f.id === id)),
    async close() {
      await driver.close();
      sandbox.remove();
    },
  };
}

test('a load scans the default folders, then the enabled folders in order, and keeps the cache file', async () => {
  const c = await catalogue({
    settings: { folders: [{ path: 'two', on: true }, { path: 'hidden', on: false }, { path: 'one/', on: true }] },
  });
  try {
    makeFonts([
      { file: c.home('Sys.ttf'), family: 'Plain Sys' },
      { file: c.at('one/A.ttf'), family: 'Folder One' },
      { file: c.at('two/B.ttf'), family: 'Folder Two' },
      { file: c.at('hidden/C.ttf'), family: 'Hidden Face' },
      { file: c.at('one/.Dot.ttf'), family: '.Dotted' },
    ]);
    const first = await c.load();
    assert.deepEqual(plain(first.fams.map((f) => f.id)), ['Plain Sys', 'Folder Two', 'Folder One']);
    assert.equal(first.added, 0);
    const roots = c.h.calls.filter((call) => call.m === 'list').map((call) => call.a.dir);
    const home = c.sandbox.home;
    // Every folder is listed; the listings run ahead of one another, so their order is the
    // families' order above, not the order the calls went out.
    assert.deepEqual([...roots].sort(), [
      '/usr/share/fonts', '/usr/local/share/fonts', `${home}/.local/share/fonts`, `${home}/.fonts`, c.at('two'), c.at('one/'),
    ].sort());
    assert.ok(!roots.some((dir) => dir.startsWith(c.at('hidden'))), 'a hidden folder is not scanned');
    assert.deepEqual(c.logLines().filter((l) => LOG_LINE.test(l)).map((l) => l.match(LOG_LINE).slice(1, 4)), [['4', '4', '3']]);

    await c.saved();
    const cacheText = fs.readFileSync(c.cacheFile, 'utf8');
    const cache = JSON.parse(cacheText);
    assert.equal(cache.v, 6);
    assert.equal(cacheText, JSON.stringify(cache), 'compact JSON');
    assert.equal(cache.files.name.length, 4);

    // A second start reads the cache and parses nothing; an unchanged scan writes nothing.
    const writes = () => c.h.calls.filter((call) => call.m === 'writeText' && call.a.path === c.cacheFile).length;
    const again = await c.load();
    assert.deepEqual(plain(again.fams.map((f) => f.id)), plain(first.fams.map((f) => f.id)));
    assert.match(c.logLines().at(-1), /新解析 0）/);
    await c.saved();
    assert.equal(writes(), 1);

    // Two new families and one gone: the gone one does not count.
    fs.rmSync(c.at('two/B.ttf'));
    makeFonts([
      { file: c.at('one/D.ttf'), family: 'New One' },
      { file: c.at('one/E.ttf'), family: 'New Two' },
    ]);
    const changed = await c.load();
    assert.equal(changed.added, 2);
    assert.match(c.logLines().at(-1), /^字体：文件 5 个（新解析 2），家族 4 个/);
    await c.saved();
    assert.equal(writes(), 2);

    // Forced: the cache file is not read, every file is parsed again.
    const reads = () => c.h.calls.filter((call) => call.m === 'readText' && call.a.path === c.cacheFile).length;
    const before = reads();
    await c.load(true);
    assert.equal(reads(), before);
    assert.match(c.logLines().at(-1), /^字体：文件 5 个（新解析 5）/);
  } finally {
    await c.close();
  }
});

test('loads are single-flight and report progress every 25 parsed files', async () => {
  const c = await catalogue();
  try {
    makeFonts(Array.from({ length: 30 }, (_, i) => ({ file: c.home(`Bulk${String(i).padStart(2, '0')}.ttf`), family: `Bulk ${i}` })));
    const one = c.load();
    const two = c.load(true);
    assert.equal(one, two);
    const result = await one;
    assert.equal(result.fams.length, 30);
    assert.deepEqual(plain(c.h.events('progress').map((e) => e.data)), [{ i: 25, n: 30, text: '正在读取字体文件 25 / 30' }]);
    // Settled loads are forgotten: the next call starts a new one.
    const three = c.load(true);
    assert.notEqual(three, one);
    await three;
    assert.equal(c.logLines().filter((l) => LOG_LINE.test(l)).length, 2);
  } finally {
    await c.close();
  }
});

test('a missing folder, broken font files and a bad cache file leave a list of what can be read', async () => {
  const caches = [
    ['corrupt', '{"v":4,"files":{'],
    ['old version', JSON.stringify({ v: 3, files: {} })],
    ['not an object', '[4]'],
    ['entries of the wrong shape', null],
    ['unreadable', undefined],
  ];
  for (const [label, text] of caches) {
    const failRead = text === undefined;
    const c = await catalogue({
      settings: { folders: [{ path: 'gone', on: true }, { path: 'one', on: true }] },
      answers: failRead
        ? { readText: (a, passOn) => { if (a.path.endsWith('client-scan-cache.json')) throw 'Permission denied (os error 13)'; return passOn(); } }
        : {},
    });
    try {
      makeFonts([
        { file: c.at('one/Good.ttf'), family: 'Good Face' },
        { file: c.home('Sys.ttf'), family: 'Plain Sys' },
      ]);
      fs.writeFileSync(c.at('one/Truncated.ttf'), fs.readFileSync(c.at('one/Good.ttf')).subarray(0, 40));
      fs.mkdirSync(c.at('one/Folder.ttf'));
      fs.symlinkSync(c.at('one/nowhere.ttf'), c.at('one/Dangling.ttf'));
      if (text === null) {
        const entries = { [c.at('one/Good.ttf')]: { size: 'x', mtime: 1, faces: {} } };
        fs.writeFileSync(c.cacheFile, JSON.stringify({ v: 4, files: entries }));
      } else if (!failRead) {
        fs.writeFileSync(c.cacheFile, text);
      }
      const { fams } = await c.load();
      assert.deepEqual(plain(fams.map((f) => f.id)), ['Plain Sys', 'Good Face'], label);
      await c.saved();
      assert.equal(JSON.parse(fs.readFileSync(c.cacheFile, 'utf8')).v, 6, label);
    } finally {
      await c.close();
    }
  }
});

test('a failed cache write is ignored and the next changed scan writes again; a failing scan fails the load', async () => {
  let refuse = true;
  const c = await catalogue({
    answers: {
      writeText: (a) => {
        if (refuse && a.path.endsWith('client-scan-cache.json')) throw 'No space left on device (os error 28)';
        fs.writeFileSync(a.path, a.text);
        return true;
      },
    },
  });
  try {
    makeFonts([{ file: c.home('A.ttf'), family: 'Alpha' }]);
    assert.deepEqual(plain((await c.load()).fams.map((f) => f.id)), ['Alpha']);
    await c.saved();
    assert.ok(!fs.existsSync(c.cacheFile));
    refuse = false;
    await c.load();
    await c.saved();
    assert.ok(fs.existsSync(c.cacheFile), 'nothing was cached, so the scan counts as changed again');

    // A scan that cannot run fails the load, and rescan reports it to the page log only.
    c.h.context.QLCore = { ...core, scanner: { ...core.scanner, scan: () => Promise.reject(new Error('扫描坏了')) } };
    await assert.rejects(c.load(true), /扫描坏了/);
    assert.equal((await c.h.request('rescan')).data, true);
    await new Promise((resolve) => setTimeout(resolve, 20));
    assert.ok(c.h.logs.some((l) => l.kind === 'error' && /扫描坏了/.test(String(l.args[0]))));
    assert.equal(c.h.events('fams').length, 0);
    c.h.context.QLCore = core;
    await c.h.request('rescan');
    await new Promise((resolve) => setTimeout(resolve, 200));
    assert.deepEqual(plain(c.h.events('fams').map((e) => e.data.fams.map((f) => f.id))), [['Alpha']]);
  } finally {
    await c.close();
  }
});

test('folder marks: ext for a family with a file in an enabled folder, on only when all those files are active', async () => {
  const c = await catalogue({
    settings: {
      folders: [{ path: 'one', on: true }, { path: 'two', on: true }, { path: 'hidden', on: false }],
      active: ['one/SplitA.ttf', 'one/AllA.ttf', 'two/AllB.ttf', 'hidden/H.ttf'],
    },
  });
  try {
    makeFonts([
      { file: c.home('Sys.ttf'), family: 'Plain Sys' },
      { file: c.at('one/SplitA.ttf'), family: 'Split', style: 'Regular' },
      { file: c.at('two/SplitB.ttf'), family: 'Split', style: 'Bold', weight: 700 },
      { file: c.at('one/AllA.ttf'), family: 'All On', style: 'Regular' },
      { file: c.at('two/AllB.ttf'), family: 'All On', style: 'Bold', weight: 700 },
      { file: c.at('two/None.ttf'), family: 'None On' },
      { file: c.at('hidden/H.ttf'), family: 'Hidden' },
    ]);
    const { fams } = await c.load();
    const marks = Object.fromEntries(fams.map((f) => [f.id, [f.ext, f.on, f.off]]));
    assert.deepEqual(marks, {
      'Plain Sys': [undefined, undefined, undefined],
      Split: [true, false, true],
      'All On': [true, true, false],
      'None On': [true, false, true],
    });
    c.h.inner.pushExt();
    await new Promise((resolve) => setTimeout(resolve, 5));
    assert.deepEqual(plain(c.h.events('extState').map((e) => e.data)), [{ Split: false, 'All On': true, 'None On': false }]);
    assert.equal(c.h.events('extState').length, 1, 'a load itself sends no extState');

    // Hiding a folder drops its fonts at the next load; their paths stay in `active`.
    c.h.inner.settings.folders[1].on = false;
    const after = await c.load();
    assert.deepEqual(plain(after.fams.map((f) => [f.id, f.ext, f.on]).sort()), [['All On', true, true], ['Plain Sys', null, null], ['Split', true, true]]);
    assert.equal(c.h.inner.settings.active.length, 4);
  } finally {
    await c.close();
  }
});

test('folder previews: each enabled folder is opened to the native side once, a refused one again at the next load', async () => {
  let refuse = true;
  const c = await catalogue({
    settings: { folders: [{ path: 'one', on: true }, { path: 'two', on: true }, { path: 'off', on: false }] },
    answers: {
      allowDir: (a) => {
        if (refuse && a.path.endsWith('/two')) throw 'No such file or directory (os error 2)';
        return true;
      },
    },
  });
  try {
    makeFonts([
      { file: c.home('Sys.ttf'), family: 'Plain Sys' },
      { file: c.at('one/Light.ttf'), family: 'Weights', style: 'Light', weight: 300 },
      { file: c.at('two/Medium.ttf'), family: 'Slant', style: 'Medium', weight: 500 },
    ]);
    await c.load();
    assert.ok(c.toasts().some((t) => t.startsWith('预览放行失败') && t.includes(c.at('two'))));
    refuse = false;
    await c.load();
    await c.load();
    const asked = c.h.calls.filter((call) => call.m === 'allowDir').map((call) => call.a.path);
    assert.deepEqual(asked, [c.at('one'), c.at('two'), c.at('two')]);
    assert.equal(c.h.context.document.head.children.length, 0, 'no font rules: the native side draws the previews');
  } finally {
    await c.close();
  }
});

test('cover answers, in list order, the families that map every required character', async () => {
  const c = await catalogue();
  try {
    makeFonts([
      { file: c.home('Latin.ttf'), family: 'Latin Only' },
      { file: c.home('Both.ttf'), family: 'Both', chars: 'A汉' },
      { file: c.home('Han.ttf'), family: 'Han Only', chars: '汉字' },
      { file: c.home('Wide.ttf'), family: 'Wide', chars: LATIN + '汉 \t' },
    ]);
    const order = (await c.load()).fams.map((f) => f.id);
    const cases = [
      ['A 汉', ['Both', 'Wide']],
      ['A', ['Latin Only', 'Both', 'Wide']],
      ['汉汉\n', ['Both', 'Han Only', 'Wide']],
      ['😀', ['Latin Only', 'Both', 'Han Only', 'Wide']],
      ['', ['Latin Only', 'Both', 'Han Only', 'Wide']],
      ['字A', []],
    ];
    for (const [text, ids] of cases) {
      const response = await c.h.request('cover', { text });
      assert.deepEqual(plain(response.data), plain(order).filter((id) => ids.includes(id)), JSON.stringify(text));
    }
    // Loaded once for the list, announced once; a load drops it.
    assert.deepEqual(plain(c.h.events('progress').map((e) => e.data)), [{ text: '正在读取字符表…' }]);
    await c.load();
    await c.h.request('cover', { text: 'A' });
    assert.equal(c.h.events('progress').length, 2);
  } finally {
    await c.close();
  }
});

test('apply makes a folder family active first: one fontOn with the missing files, then asks the application when one runs', async () => {
  const NO_APP = '没有找到正在运行的 Photoshop、Illustrator 或 InDesign。';
  const fontOnCalls = [];
  let rows = (paths) => paths.map((p) => ({ path: p, ok: true, local: p }));
  const c = await catalogue({
    settings: { folders: [{ path: 'one', on: true }], active: ['one/Fam-Regular.ttf'] },
    answers: {
      fontOn: (a) => {
        fontOnCalls.push(a.paths);
        return rows(a.paths);
      },
    },
  });
  try {
    makeFonts([
      { file: c.home('Sys.ttf'), family: 'Plain Sys' },
      { file: c.at('one/Fam-Regular.ttf'), family: 'Fam', style: 'Regular' },
      { file: c.at('one/Fam-Bold.ttf'), family: 'Fam', style: 'Bold', weight: 700 },
      { file: c.at('one/Fam-Italic.ttf'), family: 'Fam', style: 'Italic', italic: true },
    ]);
    await c.load();
    fontOnCalls.length = 0; // the start-up replay of `active`
    const waits = [];
    c.h.context.setTimeout = (fn, ms, ...args) => {
      if (ms) waits.push(ms);
      return setTimeout(fn, 0, ...args);
    };
    const asks = () => c.h.calls.filter((call) => call.m === 'jsx' && /QLH\.has,/.test(call.a.codes.ps)).length;

    // A system font: nothing to activate, straight to the application (none runs here).
    assert.equal((await c.h.request('apply', { ps: 'PlainSys-Regular' })).error, NO_APP);
    assert.equal(fontOnCalls.length, 0);

    // A folder font with no design application: the two files not yet active in one call, then
    // the apply's own refusal at once; nobody is asked whether it lists the font.
    const applied = await c.h.request('apply', { ps: 'Fam-Bold' });
    assert.deepEqual(fontOnCalls.map((paths) => paths.slice().sort()), [[c.at('one/Fam-Bold.ttf'), c.at('one/Fam-Italic.ttf')]]);
    assert.equal(applied.error, NO_APP);
    assert.equal(asks(), 0);
    assert.deepEqual(waits.filter((ms) => ms === 300), []);
    assert.ok(c.toasts().includes('正在临时启用「Fam」…'));
    const active = plain(c.h.inner.settings.active);
    assert.deepEqual([active[0], ...active.slice(1).sort()], ['Regular', 'Bold', 'Italic'].map((s) => c.at(`one/Fam-${s}.ttf`)));
    // Saved without waiting, so the apply may answer first.
    const storedActive = () => JSON.parse(fs.readFileSync(c.settingsFile, 'utf8')).active;
    assert.ok(await until(() => JSON.stringify(storedActive()) === JSON.stringify(active)), 'the activation was not saved');
    assert.deepEqual(plain(c.h.events('extState').at(-1).data), { Fam: true });

    // All files active now: nothing more is activated.
    await c.h.request('apply', { ps: 'Fam-Italic' });
    assert.equal(fontOnCalls.length, 1);

    // With a target that never lists the font: ten asks, each no followed by 300 ms, then the
    // restart advice; spaces set off the application's name, never the word standing in for it.
    const advice = (app) => '已临时启用「Fam」，但正在运行的' + app + '不会自动刷新字体列表，重启' + app +
      '后就能用了。可以在「⋯ → 字体添加」里先把要用的文件夹整个启用，再打开设计软件。';
    for (const [name, app] of [['Photoshop', ' Photoshop '], ['', '设计软件']]) {
      c.h.deliver('quillon-native', { event: 'target', data: { kind: 'ps', name, path: '/x', bundle: 'b', pid: 7 } });
      c.h.inner.settings.active = [];
      waits.length = 0;
      const before = asks();
      assert.equal((await c.h.request('apply', { ps: 'Fam-Bold' })).error, advice(app));
      assert.equal(asks() - before, 10);
      assert.equal(waits.filter((ms) => ms === 300).length, 10);
    }

    // Every row failing, or the call failing, fails the apply with that text.
    c.h.inner.settings.active = [];
    rows = (paths) => paths.map((p) => ({ path: p, ok: false, error: '启用失败' }));
    assert.equal((await c.h.request('apply', { ps: 'Fam-Bold' })).error, '字体启用失败：启用失败');
    assert.deepEqual(c.h.inner.settings.active, []);
    rows = () => {
      throw '不支持的操作：fontOn';
    };
    assert.equal((await c.h.request('apply', { ps: 'Fam-Bold' })).error, '不支持的操作：fontOn');
  } finally {
    await c.close();
  }
});

test('hintOf gives the names of the scanned face, empty for an unknown one', async () => {
  const c = await catalogue();
  try {
    makeFonts([{ file: c.home('Sys.ttf'), family: 'Plain Sys', style: 'Book' }]);
    await c.load();
    assert.deepEqual(plain(c.h.inner.hintOf('PlainSys-Book')), { family: 'Plain Sys', familyZh: '', style: 'Book', styleZh: '' });
    assert.deepEqual(plain(c.h.inner.hintOf('Nope')), { family: '', familyZh: '', style: '', styleZh: '' });
  } finally {
    await c.close();
  }
});

test('enabling a folder activates its inactive files in batches of 100, one after the other', async () => {
  const batches = [];
  let inFlight = 0;
  let failAt = -1;
  const c = await catalogue({
    settings: { folders: [{ path: 'many', on: true }, { path: 'done', on: true }], active: ['many/F000.ttf'] },
    answers: {
      fontOn: async (a) => {
        assert.equal(inFlight++, 0, 'batches never overlap');
        batches.push(a.paths.length);
        await new Promise((resolve) => setTimeout(resolve, 5));
        inFlight--;
        if (batches.length - 1 === failAt) throw 'Too many open files (os error 24)';
        return a.paths.map((p, i) => (batches.length === 2 && i < 3 ? { path: p, ok: false, error: 'x' } : { path: p, ok: true, local: p }));
      },
    },
  });
  try {
    makeFonts([
      ...Array.from({ length: 251 }, (_, i) => ({ file: c.at(`many/F${String(i).padStart(3, '0')}.ttf`), family: `Many ${i}` })),
      { file: c.at('done/D.ttf'), family: 'Done' },
    ]);
    await c.load();
    batches.length = 0; // the start-up replay of `active`
    const folder = () => c.h.inner.settings.folders[0];
    await c.h.inner.enableFolder(folder());
    assert.deepEqual(batches, [100, 100, 50]);
    assert.equal(c.toasts().at(-1), '已启用 247 个字体，3 个失败。已经打开的设计软件要重启后才能看到');
    const active = JSON.parse(fs.readFileSync(c.settingsFile, 'utf8')).active;
    assert.equal(active.length, 248);
    assert.equal(new Set(active).size, 248);
    await new Promise((resolve) => setTimeout(resolve, 5));
    assert.equal(c.h.events('extState').length, 1);

    // Only the three failed files are left; a folder with nothing left says so.
    await c.h.inner.enableFolder(folder());
    assert.deepEqual(batches.slice(3), [3]);
    assert.equal(c.toasts().at(-1), '已启用 3 个字体。已经打开的设计软件要重启后才能看到');
    c.h.inner.settings.active.push(c.at('done/D.ttf'));
    await c.h.inner.enableFolder(c.h.inner.settings.folders[1]);
    assert.equal(c.toasts().at(-1), '这个文件夹的字体都已经启用了');
    assert.equal(batches.length, 4);

    // A batch call failing as a whole ends it with that error; the earlier batches are saved.
    c.h.inner.settings.active = [];
    batches.length = 0;
    failAt = 1;
    await assert.rejects(c.h.inner.enableFolder(folder()), (e) => e === 'Too many open files (os error 24)');
    assert.equal(JSON.parse(fs.readFileSync(c.settingsFile, 'utf8')).active.length, 100);
  } finally {
    await c.close();
  }
});

test('a font the system installed is no folder font, whatever user folder also lists it', async () => {
  const activated = [];
  const c = await catalogue({
    // The HOME's ".fonts" is one of the system's font folders; "mine" is not.
    settings: { folders: [{ path: '../home/.fonts', on: true }, { path: 'mine', on: true }] },
    answers: { fontOn: (a) => activated.push(...a.paths) && a.paths.map((p) => ({ path: p, ok: true, local: p })), has: () => true },
  });
  try {
    makeFonts([
      { file: c.home('Sys.ttf'), family: 'Plain Sys' },
      { file: c.at('mine/A.ttf'), family: 'Folder Mine' },
    ]);
    const { fams } = await c.load();
    const marks = (id) => {
      const fam = fams.find((f) => f.id === id);
      return [fam.ext, fam.on, fam.off];
    };
    assert.deepEqual(marks('Plain Sys'), [undefined, undefined, undefined]);
    assert.deepEqual(marks('Folder Mine'), [true, false, true]);
    c.h.inner.pushExt();
    await new Promise((resolve) => setTimeout(resolve, 5));
    assert.deepEqual(plain(c.h.events('extState').at(-1).data), { 'Folder Mine': false });

    // 全部启用 of the system folder activates nothing; applying its family activates nothing.
    await c.h.inner.enableFolder(c.h.inner.settings.folders[0]);
    assert.equal(c.toasts().at(-1), '这个文件夹的字体都已经启用了');
    const sysFace = fams.find((f) => f.id === 'Plain Sys').faces[0].ps;
    await c.h.inner.ensureActive(sysFace);
    assert.deepEqual(activated, []);
    await c.h.inner.enableFolder(c.h.inner.settings.folders[1]);
    assert.deepEqual(activated, [c.at('mine/A.ttf')]);
  } finally {
    await c.close();
  }
});
