// The inline, file and cloud-drive methods through native-driver, with a throw-away HOME and fake
// desktop commands first on PATH that record how they were run.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import test from 'node:test';
import { pathToFileURL } from 'node:url';

import { startDriver } from '../support/driver.mjs';
import { fakeDesktop, startFileManagerBus } from '../support/file_manager_fakes.mjs';
import { makeSandbox } from '../support/sandbox.mjs';
import { until as waitUntil } from '../support/wait.mjs';

// A fake command that appends its arguments (and its standard input, when `stdin`) to a log file
// and exits with `status`.
function recordingCommand(sandbox, name, { status = 0, stdin = false } = {}) {
  const log = path.join(sandbox.root, `${name}.log`);
  sandbox.fakeCommand(name, `#!/bin/sh
printf '%s\\n' "$*" >> '${log}'
${stdin ? `cat >> '${log}'; printf '\\n' >> '${log}'` : ''}
exit ${status}
`);
  return () => (fs.existsSync(log) ? fs.readFileSync(log, 'utf8') : '');
}

async function withDriver(fn, { env: extraEnv = {}, sandboxSetup } = {}) {
  const sandbox = makeSandbox();
  if (sandboxSetup) sandboxSetup(sandbox);
  const driver = startDriver({ env: { ...sandbox.env, ...extraEnv } });
  try {
    await fn({ sandbox, driver });
  } finally {
    await driver.close();
    sandbox.remove();
  }
}

