// The page's scan parses in a worker that gets font bytes over the bytes path or from the page's
// `read`, many files a call; without a Worker the page parses on its own thread through `read`, as
// before. Both give the same scan: the same cache file, counts and progress, over the installed
// fonts and over hostile files.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import test from 'node:test';

import { LATIN, makeFonts } from '../support/catalogue_fonts.mjs';
import { tapNativeHost } from '../support/host_tap.mjs';
import { openPage } from '../support/page.mjs';
import { makeSandbox } from '../support/sandbox.mjs';
import { until } from '../support/wait.mjs';

const LOG_LINE = /字体：文件 (\d+) 个（新解析 (\d+)），家族 (\d+) 个/;

// Runs in the page before its scripts: keeps every `progress` event the host layer sends, and,
// for the old path, takes the Worker away as an older web view would lack it.
function watchProgress(noWorker) {
  if (noWorker) window.Worker = undefined;
  const progress = (window.__progress = []);
  return {
    receive(message, deliver) {
      if (message && message.kind === 'event' && message.name === 'progress') progress.push(message.data);
      deliver(message);
    },
  };
}

// One cold start of the page on a fresh HOME whose settings enable `folders`: the scan cache it
// writes, its counts, its progress events and its `read` calls. `intercept` as openPage takes it.
async function coldScan({ folders = [], noWorker, noBytesPath, intercept } = {}) {
  const sandbox = makeSandbox('scan-worker-');
  const shared = path.join(sandbox.dataHome, 'Quillon');
  fs.mkdirSync(shared, { recursive: true });
  fs.writeFileSync(path.join(shared, 'client.json'), JSON.stringify({ folders: folders.map((dir) => ({ path: dir, on: true })) }));
  const cacheFile = path.join(shared, 'client-scan-cache.json');
  const session = await openPage({
    env: sandbox.env,
    intercept,
    beforeLoad: async (context) => {
      await tapNativeHost(context, watchProgress, Boolean(noWorker));
      // An older host has no bytes path: the scheme answers it as an unknown asset.
      if (noBytesPath) await context.route(/\/bytes\?/, (route) => route.fulfill({ status: 404, body: '' }));
    },
  });
  try {
    await until(() => session.console.some((l) => LOG_LINE.test(l)) && fs.existsSync(cacheFile));
    const line = session.console.find((l) => LOG_LINE.test(l));
    assert.ok(line, `no catalogue line in:\n${session.console.join('\n')}`);
    return {
      cache: fs.readFileSync(cacheFile, 'utf8'),
      counts: line.match(LOG_LINE).slice(1).map(Number),
      progress: await session.page.evaluate(() => window.__progress),
      reads: session.calls.filter((c) => c.m === 'read').length,
      errors: session.console.filter((l) => /pageerror|REJ|Uncaught/.test(l)),
    };
  } finally {
    await session.close();
    sandbox.remove();
  }
}

// Path -> [size, mtime, number of faces] of a written cache, for a readable difference.
function filesOf(text) {
  const cache = JSON.parse(text);
  const { dir, name, size, mtime, faces } = cache.files;
  return Object.fromEntries(name.map((n, i) => [cache.dirs[dir[i]] + n, [size[i], mtime[i], faces[i]]]));
}

function sameScan(worker, page) {
  assert.deepEqual(worker.errors, []);
  assert.deepEqual(page.errors, []);
  assert.ok(worker.reads < page.reads, 'the worker reads many files a call');
  assert.ok(page.reads > 0, 'without a Worker the page reads through `read`');
  assert.deepEqual(worker.counts, page.counts);
  assert.deepEqual(worker.progress, page.progress);
  assert.deepEqual(filesOf(worker.cache), filesOf(page.cache));
  assert.equal(worker.cache, page.cache);
}

test('over the installed fonts the worker scans exactly as the page does, and an older host as before', async () => {
  const worker = await coldScan();
  const page = await coldScan({ noWorker: true });
  sameScan(worker, page);
  assert.equal(page.counts[0], page.counts[1], 'a cold start parses every file');
  assert.ok(page.progress.length >= Math.floor(page.counts[1] / 25));
  // A host without the bytes path leaves the parse on the page, with the same outcome.
  const older = await coldScan({ noBytesPath: true });
  assert.ok(older.reads > 0, 'the page reads through `read`');
  assert.deepEqual([older.counts, older.progress, older.cache], [page.counts, page.progress, page.cache]);
});

test('hostile files give the same errors and counts through the worker as on the page', async () => {
  const root = fs.mkdtempSync(path.join(os.tmpdir(), 'scan-worker-hostile-'));
  const folder = path.join(root, 'fonts');
  const good = path.join(root, 'good.ttf');
  makeFonts([{ file: good, family: 'Hostile Neighbour', chars: LATIN }]);
  // The folder as the scan finds it; after its listing, one file vanishes and one becomes a folder.
  const lay = () => {
    fs.rmSync(folder, { recursive: true, force: true });
    fs.mkdirSync(folder, { recursive: true });
    fs.copyFileSync(good, path.join(folder, 'Good.ttf'));
    fs.writeFileSync(path.join(folder, 'Truncated.ttf'), fs.readFileSync(good).subarray(0, 40));
    fs.writeFileSync(path.join(folder, 'Garbage.otf'), Buffer.from(Array.from({ length: 5000 }, (_, i) => (i * 31 + 7) & 255)));
    fs.writeFileSync(path.join(folder, 'Web.ttf'), Buffer.concat([Buffer.from('wOF2'), Buffer.alloc(400)]));
    fs.copyFileSync(good, path.join(folder, 'Vanishing.ttf'));
    fs.copyFileSync(good, path.join(folder, 'Becomes a folder.ttf'));
    execFileSync('mkfifo', [path.join(folder, 'Pipe.ttf')]);
    fs.symlinkSync('/etc/shadow', path.join(folder, 'Outside.ttf'));
    // Both scans see the same times, so their caches can be compared whole.
    for (const name of fs.readdirSync(folder)) {
      if (!fs.lstatSync(path.join(folder, name)).isSymbolicLink()) fs.utimesSync(path.join(folder, name), 1_700_000_000, 1_700_000_000);
    }
  };
  const intercept = {
    async list(a, forward) {
      const rows = await forward();
      if (a.dir === folder) {
        fs.rmSync(path.join(folder, 'Vanishing.ttf'));
        fs.rmSync(path.join(folder, 'Becomes a folder.ttf'));
        fs.mkdirSync(path.join(folder, 'Becomes a folder.ttf'));
      }
      return rows;
    },
  };
  try {
    lay();
    const worker = await coldScan({ folders: [folder], intercept });
    lay();
    const page = await coldScan({ folders: [folder], noWorker: true, intercept });
    sameScan(worker, page);
    const faces = Object.fromEntries(Object.entries(filesOf(page.cache)).filter(([file]) => file.startsWith(folder)).map(([file, row]) => [path.basename(file), row[2]]));
    // Each hostile file is kept with no faces, so it is not parsed again until it changes.
    assert.deepEqual(faces, {
      'Good.ttf': 1, 'Truncated.ttf': 0, 'Garbage.otf': 0, 'Web.ttf': 0, 'Vanishing.ttf': 0, 'Becomes a folder.ttf': 0, 'Pipe.ttf': 0, 'Outside.ttf': 0,
    });
  } finally {
    fs.rmSync(root, { recursive: true, force: true });
  }
});
