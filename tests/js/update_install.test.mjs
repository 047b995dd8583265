// `selfUpdate` through a copy of native-driver placed inside a throw-away application bundle: the
// pending update comes from a loopback service's signed answer, the archive from the same server.
// A successful install ends the copied driver 300 ms after its answer and relaunches the bundle's
// executable, which the archive supplies as a script that only leaves a note in the sandbox.
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import crypto from 'node:crypto';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import readline from 'node:readline';
import test from 'node:test';

import { driverPath } from '../support/paths.mjs';
import { makeSandbox } from '../support/sandbox.mjs';
import { signed } from '../support/update_signing.mjs';

const sha256 = (bytes) => crypto.createHash('sha256').update(bytes).digest('hex');

// The relaunched "new version": proves which bundle was started, and with what.
const relaunchedScript = '#!/bin/sh\necho "relaunched from $0" > "$GLYPHARY_TEST_RELAUNCH_NOTE"\n';

// A zip of `files` ({relative path: text, or {link: target}}); files inside a "/MacOS/" folder are
// executable; links are stored as links.
function buildZip(sandbox, files) {
  const staging = fs.mkdtempSync(path.join(sandbox.root, 'staging-'));
  for (const [name, text] of Object.entries(files)) {
    const file = path.join(staging, name);
    fs.mkdirSync(path.dirname(file), { recursive: true });
    if (typeof text === 'object') fs.symlinkSync(text.link, file);
    else fs.writeFileSync(file, text, { mode: name.includes('/MacOS/') ? 0o755 : 0o644 });
  }
  const zip = path.join(sandbox.root, `${path.basename(staging)}.zip`);
  execFileSync('zip', ['-qry', zip, '.'], { cwd: staging });
  return fs.readFileSync(zip);
}

function newBundleFiles(bundlePath, executable = 'native-driver') {
  return {
    [`${bundlePath}/Contents/MacOS/${executable}`]: relaunchedScript,
    [`${bundlePath}/Contents/Resources/version`]: 'new',
  };
}

const plist = (name) => '<?xml version="1.0" encoding="UTF-8"?>\n<plist version="1.0"><dict>\n' +
  `  <key>CFBundleIdentifier</key><string>app.example</string>\n  <key>CFBundleExecutable</key>\n  <string>${name}</string>\n` +
  '</dict></plist>\n';

// Each installation's own work folders in the sandbox's temporary folder.
const workFolders = (sandbox) => fs.readdirSync(sandbox.tmp).filter((name) => name.startsWith('quillon-client-update-'));

// What another local user may leave in the shared temporary folder before an installation: a work
// folder of the old fixed name holding a bundle of their own, open to all, or a link in its place.
const plantedScript = '#!/bin/sh\necho planted > "$GLYPHARY_TEST_RELAUNCH_NOTE"\n';
function plantWorkFolder(sandbox) {
  const work = path.join(sandbox.tmp, 'quillon-client-update');
  const bundle = path.join(work, 'x', 'Glyphary.app');
  fs.mkdirSync(path.join(bundle, 'Contents/MacOS'), { recursive: true });
  fs.writeFileSync(path.join(bundle, 'Contents/MacOS/native-driver'), plantedScript, { mode: 0o755 });
  for (const dir of [work, path.join(work, 'x')]) fs.chmodSync(dir, 0o777);
  if (process.getuid() === 0) execFileSync('chown', ['-R', '65534:65534', work]);
}
function plantBundleOutside(sandbox) {
  const bundle = path.join(sandbox.root, 'planted/Glyphary.app');
  fs.mkdirSync(path.join(bundle, 'Contents/MacOS'), { recursive: true });
  fs.writeFileSync(path.join(bundle, 'Contents/MacOS/native-driver'), plantedScript, { mode: 0o755 });
}
const linkedBundle = '更新包里的 Glyphary.app 不是普通文件夹（是链接），已放弃安装。请到官网下载新版。';
function linkWorkFolder(sandbox) {
  fs.mkdirSync(path.join(sandbox.root, 'victim'), { mode: 0o700 });
  fs.symlinkSync(path.join(sandbox.root, 'victim'), path.join(sandbox.tmp, 'quillon-client-update'));
}