// Waits for what a started program does, with a bound a loaded machine does not reach.
async function until(check, what, ms = 60000) {
  const end = Date.now() + ms;
  while (!check()) {
    if (Date.now() > end) throw new Error(what);
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
}

async function settle(promise) {
  try {
    return { value: await promise };
  } catch (e) {
    return { error: e.message };
  }
}

test('info answers the folders, version and platform, also for a = null', async () => {
  await withDriver(async ({ sandbox, driver }) => {
    const expected = {
      home: sandbox.home, support: sandbox.dataHome, tmp: sandbox.runtimeDir, version: '0.1.5',
      platform: 'linux', dev: false, local: '', windir: 'C:\\Windows',
    };
    assert.deepEqual(await driver.call('info', {}), expected);
    const raw = await driver.sendRaw(JSON.stringify({ id: 'n', m: 'info', a: null }), 'n');
    assert.deepEqual(raw.value, expected);
  });
  // Without HOME and with a relative XDG_DATA_HOME the fallbacks apply; without a runtime folder the
  // private folder is one named for the user in /tmp.
  const env = { ...process.env, XDG_DATA_HOME: 'relative', LOCALAPPDATA: 'C:\\L', windir: 'D:\\W' };
  delete env.HOME;
  delete env.TMPDIR;
  delete env.XDG_RUNTIME_DIR;
  const driver = startDriver({ env });
  try {
    const info = await driver.call('info', {});
    assert.equal(info.home, '/');
    assert.equal(info.support, '/.local/share');
    assert.equal(info.tmp, `/tmp/glyphary-${process.geteuid()}`);
    assert.equal(info.local, 'C:\\L');
    assert.equal(info.windir, 'D:\\W');
  } finally {
    await driver.close();
  }
});

test('file methods: list, stat, read, readText, writeText, remove', async () => {
  await withDriver(async ({ sandbox, driver }) => {
    const dir = path.join(sandbox.root, 'files');
    fs.mkdirSync(path.join(dir, 'sub'), { recursive: true });
    fs.writeFileSync(path.join(dir, 'f.bin'), '0123456789');
    fs.utimesSync(path.join(dir, 'f.bin'), 1.5, 1.5);
    fs.symlinkSync(path.join(dir, 'gone'), path.join(dir, 'broken'));
    fs.symlinkSync(path.join(dir, 'sub'), path.join(dir, 'linked'));
    fs.writeFileSync(Buffer.concat([Buffer.from(dir + '/bad'), Buffer.from([0xff]), Buffer.from('.ttf')]), 'x');
    fs.writeFileSync(path.join(dir, 'bad.txt'), Buffer.from([0x61, 0xff]));

    const rows = await driver.call('list', { dir });
    const byName = Object.fromEntries(rows.map((row) => [row[0], row]));
    assert.deepEqual(Object.keys(byName).sort(), ['bad\ufffd.ttf', 'bad.txt', 'f.bin', 'linked', 'sub'].sort());
    assert.deepEqual(byName['f.bin'], ['f.bin', false, 10, 1]);
    assert.equal(byName.linked[1], true);
    for (const a of [{ dir: path.join(dir, 'f.bin') }, { dir: path.join(dir, 'nope') }, {}, { dir: 5 }])
      assert.deepEqual(await driver.call('list', a), [], JSON.stringify(a));

    const own = fs.statSync(path.join(dir, 'f.bin'), { bigint: true });
    assert.deepEqual(await driver.call('stat', { path: path.join(dir, 'f.bin') }), { dir: false, size: 10, mtime: 1, mtimeMs: 1500, id: `${own.dev}:${own.ino}` });
    assert.equal((await driver.call('stat', { path: dir })).dir, true);
    assert.equal(await driver.call('stat', { path: path.join(dir, 'broken') }), null);

    const file = path.join(dir, 'f.bin');
    // Raw lines, so that 10.0 and 1e1 reach the native side as written.
    const reads = [
      [`{"path":${JSON.stringify(file)},"offset":2,"length":3}`, '234'],
      [`{"path":${JSON.stringify(file)},"offset":8,"length":100}`, '89'],
      [`{"path":${JSON.stringify(file)},"offset":10.0,"length":4}`, '0123'],
      [`{"path":${JSON.stringify(file)},"length":10.0}`, ''],
      [`{"path":${JSON.stringify(file)},"length":1e1}`, ''],
      [`{"path":${JSON.stringify(file)},"length":-1}`, ''],
      [`{"path":${JSON.stringify(file)},"offset":99,"length":4}`, ''],
      [`{"path":${JSON.stringify(file)},"length":99999999999999999999}`, ''],
    ];
    for (const [a, expected] of reads) {
      const answer = await driver.sendRaw(`{"id":"r","m":"read","a":${a}}`, 'r');
      assert.equal(answer.ok, true, a);
      assert.equal(Buffer.from(answer.value, 'base64').toString(), expected, a);
    }
    assert.deepEqual(await settle(driver.call('read', { path: path.join(dir, 'nope') })), { error: 'No such file or directory (os error 2)' });
    assert.deepEqual(await settle(driver.call('read', {})), { error: 'No such file or directory (os error 2)' });
    assert.deepEqual(await settle(driver.call('read', { path: dir, length: 4 })), { error: 'Is a directory (os error 21)' });

    assert.equal(await driver.call('readText', { path: file }), '0123456789');
    for (const a of [{ path: path.join(dir, 'bad.txt') }, { path: dir }, {}, { path: ['x'] }])
      assert.equal(await driver.call('readText', a), null, JSON.stringify(a));

    const target = path.join(dir, 'new/deeper/client.json');
    assert.equal(await driver.call('writeText', { path: target, text: '{"中":1}' }), true);
    assert.equal(fs.readFileSync(target, 'utf8'), '{"中":1}');
    assert.deepEqual(fs.readdirSync(path.dirname(target)), ['client.json']);
    assert.equal(await driver.call('writeText', { path: target }), true);
    assert.equal(fs.readFileSync(target, 'utf8'), '');
    assert.deepEqual(await settle(driver.call('writeText', { path: path.join(dir, 'sub'), text: 'x' })), { error: 'Is a directory (os error 21)' });
    assert.deepEqual(await settle(driver.call('writeText', { text: 'x' })), { error: 'No such file or directory (os error 2)' });
    assert.ok(fs.statSync(path.join(dir, 'sub')).isDirectory());

    for (const a of [{ path: file }, { path: path.join(dir, 'sub') }, { path: path.join(dir, 'nope') }, {}])
      assert.equal(await driver.call('remove', a), true);
    assert.equal(fs.existsSync(file), false);
    assert.ok(fs.existsSync(path.join(dir, 'sub')));
  });
});

test('many overlapping writeText calls leave one complete text and no temporary file', async () => {
  await withDriver(async ({ sandbox, driver }) => {
    const dir = path.join(sandbox.root, 'w');
    const targets = [path.join(dir, 'client.json'), path.join(dir, 'client.txt')];
    const texts = Array.from({ length: 200 }, (_, i) => String.fromCharCode(97 + (i % 26)).repeat(5000 + i * 37));
    const answers = await Promise.all(texts.map((text, i) => driver.request('writeText', { path: targets[i % 2], text })));
    assert.ok(answers.every((answer) => answer.ok && answer.value === true));
    for (const [k, target] of targets.entries()) {
      const content = fs.readFileSync(target, 'utf8');
      assert.ok(texts.some((text, i) => i % 2 === k && text === content), 'the file holds a text nobody wrote');
    }
    assert.deepEqual(fs.readdirSync(dir).sort(), ['client.json', 'client.txt']);
  });
});

test('kill -9 during large writes leaves library.json whole, and the next write clears the leftovers', { timeout: 120000 }, async () => {
  const sandbox = makeSandbox();
  try {
    const target = path.join(sandbox.dataHome, 'lib', 'library.json');
    const texts = new Set(['first']);
    fs.mkdirSync(path.dirname(target), { recursive: true });
    fs.writeFileSync(target, 'first');
    for (let round = 0; round < 12; round++) {
      const driver = startDriver({ env: sandbox.env });
      driver.child.stdin.on('error', () => {});  // requests still on their way when it dies
      const pending = [];
      for (let i = 0; i < 6; i++) {
        const text = JSON.stringify({ round, i, pad: String.fromCharCode(97 + i).repeat(2_000_000 + round * 1000 + i) });
        texts.add(text);
        pending.push(driver.request('writeText', { path: target, text }));
      }
      await new Promise((resolve) => setTimeout(resolve, Math.floor(Math.random() * 120)));
      driver.child.kill('SIGKILL');
      await driver.exited;
      const content = fs.readFileSync(target, 'utf8');
      assert.ok(texts.has(content), `round ${round}: library.json holds a text nobody wrote`);
    }
    // The killed writers' temporary files go with the next write; nothing else is touched.
    const driver = startDriver({ env: sandbox.env });
    try {
      assert.equal(await driver.call('writeText', { path: target, text: 'last' }), true);
    } finally {
      await driver.close();
    }
    assert.deepEqual(fs.readdirSync(path.dirname(target)), ['library.json']);
    assert.equal(fs.readFileSync(target, 'utf8'), 'last');
  } finally {
    sandbox.remove();
  }
});

test('info.tmp is a private folder that nothing placed beforehand can stand in for', async (t) => {
  const uid = process.geteuid();
  const other = 65534;
  // Places something under the fixed name in a shared (1777) temporary folder.
  const cases = [
    { label: 'nothing placed: made 0700 despite umask 022', place: () => {}, fixed: true },
    { label: 'a folder of ours open to all', place: (p) => { fs.mkdirSync(p); fs.chmodSync(p, 0o777); } },
    { label: 'a link to a folder of ours', place: (p, s) => { fs.mkdirSync(path.join(s.root, 'victim'), { mode: 0o700 }); fs.symlinkSync(path.join(s.root, 'victim'), p); } },
    { label: 'a file', place: (p) => fs.writeFileSync(p, 'x') },
    { label: 'another user\'s private folder', root: true,
      place: (p) => { fs.mkdirSync(p, { mode: 0o700 }); fs.chownSync(p, other, other); } },
  ];
  for (const c of cases) {
    await t.test(c.label, { skip: c.root && uid !== 0 ? 'needs root' : false }, async () => {
      const sandbox = makeSandbox();
      try {
        fs.chmodSync(sandbox.tmp, 0o1777);
        const fixed = path.join(sandbox.tmp, `glyphary-${uid}`);
        c.place(fixed, sandbox);
        const before = fs.lstatSync(fixed, { throwIfNoEntry: false });
        const env = { ...sandbox.env };
        delete env.XDG_RUNTIME_DIR;
        const driver = startDriver({ env });
        let info;
        try {
          info = await driver.call('info', {});
          // The page log lands in "quillon-client" there.
          assert.equal(await driver.call('writeText', { path: `${info.tmp}/quillon-client/web.log`, text: 'log' }), true);
        } finally {
          await driver.close();
        }
        if (c.fixed) assert.equal(info.tmp, fixed);
        else {
          assert.notEqual(info.tmp, fixed);
          assert.equal(path.dirname(info.tmp), sandbox.tmp);
          const after = fs.lstatSync(fixed);
          assert.equal(after.mode, before.mode, 'left as it was');
          assert.equal(after.uid, before.uid);
          if (after.isDirectory() && !after.isSymbolicLink()) assert.deepEqual(fs.readdirSync(fixed), []);
          if (c.label.startsWith('a link')) assert.deepEqual(fs.readdirSync(path.join(sandbox.root, 'victim')), []);
        }
        for (const dir of [info.tmp, `${info.tmp}/quillon-client`]) {
          const st = fs.lstatSync(dir);
          assert.ok(st.isDirectory());
          assert.equal(st.uid, uid);
          assert.equal(st.mode & 0o777, 0o700, dir);
        }
      } finally {
        sandbox.remove();
      }
    });
  }
});

test('desktop commands: copy, shop, openCloud', async () => {
  await withDriver(async ({ sandbox, driver }) => {
    const opened = recordingCommand(sandbox, 'xdg-open', { status: 3 });
    const copied = recordingCommand(sandbox, 'xclip', { stdin: true });

    assert.equal(await driver.call('copy', { text: '复制 me' }), true);
    assert.equal(await driver.call('copy', {}), true);
    assert.equal(copied(), '-selection clipboard\n复制 me\n-selection clipboard\n\n');

    // The exit status of xdg-open is not examined for an address.
    assert.equal(await driver.call('shop', { url: 'https://example.test/x?a=1&b=2' }), true);
    assert.equal(await driver.call('shop', { url: 7 }), true);
    assert.equal(opened(), `https://example.test/x?a=1&b=2\nhttps://glyphary.app\n`);

    const launched = recordingCommand(sandbox, 'gtk-launch');
    for (const a of [{ kind: 'baidu' }, { kind: 'quark' }, { kind: 'Baidu' }, {}]) assert.equal(await driver.call('openCloud', a), true);
    assert.equal(launched(), 'com.baidu.netdisk\ncom.quark.desktop\ncom.quark.desktop\ncom.quark.desktop\n');
    recordingCommand(sandbox, 'gtk-launch', { status: 1 });
    assert.deepEqual(await settle(driver.call('openCloud', { kind: 'baidu' })), { error: '没有找到网盘客户端，请先安装' });
  }, { env: { GLYPHARY_WEBSITE_URL: '' } });
});

// A folder holding one file, for the file manager to show.
function folderWithFont(sandbox) {
  const dir = path.join(sandbox.root, 'place');
  fs.mkdirSync(dir);
  const font = path.join(dir, 'a.ttf');
  fs.writeFileSync(font, 'x');
  return { dir, font };
}

// Files and folders go to the file manager, never through xdg-open, which falls back to a web
// browser for a folder when no file manager is set.
test('reveal and openDir: the file manager on the bus, else the folder handler, never a browser', async () => {
  const sandbox = makeSandbox();
  const { dir, font } = folderWithFont(sandbox);
  fs.symlinkSync(path.join(dir, 'gone'), path.join(dir, 'broken'));
  const uri = (p) => pathToFileURL(p).href;
  const noProgram = { error: '打不开文件管理器：xdg-open 没有找到能打开文件夹的程序。' };
  const drivers = [];
  const started = (env) => {
    const driver = startDriver({ env });
    drivers.push(driver);
    return driver;
  };
  let bus;
  try {
    // No file manager on a bus: the folder handler opens the folder that holds the file.
    const desktop = fakeDesktop(sandbox);
    const driver = started(desktop.env);
    assert.equal(await driver.call('reveal', { path: font }), true);
    assert.equal(await driver.call('openDir', { path: dir }), true);
    await until(() => desktop.opened().length === 2, 'the folder handler was not started twice');
    assert.deepEqual(desktop.opened(), [dir, dir]);
    const refusals = [
      ['reveal', { path: path.join(dir, 'broken') }, '文件不存在'],
      ['reveal', {}, '文件不存在'],
      ['openDir', { path: font }, '文件夹不存在（可能是移动硬盘没插上）'],
      ['openDir', { path: path.join(dir, 'nope') }, '文件夹不存在（可能是移动硬盘没插上）'],
    ];
    for (const [m, a, error] of refusals) assert.deepEqual(await settle(driver.call(m, a)), { error }, `${m} ${JSON.stringify(a)}`);

    // A file manager on the session bus shows the file itself; openDir still opens the folder.
    bus = await startFileManagerBus(sandbox, desktop.env);
    const onBus = started({ ...desktop.env, DBUS_SESSION_BUS_ADDRESS: bus.address });
    assert.equal(await onBus.call('reveal', { path: font }), true);
    assert.deepEqual(bus.shown(), [`ShowItems ${uri(font)}`]);

    // Only a browser claims folders: nothing opens, the failure is told, no browser starts.
    const bare = makeSandbox();
    try {
      const browserOnly = fakeDesktop(bare, { handler: false });
      const lone = started(browserOnly.env);
      assert.deepEqual(await settle(lone.call('reveal', { path: font })), noProgram);
      assert.deepEqual(await settle(lone.call('openDir', { path: dir })), noProgram);
      await lone.close();
      assert.deepEqual(browserOnly.browsed(), []);
    } finally {
      bare.remove();
    }
    assert.deepEqual(desktop.browsed(), []);
  } finally {
    for (const driver of drivers) await driver.close();
    if (bus) bus.stop();
    sandbox.remove();
  }
});

// A session bus that takes each connection and never answers, as a stopped or wedged bus daemon
// does: every reveal waits for it no longer than its deadline, on the blocking pool, then opens the
// folder with the folder handler; the runtime's workers stay free for the calls that come after.
test('a session bus that never answers: reveal and openDir open the folder, and other calls are still answered', async () => {
  const sandbox = makeSandbox();
  const { dir, font } = folderWithFont(sandbox);
  const note = path.join(dir, 'note.txt');
  fs.writeFileSync(note, '字');
  const desktop = fakeDesktop(sandbox);
  const held = [];
  const stuck = net.createServer((connection) => held.push(connection));
  await new Promise((resolve) => stuck.listen(path.join(sandbox.runtimeDir, 'bus'), resolve));
  const driver = startDriver({ env: desktop.env });
  try {
    // More reveals than the runtime has workers.
    const count = os.cpus().length + 4;
    const reveals = Array.from({ length: count }, () => settle(driver.call('reveal', { path: font })));
    const opening = settle(driver.call('openDir', { path: dir }));
    let read;
    driver.call('readText', { path: note }).then((text) => { read = text; }, (e) => { read = e.message; });
    assert.ok(await waitUntil(() => read !== undefined), 'readText was not answered while the reveals waited');
    assert.equal(read, '字');
    assert.deepEqual(await Promise.all(reveals), Array(count).fill({ value: true }));
    assert.deepEqual(await opening, { value: true });
    assert.ok(await waitUntil(() => desktop.opened().length === count + 1), 'the folder handler was not started for each');
    assert.deepEqual(desktop.opened(), Array(count + 1).fill(dir));
    assert.deepEqual(desktop.browsed(), []);
    assert.equal((await driver.close()).code, 0);
  } finally {
    // On a failure the driver may still be waiting for the bus.
    if (driver.child.exitCode === null && driver.child.signalCode === null) driver.child.kill('SIGKILL');
    await driver.exited;
    for (const connection of held) connection.destroy();
    stuck.close();
    sandbox.remove();
  }
});

// Desktop commands that never end, as a launcher waiting on a stuck session bus does: each is
// waited for on the blocking pool no longer than its deadline, so the runtime's workers stay free.
// gtk-launch and xclip are then killed with what they started; xdg-open, which may be running the
// browser it opened, is left to run and the address counts as handed over.
test('desktop commands that never end: other calls are answered meanwhile, and each answers at its deadline', async () => {
  const sandbox = makeSandbox();
  const note = path.join(sandbox.root, 'note.txt');
  fs.writeFileSync(note, '字');
  const started = path.join(sandbox.root, 'started');
  fs.mkdirSync(started);
  // Each records what it started and waits for it for ever.
  for (const name of ['gtk-launch', 'xclip', 'xdg-open'])
    sandbox.fakeCommand(name, `#!/bin/sh\nsleep 3600 &\necho $! > '${started}/${name}-'$$\nwait\n`);
  const driver = startDriver({ env: sandbox.env });
  const startedBy = (prefix) => fs.readdirSync(started).filter((f) => f.startsWith(prefix)).map((f) => Number(fs.readFileSync(path.join(started, f), 'utf8')));
  const running = (pid) => {
    try {
      process.kill(pid, 0);
      return true;
    } catch {
      return false;
    }
  };
  try {
    // More calls than the runtime has workers.
    const count = os.cpus().length + 4;
    const calls = [];
    for (let i = 0; i < count; i++) calls.push(settle(driver.call(['openCloud', 'copy', 'shop'][i % 3], { kind: 'baidu', text: 'x', url: 'https://example.test/' })));
    let read;
    driver.call('readText', { path: note }).then((text) => { read = text; }, (e) => { read = e.message; });
    assert.ok(await waitUntil(() => read !== undefined), 'readText was not answered while the commands hung');
    assert.equal(read, '字');
    const answers = await Promise.all(calls);
    const expected = { openCloud: { error: '没有找到网盘客户端，请先安装' }, copy: { error: 'Connection timed out (os error 110)' }, shop: { value: true } };
    assert.deepEqual(answers, calls.map((_, i) => expected[['openCloud', 'copy', 'shop'][i % 3]]));
    const killed = [...startedBy('gtk-launch-'), ...startedBy('xclip-')];
    assert.equal(killed.length, Math.ceil(count / 3) + Math.ceil((count - 1) / 3));
    assert.ok(await waitUntil(() => !killed.some(running)), 'what a killed command started runs on');
    assert.ok(startedBy('xdg-open-').every(running), 'the address opener was killed');
    // The openers left running hold the driver's output open.
    for (const pid of startedBy('xdg-open-')) process.kill(pid, 'SIGKILL');
    assert.equal((await driver.close()).code, 0);
  } finally {
    // On a failure the driver may still be waiting for the commands, and start more when they end.
    if (driver.child.exitCode === null && driver.child.signalCode === null) driver.child.kill('SIGKILL');
    await driver.exited;
    for (const pid of startedBy('')) if (running(pid)) process.kill(pid, 'SIGKILL');
    sandbox.remove();
  }
});

test('a command that cannot be started gives the system\'s text', async () => {
  const sandbox = makeSandbox();
  // PATH holds only the empty fake folder: neither xclip nor xdg-open nor gtk-launch exists.
  const driver = startDriver({ env: { ...sandbox.env, PATH: sandbox.bin } });
  try {
    assert.deepEqual(await settle(driver.call('copy', { text: 'x' })), { error: 'No such file or directory (os error 2)' });
    assert.deepEqual(await settle(driver.call('shop', {})), { error: 'No such file or directory (os error 2)' });
    assert.deepEqual(await settle(driver.call('openCloud', {})), { error: '没有找到网盘客户端，请先安装' });
    // xclip that ends without reading its input: the program lives on and answers.
    sandbox.fakeCommand('xclip', '#!/bin/sh\nexit 0\n');
    const big = 'x'.repeat(4 << 20);
    const answer = await driver.request('copy', { text: big });
    assert.ok(answer.ok || /Broken pipe/.test(answer.error), JSON.stringify(answer).slice(0, 200));
    assert.equal((await driver.call('info', {})).platform, 'linux');
  } finally {
    await driver.close();
    sandbox.remove();
  }
});

test('cloudDirs finds the clients and their download folders', async () => {
  const cases = [
    {
      name: 'nothing installed, no folders',
      setup: () => {},
      expected: [['baidu', false, ''], ['quark', false, '']],
    },
    {
      name: 'apps under ~/Applications, first existing candidates',
      setup: (s) => {
        fs.mkdirSync(path.join(s.home, 'Applications/BaiduNetdisk.app'), { recursive: true });
        fs.mkdirSync(path.join(s.home, 'Applications/Quark.app'), { recursive: true });
        fs.mkdirSync(path.join(s.home, 'Downloads/BaiduNetdiskDownload'), { recursive: true });
        fs.mkdirSync(path.join(s.home, 'BaiduNetdiskDownload'), { recursive: true });
        fs.mkdirSync(path.join(s.home, 'Downloads/夸克网盘'), { recursive: true });
      },
      expected: [['baidu', true, 'Downloads/BaiduNetdiskDownload'], ['quark', true, 'Downloads/夸克网盘']],
    },
    {
      name: 'Quark known by its support folder and its preference',
      setup: (s) => {
        const support = path.join(s.dataHome, 'quark-cloud-drive');
        fs.mkdirSync(path.join(s.root, 'chosen'), { recursive: true });
        fs.mkdirSync(support, { recursive: true });
        fs.mkdirSync(path.join(s.home, 'Downloads'), { recursive: true });
        fs.writeFileSync(path.join(support, 'preference.json'),
          JSON.stringify({ 'global:setting': { downloadPosition: { where: path.join(s.root, 'chosen') } } }));
      },
      expected: [['baidu', false, 'Downloads'], ['quark', true, '../chosen']],
    },
    ...[
      ['a missing folder', (s) => path.join(s.root, 'nowhere')],
      ['an empty text', () => ''],
      ['a number', () => 5],
    ].map(([what, where]) => ({
      name: `a preference naming ${what} falls back`,
      setup: (s) => {
        const support = path.join(s.dataHome, 'quark-cloud-drive');
        fs.mkdirSync(support, { recursive: true });
        fs.mkdirSync(path.join(s.home, 'Downloads'), { recursive: true });
        fs.writeFileSync(path.join(support, 'preference.json'), JSON.stringify({ 'global:setting': { downloadPosition: { where: where(s) } } }));
      },
      expected: [['baidu', false, 'Downloads'], ['quark', true, 'Downloads']],
    })),
  ];
  for (const c of cases) {
    await withDriver(async ({ sandbox, driver }) => {
      const entries = await driver.call('cloudDirs', {});
      const rel = (dir) => (dir === '' ? '' : path.relative(sandbox.home, dir));
      assert.deepEqual(entries.map((e) => [e.kind, e.installed, rel(e.dir)]), c.expected, c.name);
      assert.deepEqual(entries.map((e) => e.name), ['百度网盘', '夸克网盘']);
    }, { sandboxSetup: c.setup });
  }
});

test('window switches, theme, hotkey, allowDir and the dialogs without a window', async () => {
  await withDriver(async ({ sandbox, driver }) => {
    const switches = [
      ['dock', { on: 'false' }], ['dock', { on: false }], ['closeToBg', {}], ['onTop', { on: 1 }], ['onTop', { on: true }],
      ['theme', { mode: 'Dark' }], ['theme', { mode: 'dark' }], ['theme', {}], ['allowDir', { path: sandbox.root }],
    ];
    for (const [m, a] of switches) assert.equal(await driver.call(m, a), true, `${m} ${JSON.stringify(a)}`);
    assert.ok((await settle(driver.call('allowDir', {}))).error);

    const hotkeys = [
      [{ accel: ' Alt+Super+KeyZ ' }, { value: true }],
      [{ accel: 'Alt+Super+KeyZ' }, { value: true }],
      [{ accel: '' }, { value: true }],
      [{}, { value: true }],
      [{ accel: 'Control+F5' }, { value: true }],
    ];
    for (const [a, expected] of hotkeys) assert.deepEqual(await settle(driver.call('hotkey', a)), expected, JSON.stringify(a));
    const bad = await settle(driver.call('hotkey', { accel: 'Hyper+KeyZ' }));
    assert.match(bad.error, /^快捷键写法不对：.*"Hyper"/);

    assert.equal(await driver.call('saveDialog', { title: 't', name: 'a.json' }), null);
    assert.equal(await driver.call('openDialog', { title: 't', types: ['json', 5] }), null);
    assert.deepEqual(await driver.call('pickFolders', { dir: sandbox.root }), []);
  });
});

test('wrong argument types never break a method', async () => {
  await withDriver(async ({ sandbox, driver }) => {
    // Standard input is inherited from the driver: only xclip, which gets a pipe, reads it.
    sandbox.fakeCommand('xclip', '#!/bin/sh\ncat >/dev/null\nexit 0\n');
    for (const name of ['xdg-open', 'gtk-launch']) sandbox.fakeCommand(name, '#!/bin/sh\nexit 0\n');
    const methods = ['info', 'copy', 'shop', 'dock', 'theme', 'onTop', 'reveal', 'hotkey', 'openDir', 'allowDir', 'closeToBg',
      'saveDialog', 'openDialog', 'pickFolders', 'cloudDirs', 'openCloud', 'list', 'stat', 'read', 'readText', 'remove'];
    const odd = [null, 5, 'text', [], [1, 'a'], { path: 5, dir: [], text: {}, on: null, url: false, accel: 3, types: 'json', offset: '1', length: {} }];
    const answers = await Promise.all(methods.flatMap((m) => odd.map((a) => driver.request(m, a))));
    for (const answer of answers) assert.equal(typeof answer.ok, 'boolean');
    // writeText with a text that is not a string writes the empty text.
    const target = path.join(sandbox.tmp, 'odd.txt');
    assert.equal(await driver.call('writeText', { path: target, text: 5 }), true);
    assert.equal(fs.readFileSync(target, 'utf8'), '');
  });
});
