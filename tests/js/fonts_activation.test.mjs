// Font activation through native-driver in a throw-away login session, checked with fontconfig's
// own fc-list run in the same environment.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import test from 'node:test';

import { startDriver } from '../support/driver.mjs';
import { makeSandbox } from '../support/sandbox.mjs';

const FONT = '/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf';
const OTHER_FONT = '/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf';

// SipHash-1-3 with both keys 0, written apart from the product's so that names are checked
// against a second implementation.
function siphash13(bytes) {
  const mask = (1n << 64n) - 1n;
  const rotl = (x, b) => ((x << BigInt(b)) | (x >> BigInt(64 - b))) & mask;
  let v0 = 0x736f6d6570736575n, v1 = 0x646f72616e646f6dn, v2 = 0x6c7967656e657261n, v3 = 0x7465646279746573n;
  const round = () => {
    v0 = (v0 + v1) & mask; v1 = rotl(v1, 13); v1 ^= v0; v0 = rotl(v0, 32);
    v2 = (v2 + v3) & mask; v3 = rotl(v3, 16); v3 ^= v2;
    v0 = (v0 + v3) & mask; v3 = rotl(v3, 21); v3 ^= v0;
    v2 = (v2 + v1) & mask; v1 = rotl(v1, 17); v1 ^= v2; v2 = rotl(v2, 32);
  };
  const block = (m) => { v3 ^= m; round(); v0 ^= m; };
  const full = bytes.length - (bytes.length % 8);
  for (let i = 0; i < full; i += 8) block(bytes.readBigUInt64LE(i));
  let last = BigInt(bytes.length & 0xff) << 56n;
  for (let i = full; i < bytes.length; i++) last |= BigInt(bytes[i]) << BigInt(8 * (i - full));
  block(last);
  v2 ^= 0xffn;
  round(); round(); round();
  return (v0 ^ v1 ^ v2 ^ v3) & mask;
}

// The cache name of `source`: hash of path, 0xFF, size, "time present", seconds and nanoseconds.
function expectedCacheName(source) {
  const stat = fs.statSync(source, { bigint: true });
  const seconds = stat.mtimeNs / 1000000000n - (stat.mtimeNs % 1000000000n < 0n ? 1n : 0n);
  const nanos = stat.mtimeNs - seconds * 1000000000n;
  const tail = Buffer.alloc(8 + 8 + 8 + 4);
  tail.writeBigUInt64LE(stat.size, 0);
  tail.writeBigUInt64LE(1n, 8);
  tail.writeBigInt64LE(seconds, 16);
  tail.writeUInt32LE(Number(nanos), 24);
  const stream = Buffer.concat([Buffer.from(source, 'utf8'), Buffer.from([0xff]), tail]);
  return siphash13(stream).toString(16).padStart(16, '0') + '-' + path.basename(source);
}

// The real paths of the fonts fontconfig applications of this session see.
function fcListFiles(env) {
  const out = execFileSync('fc-list', [':', 'file'], { env, encoding: 'utf8' });
  const files = new Set();
  for (const line of out.split('\n')) {
    const file = line.replace(/: *$/, '');
    if (file && fs.existsSync(file)) files.add(fs.realpathSync(file));
  }
  return files;
}

function place(file, from = FONT) {
  fs.mkdirSync(path.dirname(file), { recursive: true });
  fs.copyFileSync(from, file);
  return file;
}

async function withDriver(body) {
  const sandbox = makeSandbox();
  const driver = startDriver({ env: sandbox.env });
  const cacheDir = path.join(sandbox.dataHome, 'Quillon', '字体缓存');
  try {
    await body({ sandbox, driver, cacheDir });
  } finally {
    await driver.close();
    sandbox.remove();
  }
}

