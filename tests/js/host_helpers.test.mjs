// The host layer's small helpers and the scanner's file interface, in a Node vm context.
import assert from 'node:assert/strict';
import test from 'node:test';

import { loadHost } from '../support/host_vm.mjs';

const plain = (value) => JSON.parse(JSON.stringify(value));
const INFO = { home: '/h', support: '/h/.local/share', tmp: '/t/', version: '0.1.5', platform: 'linux' };

test('join trims the separators at the seams only', () => {
  const { inner } = loadHost({ native: (m) => (m === 'info' ? INFO : null), names: ['join'] });
  const cases = [
    [['/a/', '/b'], '/a/b'],
    [['/a', 'b/', 'c'], '/a/b//c'],
    [['/a//', '//b'], '/a/b'],
    [['C:\\x\\', '\\y'], 'C:\\x/y'],
    [['/', 'etc'], '/etc'],
    [['/a', 5], '/a/5'],
  ];
  for (const [parts, expected] of cases) assert.equal(inner.join(...parts), expected, JSON.stringify(parts));
});

test('b64bytes decodes standard base64 and gives no bytes for nothing', () => {
  const { inner } = loadHost({ native: (m) => (m === 'info' ? INFO : null), names: ['b64bytes'] });
  assert.deepEqual([...inner.b64bytes('AAEC/w==')], [0, 1, 2, 255]);
  for (const empty of ['', null, undefined]) assert.equal(inner.b64bytes(empty).length, 0);
});

test('errorText drops one leading "Error:" or "错误：" and nothing else', () => {
  const { inner } = loadHost({ native: (m) => (m === 'info' ? INFO : null), names: ['errorText'] });
  const cases = [
    [new Error('x'), 'x'],
    ['Error: x', 'x'],
    ['错误：y', 'y'],
    ['错误:  y', 'y'],
    ['Error：z', 'z'],
    ['Error: Error: twice', 'Error: twice'],
    ['磁盘 Error: later', '磁盘 Error: later'],
    ['Errors: plural', 'Errors: plural'],
    [42, '42'],
  ];
  for (const [error, expected] of cases) assert.equal(inner.errorText(error), expected, String(error));
});

test('readJSON parses the file, forgives a byte-order mark and gives null for what is not JSON', async () => {
  const cases = [
    ['{"a":1}', { a: 1 }],
    ['\uFEFF{"a":1}', { a: 1 }],
    ['[1,2]', [1, 2]],
    ['', null],
    [null, null],
    ['{broken', null],
    ['\uFEFF\uFEFF{}', null],
  ];
  for (const [text, expected] of cases) {
    const { inner, calls } = loadHost({ native: (m) => (m === 'info' ? INFO : text), names: ['readJSON'] });
    assert.deepEqual(plain(await inner.readJSON('/f.json')), expected, JSON.stringify(text));
    assert.ok(calls.some((c) => c.m === 'readText' && c.a.path === '/f.json'));
  }
  const { inner } = loadHost({
    native: (m) => {
      if (m === 'info') return INFO;
      throw 'Permission denied (os error 13)';
    },
    names: ['readJSON'],
  });
  await assert.rejects(inner.readJSON('/f.json'), (e) => e === 'Permission denied (os error 13)');
});

test('the scanner file interface lists once and answers stats from the listing', async () => {
  const native = (m, a) => {
    if (m === 'info') return INFO;
    if (m === 'list') return a.dir === '/fonts/' ? [['a.ttf', false, 10, 7], ['sub', true, 4096, 8]] : [];
    if (m === 'stat') return a.path === '/other.ttf' ? { dir: false, size: 3, mtime: 1, mtimeMs: 1500, id: '2049:77' } : null;
    if (m === 'read') return Buffer.from([a.offset, a.length]).toString('base64');
    return null;
  };
  const { inner, calls } = loadHost({ native, names: ['io'] });
  const io = inner.io;
  assert.equal(io.sep, '/');
  assert.deepEqual(plain(await io.readdir('/fonts/')), ['a.ttf', 'sub']);
  assert.deepEqual(plain([...io.statCache.keys()]), ['/fonts/a.ttf', '/fonts/sub']);

  const before = calls.length;
  assert.deepEqual(plain(await io.stat('/fonts/a.ttf')), { dir: false, size: 10, mtime: 7 });
  assert.equal(calls.length, before, 'a listed file is not stated again');
  assert.deepEqual(plain(await io.stat('/other.ttf')), { dir: false, size: 3, mtime: 1, mtimeMs: 1500, id: '2049:77' });
  await assert.rejects(io.stat('/gone.ttf'), { message: '没有这个文件' });
  // A folder's identity always comes from the system, never from a listing that may be a link's.
  assert.equal(await io.folderId('/other.ttf'), '2049:77');
  assert.equal(await io.folderId('/gone'), null);

  const reader = await io.reader('/fonts/a.ttf', 10);
  assert.deepEqual([...(await reader.read(4, 12))], [4, 12]);
  assert.deepEqual(plain(calls.at(-1)), { m: 'read', a: { path: '/fonts/a.ttf', offset: 4, length: 12 } });
  reader.close();
});
