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

import { driverPath, repoDir } from '../support/paths.mjs';
import { makeSandbox } from '../support/sandbox.mjs';

const signingKey = crypto.createPrivateKey(
  fs.readFileSync(path.join(repoDir, 'tests/fixtures/update/test-signing-key.pem')));

function signed(payload) {
  const bytes = Buffer.from(JSON.stringify(payload));
  const signature = crypto.sign('sha256', bytes, { key: signingKey, dsaEncoding: 'ieee-p1363' });
  return { payload: bytes.toString('base64'), signature: signature.toString('base64') };
}

const sha256 = (bytes) => crypto.createHash('sha256').update(bytes).digest('hex');

// The relaunched "new version": proves which bundle was started, and with what.
const relaunchedScript = '#!/bin/sh\necho "relaunched from $0" > "$GLYPHARY_TEST_RELAUNCH_NOTE"\n';

// A zip of `files` ({relative path: text}); paths ending in "/MacOS/native-driver" are executable.
function buildZip(sandbox, files) {
  const staging = fs.mkdtempSync(path.join(sandbox.root, 'staging-'));
  for (const [name, text] of Object.entries(files)) {
    const file = path.join(staging, name);
    fs.mkdirSync(path.dirname(file), { recursive: true });
    fs.writeFileSync(file, text, { mode: name.endsWith('/MacOS/native-driver') ? 0o755 : 0o644 });
  }
  const zip = path.join(sandbox.root, `${path.basename(staging)}.zip`);
  execFileSync('zip', ['-qr', zip, '.'], { cwd: staging });
  return fs.readFileSync(zip);
}

function newBundleFiles(bundlePath) {
  return {
    [`${bundlePath}/Contents/MacOS/native-driver`]: relaunchedScript,
    [`${bundlePath}/Contents/Resources/version`]: 'new',
  };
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
  const child = spawn(executable, [], { env, stdio: ['pipe', 'pipe', 'inherit'] });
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

async function waitForFile(file, ms = 5000) {
  const deadline = Date.now() + ms;
  while (!fs.existsSync(file)) {
    if (Date.now() > deadline) throw new Error(`${file} never appeared`);
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  return fs.readFileSync(file, 'utf8');
}

// Sets up a sandbox whose Applications folder holds a bundle running a driver copy, a service
// offering the archive (`files` zipped, or `archiveBytes`) with its true length and digest as
// changed by `tweak`, runs the update check unless `check` is false, and hands everything to `fn`.
async function withInstall({ files, archiveBytes, tweak = (p) => p, bundle = 'Glyphary.app', check = true }, fn) {
  const sandbox = makeSandbox('glyphary-update-');
  const archive = archiveBytes ?? buildZip(sandbox, files);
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
    await fn({ sandbox, driver, note, apps, work: path.join(sandbox.tmp, 'quillon-client-update'),
      version: () => fs.readFileSync(path.join(apps, bundle, 'Contents/Resources/version'), 'utf8') });
  } finally {
    await driver.stop();
    await service.close();
    sandbox.remove();
  }
}

test('a verified archive replaces the running bundle, the process ends and the new bundle starts', { timeout: 120000 }, async (t) => {
  const cases = [
    { label: 'bundle at the top', files: newBundleFiles('Glyphary.app') },
    { label: 'bundle two folders down', files: newBundleFiles('Glyphary 2.1.0/inner/Glyphary.app') },
    { label: 'only the old bundle name', files: newBundleFiles('Quillon.app') },
    { label: 'digest announced in upper case', files: newBundleFiles('Glyphary.app'),
      tweak: (p) => ({ ...p, sha256: p.sha256.toUpperCase() }) },
  ];
  for (const c of cases) {
    await t.test(c.label, async () => {
      await withInstall(c, async ({ driver, note, apps, work, version }) => {
        const answer = await driver.request('selfUpdate', {});
        assert.deepEqual(answer.value, { ok: true, version: '2.1.0' }, JSON.stringify(answer));
        // The delayed exit ends the driver with code 0 shortly after its answer.
        assert.deepEqual(await driver.exited, { code: 0, signal: null });
        const bundle = path.join(apps, 'Glyphary.app');
        assert.equal(await waitForFile(note), `relaunched from ${bundle}/Contents/MacOS/native-driver\n`);
        assert.equal(version(), 'new');
        assert.deepEqual(fs.readdirSync(apps), ['Glyphary.app'], 'the backup is removed');
        assert.equal(fs.existsSync(work), false, 'the work folder is removed');
      });
    });
  }
});

test('refused installs leave the running bundle in place and the process running', { timeout: 120000 }, async (t) => {
  const downloadCheck = '下载的更新包不完整或被改动过，已放弃安装。请稍后重试，或到官网下载。';
  const cases = [
    { label: 'bundle three folders down', files: newBundleFiles('a/b/c/Glyphary.app'),
      error: '更新包里没有找到 Glyphary.app。', workKept: true },
    { label: 'bundle inside another bundle', files: newBundleFiles('Suite.app/Glyphary.app'),
      error: '更新包里没有找到 Glyphary.app。', workKept: true },
    { label: 'archive one byte longer than announced', files: newBundleFiles('Glyphary.app'),
      tweak: (p) => ({ ...p, size: p.size - 1 }), error: downloadCheck, workKept: false },
    { label: 'right length, another digest', files: newBundleFiles('Glyphary.app'),
      tweak: (p) => ({ ...p, sha256: 'f'.repeat(64) }), error: downloadCheck, workKept: false },
    { label: 'archive missing on the server', files: newBundleFiles('Glyphary.app'),
      tweak: (p) => ({ ...p, url: p.url.replace('.zip', '-gone.zip') }),
      error: '下载更新失败，请检查网络后重试。', workKept: true },
    { label: 'verified bytes that are no zip', archiveBytes: Buffer.from('not a zip archive'),
      error: '解压更新包失败。', workKept: true },
    { label: 'not run from an .app bundle', files: newBundleFiles('Glyphary.app'), bundle: 'Glyphary',
      error: 'Glyphary不是从 .app 运行的，不能自动更新。', workKept: true },
  ];
  for (const c of cases) {
    await t.test(c.label, async () => {
      await withInstall(c, async ({ driver, note, apps, work, version }) => {
        const answer = await driver.request('selfUpdate', {});
        assert.equal(answer.error, c.error);
        assert.equal(fs.existsSync(work), c.workKept);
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
    assert.equal(fs.existsSync(work), false);
    assert.deepEqual(fs.readdirSync(apps), ['Glyphary.app']);
    assert.equal(version(), 'old');
  });
});