test('switched-on fonts are listed by fc-list until they are switched off', () =>
  withDriver(async ({ sandbox, driver }) => {
    const font = place(path.join(sandbox.root, 'fonts/a/Font.ttf'));
    const sameName = place(path.join(sandbox.root, 'fonts/b/Font.ttf'), OTHER_FONT);
    const notes = path.join(sandbox.root, 'fonts/notes.ttf');
    fs.writeFileSync(notes, 'not a font');
    const missing = path.join(sandbox.root, 'fonts/gone.ttf');
    const folder = path.join(sandbox.root, 'fonts');

    const rows = await driver.call('fontOn', { paths: [font, 7, notes, missing, folder, sameName] });
    assert.deepEqual(rows.map((row) => row.path), [font, notes, missing, folder, sameName]);
    assert.deepEqual(rows[0], { path: font, ok: true, local: font });
    assert.deepEqual(rows[4], { path: sameName, ok: true, local: sameName });
    for (const [row, code] of [[rows[1], 103], [rows[2], 2], [rows[3], 103]]) {
      assert.equal(row.ok, false);
      assert.match(row.error, new RegExp(`^.+（${code}）$`), row.path);
    }
    let listed = fcListFiles(sandbox.env);
    assert.ok(listed.has(font) && listed.has(sameName), 'fc-list does not show both files named Font.ttf');

    assert.deepEqual(await driver.call('fontOn', { paths: [font] }), [{ path: font, ok: true, local: font }]);
    for (let i = 0; i < 2; i++)
      assert.deepEqual(await driver.call('fontOff', { paths: [font] }), [{ path: font, ok: true, local: font }]);
    listed = fcListFiles(sandbox.env);
    assert.ok(!listed.has(font), 'still listed after fontOff');
    assert.ok(listed.has(sameName), 'switching one file off took the other of the same name');

    assert.deepEqual(await driver.call('fontOn', { paths: 'not a list' }), []);
    assert.deepEqual(await driver.call('fontOff', {}), []);
  }));

test('a cloud file is registered through a cache copy made once per state of the source', () =>
  withDriver(async ({ sandbox, driver, cacheDir }) => {
    const source = place(path.join(sandbox.home, 'Library/CloudStorage/Drive/字体/Font.ttf'));
    fs.utimesSync(source, 1700000000, 1700000000);
    const original = fs.readFileSync(source);

    const [first] = await driver.call('fontOn', { paths: [source] });
    assert.deepEqual(first, { path: source, ok: true, local: path.join(cacheDir, expectedCacheName(source)) });
    assert.ok(fs.readFileSync(first.local).equals(original));
    assert.ok(fcListFiles(sandbox.env).has(first.local), 'fc-list does not show the cache copy');

    // Same size and time, other bytes: the copy is reused and the source's contents are not read.
    const changed = Buffer.from(original);
    changed[100] ^= 0x55;
    fs.writeFileSync(source, changed);
    fs.utimesSync(source, 1700000000, 1700000000);
    const [second] = await driver.call('fontOn', { paths: [source] });
    assert.equal(second.local, first.local);
    assert.ok(fs.readFileSync(first.local).equals(original));

    fs.utimesSync(source, 1700000100, 1700000100);
    const [third] = await driver.call('fontOn', { paths: [source] });
    assert.equal(third.local, path.join(cacheDir, expectedCacheName(source)));
    assert.notEqual(third.local, first.local);
    assert.ok(fs.readFileSync(third.local).equals(changed));

    const [inPlace] = await driver.call('fontOn', { paths: [source], scope: 'process' });
    assert.deepEqual(inPlace, { path: source, ok: true, local: source });
    assert.equal(fs.readdirSync(cacheDir).length, 2);

    const [off] = await driver.call('fontOff', { paths: [source] });
    assert.deepEqual(off, { path: source, ok: true, local: third.local });
    assert.ok(!fcListFiles(sandbox.env).has(third.local));
  }));

test('ten concurrent activations of one remote file leave one complete copy', () =>
  withDriver(async ({ sandbox, driver, cacheDir }) => {
    const source = place(path.join(sandbox.home, 'Library/Mobile Documents/Font.ttf'));
    const rows = await Promise.all(Array.from({ length: 10 }, () => driver.call('fontOn', { paths: [source] })));
    const locals = new Set(rows.map(([row]) => row.ok && row.local));
    assert.deepEqual([...locals], [path.join(cacheDir, expectedCacheName(source))]);
    assert.deepEqual(fs.readdirSync(cacheDir), [expectedCacheName(source)]);
    assert.ok(fs.readFileSync([...locals][0]).equals(fs.readFileSync(source)));
  }));