// The loopback service: the update answer and the archive behind the package address.
async function startService({ archive, packageFor }) {
  let address;
  const server = http.createServer((request, response) => {
    request.resume();
    request.on('end', () => {
      if (request.url === '/v1/update') {
        const payload = {
          type: 'update', product: 'quillon-app', platform: 'mac', version: '2.1.0',
          url: 'https://site.example/download', package: packageFor(`${address}/Glyphary-2.1.0.zip`),
        };
        response.writeHead(200, { 'Content-Type': 'application/json' });
        response.end(JSON.stringify({ ok: true, update: signed(payload) }));
      } else if (request.url === '/Glyphary-2.1.0.zip' && archive) {
        response.end(archive);
      } else {
        response.writeHead(404);
        response.end();
      }
    });
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  address = `http://127.0.0.1:${server.address().port}`;
  return {
    address,
    close: () => new Promise((resolve) => { server.closeAllConnections(); server.close(resolve); }),
  };
}

// native-driver run from `executable` (a copy), speaking its line protocol.
function runDriver(executable, env) {
  const child = spawn(executable, [], { env, stdio: ['pipe', 'pipe', 'pipe'] });
  // Kept to explain a failure: what the driver said before it ended.
  let stderr = '';
  child.stderr.on('data', (chunk) => { stderr = (stderr + chunk).slice(-4000); });
  const waiting = new Map();
  let nextId = 1;
  const exited = new Promise((resolve) => child.on('exit', (code, signal) => resolve({ code, signal })));
  let running = true;
  exited.then(() => { running = false; });
  readline.createInterface({ input: child.stdout }).on('line', (line) => {
    const message = JSON.parse(line);
    if (message.event) return;
    waiting.get(message.id)?.(message);
    waiting.delete(message.id);
  });
  return {
    exited,
    get running() { return running; },
    get stderr() { return stderr; },
    request(m, a = {}) {
      const id = nextId++;
      const answer = new Promise((resolve) => waiting.set(id, resolve));
      child.stdin.write(JSON.stringify({ id, m, a }) + '\n');
      return answer;
    },
    async stop() {
      if (running) child.stdin.end();
      const timer = setTimeout(() => child.kill(), 5000);
      await exited;
      clearTimeout(timer);
    },
  };
}

function installDriverAt(executable) {
  fs.mkdirSync(path.dirname(executable), { recursive: true });
  fs.copyFileSync(driverPath, executable);
  fs.chmodSync(executable, 0o755);
}

// Generous: the relaunch waits for the old process to be reaped, on a machine that may be busy.
// The shell creates the note before it writes the line, so the note counts once its line is whole.
async function waitForFile(file, ms = 30000) {
  const deadline = Date.now() + ms;
  for (;;) {
    const text = fs.existsSync(file) ? fs.readFileSync(file, 'utf8') : '';
    if (text.endsWith('\n')) return text;
    if (Date.now() > deadline) throw new Error(`${file} never held a whole line: ${JSON.stringify(text)}`);
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}

// Sets up a sandbox whose Applications folder holds a bundle running a driver copy, a service
// offering the archive (`files` zipped, or `archiveBytes`) with its true length and digest as
// changed by `tweak`, runs the update check unless `check` is false, and hands everything to `fn`.
async function withInstall({ files, archiveBytes, tweak = (p) => p, bundle = 'Glyphary.app', check = true, prepare }, fn) {
  const sandbox = makeSandbox('glyphary-update-');
  fs.chmodSync(sandbox.tmp, 0o1777);
  prepare?.(sandbox);
  const archive = archiveBytes ?? buildZip(sandbox, typeof files === 'function' ? files(sandbox) : files);
  const service = await startService({
    archive,
    packageFor: (url) => tweak({ url, sha256: sha256(archive), size: archive.length }),
  });
  const apps = path.join(sandbox.root, 'Applications');
  const driverFile = path.join(apps, bundle, 'Contents/MacOS/native-driver');
  installDriverAt(driverFile);
  fs.mkdirSync(path.join(apps, bundle, 'Contents/Resources'));
  fs.writeFileSync(path.join(apps, bundle, 'Contents/Resources/version'), 'old');
  const note = path.join(sandbox.root, 'relaunched.txt');
  const env = { ...sandbox.env, GLYPHARY_SERVICE_URL: service.address, GLYPHARY_WEBSITE_URL: 'https://site.example/',
    GLYPHARY_TEST_RELAUNCH_NOTE: note };
  for (const name of ['http_proxy', 'https_proxy', 'HTTP_PROXY', 'HTTPS_PROXY', 'ALL_PROXY', 'all_proxy'])
    delete env[name];
  const driver = runDriver(driverFile, env);
  try {
    if (check) {
      const offered = await driver.request('service', { action: 'update' });
      assert.equal(offered.value?.update?.auto, true, JSON.stringify(offered));
    }
    await fn({ sandbox, driver, note, apps, work: () => workFolders(sandbox),
      version: () => fs.readFileSync(path.join(apps, bundle, 'Contents/Resources/version'), 'utf8') });
  } catch (error) {
    error.message += `\nnative-driver: exited ${JSON.stringify(driver.running ? null : await driver.exited)}, said:\n${driver.stderr}`;
    throw error;
  } finally {
    await driver.stop();
    await service.close();
    sandbox.remove();
  }
}

test('a verified archive replaces the running bundle, the process ends and the new bundle starts', { timeout: 180000 }, async (t) => {
  const cases = [
    { label: 'bundle at the top', files: newBundleFiles('Glyphary.app') },
    { label: 'bundle two folders down', files: newBundleFiles('Glyphary 2.1.0/inner/Glyphary.app') },
    { label: 'only the old bundle name', files: newBundleFiles('Quillon.app') },
    { label: 'digest announced in upper case', files: newBundleFiles('Glyphary.app'),
      tweak: (p) => ({ ...p, sha256: p.sha256.toUpperCase() }) },
    { label: 'executable renamed, named by Info.plist', executable: 'Glyphary Next',
      files: { ...newBundleFiles('Glyphary.app', 'Glyphary Next'), 'Glyphary.app/Contents/MacOS/helper': '#!/bin/sh\n',
        'Glyphary.app/Contents/Info.plist': plist('Glyphary Next') } },
    { label: 'executable renamed, the only one', executable: 'glyphary2', files: newBundleFiles('Glyphary.app', 'glyphary2') },
    { label: 'a foreign work folder with a planted bundle', files: newBundleFiles('Glyphary.app'), prepare: plantWorkFolder },
    { label: 'a link in place of the work folder', files: newBundleFiles('Glyphary.app'), prepare: linkWorkFolder },
  ];
  for (const c of cases) {
    await t.test(c.label, async () => {
      await withInstall(c, async ({ sandbox, driver, note, apps, work, version }) => {
        const answer = await driver.request('selfUpdate', {});
        assert.deepEqual(answer.value, { ok: true, version: '2.1.0' }, JSON.stringify(answer));
        const bundle = path.join(apps, 'Glyphary.app');
        const executable = c.executable ?? 'native-driver';
        assert.equal(await waitForFile(note), `relaunched from ${bundle}/Contents/MacOS/${executable}\n`);
        // The old process was gone (and reaped) before the new one started; the delayed exit ended
        // it with code 0 shortly after its answer.
        assert.equal(driver.running, false);
        assert.deepEqual(await driver.exited, { code: 0, signal: null });
        assert.equal(version(), 'new');
        assert.deepEqual(fs.readdirSync(apps), ['Glyphary.app'], 'the backup is removed');
        assert.deepEqual(work(), [], 'the work folder is removed');
        if (c.prepare === plantWorkFolder) {
          assert.deepEqual(fs.readdirSync(path.join(sandbox.tmp, 'quillon-client-update', 'x')), ['Glyphary.app']);
        }
        if (c.prepare === linkWorkFolder) assert.deepEqual(fs.readdirSync(path.join(sandbox.root, 'victim')), []);
      });
    });
  }
});

test('refused installs leave the running bundle in place and the process running', { timeout: 180000 }, async (t) => {
  const downloadCheck = '下载的更新包不完整或被改动过，已放弃安装。请稍后重试，或到官网下载。';
  const notFound = '更新包里没有找到 Glyphary.app。';
  const cases = [
    { label: 'bundle three folders down', files: newBundleFiles('a/b/c/Glyphary.app'), error: notFound },
    { label: 'bundle inside another bundle', files: newBundleFiles('Suite.app/Glyphary.app'), error: notFound },
    { label: 'Info.plist names an executable that is not there', error: notFound,
      files: { ...newBundleFiles('Glyphary.app'), 'Glyphary.app/Contents/Info.plist': plist('Glyphary Next') } },
    { label: 'Info.plist names a way out of the bundle', error: notFound,
      files: { ...newBundleFiles('Glyphary.app'), 'Glyphary.app/Contents/Info.plist': plist('../../../bin/sh') } },
    { label: 'no executable at all', error: notFound, files: { 'Glyphary.app/Contents/Resources/version': 'new' } },
    { label: 'two executables and no Info.plist', error: notFound,
      files: { ...newBundleFiles('Glyphary.app', 'one'), 'Glyphary.app/Contents/MacOS/two': relaunchedScript } },
    { label: 'archive one byte longer than announced', files: newBundleFiles('Glyphary.app'),
      tweak: (p) => ({ ...p, size: p.size - 1 }), error: downloadCheck },
    { label: 'right length, another digest', files: newBundleFiles('Glyphary.app'),
      tweak: (p) => ({ ...p, sha256: 'f'.repeat(64) }), error: downloadCheck },
    { label: 'archive missing on the server', files: newBundleFiles('Glyphary.app'),
      tweak: (p) => ({ ...p, url: p.url.replace('.zip', '-gone.zip') }), error: '下载更新失败，请检查网络后重试。' },
    { label: 'verified bytes that are no zip', archiveBytes: Buffer.from('not a zip archive'), error: '解压更新包失败。' },
    { label: 'not run from an .app bundle', files: newBundleFiles('Glyphary.app'), bundle: 'Glyphary',
      error: 'Glyphary不是从 .app 运行的，不能自动更新。' },
    { label: 'a planted bundle and an archive with none', files: { 'README': 'no bundle' }, prepare: plantWorkFolder,
      error: notFound },
    // What the link leads to would be run at every later start.
    { label: 'Glyphary.app a link to a bundle outside the archive', prepare: plantBundleOutside, error: linkedBundle,
      files: (sandbox) => ({ 'Glyphary.app': { link: path.join(sandbox.root, 'planted/Glyphary.app') } }) },
    { label: 'Glyphary.app in a linked folder leading out of the archive', prepare: plantBundleOutside, error: linkedBundle,
      files: (sandbox) => ({ 'new': { link: path.join(sandbox.root, 'planted') } }) },
  ];
  for (const c of cases) {
    await t.test(c.label, async () => {
      await withInstall(c, async ({ driver, note, apps, work, version }) => {
        const answer = await driver.request('selfUpdate', {});
        assert.equal(answer.error, c.error);
        // Each installation's folder is its own, so nothing is kept for a later one.
        assert.deepEqual(work(), []);
        assert.deepEqual(fs.readdirSync(apps), [c.bundle ?? 'Glyphary.app']);
        assert.equal(version(), 'old');
        // Still serving: no delayed exit was started.
        await new Promise((resolve) => setTimeout(resolve, 500));
        assert.equal(driver.running, true);
        assert.equal((await driver.request('info', {})).ok, true);
        assert.equal(fs.existsSync(note), false);
      });
    });
  }
});

test('nothing is installed before an update check offered a package', { timeout: 60000 }, async () => {
  await withInstall({ files: newBundleFiles('Glyphary.app'), check: false }, async ({ driver, apps, work, version }) => {
    const answer = await driver.request('selfUpdate', {});
    assert.equal(answer.error, '没有可安装的更新，请先检查更新。');
    assert.deepEqual(work(), []);
    assert.deepEqual(fs.readdirSync(apps), ['Glyphary.app']);
    assert.equal(version(), 'old');
  });
});