test('remote answers for cloud folders only, and false for what cannot be examined', () =>
  withDriver(async ({ sandbox, driver }) => {
    const cases = [
      [{ path: path.join(sandbox.home, 'Library/CloudStorage/Drive/gone.ttf') }, true],
      [{ path: path.join(sandbox.home, 'Library/Mobile Documents/x') }, true],
      [{ path: sandbox.root }, false],
      [{ path: path.join(sandbox.root, 'gone') }, false],
      [{ path: 7 }, false],
      [{}, false],
    ];
    for (const [a, expected] of cases) assert.equal(await driver.call('remote', a), expected, JSON.stringify(a));
  }));

// Every file and link below `root` with what identifies its state; folders by existence only.
function snapshot(root) {
  const entries = new Map();
  const walk = (dir) => {
    for (const name of fs.readdirSync(dir)) {
      const file = path.join(dir, name);
      const stat = fs.lstatSync(file, { bigint: true });
      if (stat.isDirectory()) {
        entries.set(file, 'dir');
        walk(file);
      } else if (stat.isSymbolicLink()) entries.set(file, `link ${fs.readlinkSync(file)}`);
      else entries.set(file, `file ${stat.size} ${stat.mtimeNs} ${fs.readFileSync(file).toString('base64')}`);
    }
  };
  walk(root);
  return entries;
}

test('nothing the page sends makes activation touch other paths than the ones it names', () =>
  withDriver(async ({ sandbox, driver, cacheDir }) => {
    const cloud = path.join(sandbox.home, 'Library/CloudStorage/');
    const named = place(path.join(sandbox.root, 'outside.ttf'));
    place(path.join(cloud, 'Drive/Font.ttf'));
    fs.writeFileSync(path.join(sandbox.root, 'victim'), 'keep me');
    const before = snapshot(sandbox.root);
    const hostile = [
      `${cloud}../../../outside.ttf`,
      `${cloud}..`,
      `${cloud}.`,
      `${cloud}Drive/../`,
      `${cloud}Drive/Font.ttf\u0000/../../../victim`,
      `${named}\u0000`,
      `${cloud}Drive/${'x'.repeat(250)}.ttf`,
      `${cloud}Drive/Font.ttf/..`,
      path.join(sandbox.root, 'victim'),
      `${sandbox.runtimeDir}/quillon-fonts/../../victim`,
      '',
    ];
    for (const scope of [undefined, 'process', 'Process', 'process\u0000', { x: 1 }]) {
      await driver.call('fontOn', { paths: hostile, scope });
      await driver.call('fontOff', { paths: hostile, scope });
      for (const p of hostile) await driver.call('remote', { path: p });
    }
    const after = snapshot(sandbox.root);

    const allowed = [cacheDir, path.dirname(cacheDir), path.join(sandbox.runtimeDir, 'quillon-fonts'),
      path.join(sandbox.configHome, 'fontconfig')];
    const inAllowed = (file) => allowed.some((root) => file === root || file.startsWith(root + path.sep));
    for (const [file, state] of after)
      if (before.get(file) !== state) assert.ok(inAllowed(file), `changed outside the allowed places: ${file}`);
    for (const file of before.keys()) assert.ok(after.has(file), `removed: ${file}`);

    // The session folder links only to the files named or their cache copies.
    const sessionFolder = path.join(sandbox.runtimeDir, 'quillon-fonts');
    const copies = fs.readdirSync(cacheDir).map((name) => path.join(cacheDir, name));
    const targets = fs.existsSync(sessionFolder)
      ? fs.readdirSync(sessionFolder).map((name) => fs.readlinkSync(path.join(sessionFolder, name)))
      : [];
    for (const target of targets) assert.ok(target === named || copies.includes(target), target);
    assert.ok(copies.every((copy) => !copy.endsWith('.part')));
  }));
