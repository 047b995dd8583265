// The host layer's request table, in a Node vm context with a scripted native side.
import assert from 'node:assert/strict';
import test from 'node:test';

import { loadHost } from '../support/host_vm.mjs';
import { loadCore } from '../support/core/load-core.mjs';

const plain = (value) => JSON.parse(JSON.stringify(value));
const INFO = { home: '/h', support: '/h/.local/share', tmp: '/t/', version: '0.1.5', platform: 'linux' };

// `answers` maps a native method to a value or to a function (a) => value (throw a text to fail).
function host(answers = {}) {
  return loadHost({
    native: (m, a) => {
      if (m in answers) return typeof answers[m] === 'function' ? answers[m](a) : answers[m];
      if (m === 'info') return INFO;
      return null;
    },
  });
}

test('a request outside the table fails with the unsupported-operation text', async () => {
  const h = host();
  for (const name of ['nope', 'constructor', 'toString', '__proto__', 'hasOwnProperty', '']) {
    assert.deepEqual(plain(await h.request(name)), { id: h.messages.at(-1).id, ok: false, error: '不支持的操作：' + name });
  }
});

test('exactly one response per request, each carrying its id, error texts without their prefix', async () => {
  const h = host({
    copy: (a) => {
      throw a.text;
    },
  });
  const cases = [
    ['Error: x', 'x'],
    ['错误：y', 'y'],
    ['磁盘满了 Error: z', '磁盘满了 Error: z'],
  ];
  for (const [thrown, shown] of cases) {
    const response = await h.request('copy', { text: thrown });
    assert.equal(response.ok, false);
    assert.equal(response.error, shown);
  }
  await new Promise((resolve) => setTimeout(resolve, 20));
  const ids = h.messages.map((m) => m.id);
  assert.equal(new Set(ids).size, ids.length);
});

test('requests wait for start-up, and fail with its error when it fails', async () => {
  let release;
  const late = host({ info: () => new Promise((resolve) => { release = resolve; }) });
  const pending = late.request('uiResult');
  await new Promise((resolve) => setTimeout(resolve, 20));
  assert.equal(late.messages.length, 0);
  release(INFO);
  assert.deepEqual(plain(await pending), { id: 't1', ok: true, data: true });

  const broken = host({
    info: () => {
      throw '错误：no info';
    },
  });
  assert.equal((await broken.request('uiResult')).error, 'no info');
});

test('without a target docFonts answers [] and a trial request with neither member answers true', async () => {
  const h = host({ stat: { dir: false, size: 2, mtime: 1, mtimeMs: 1000 }, readText: '{}' });
  h.context.QLCore = loadCore();
  assert.deepEqual(plain(await h.request('docFonts')).data, []);
  assert.equal((await h.request('trial', {})).data, true);
  assert.equal(h.calls.filter((c) => c.m === 'jsx').length, 0);
});

test('theme answers the page colour number of the stored choice', async () => {
  for (const [theme, number] of [['dark', 2], ['light', 4], ['auto', 4]]) {
    const h = host({ readText: JSON.stringify({ theme }) });
    assert.equal((await h.request('theme')).data, number, theme);
  }
});

test('exportLib offers a dated name, keeps a .json ending in any case and writes the text whole', async () => {
  const cases = [
    [null, null, null],
    ['/x/备份.JSON', '/x/备份.JSON', { name: '备份.JSON' }],
    ['/x/b.txt', '/x/b.txt.json', { name: 'b.txt.json' }],
    ['/x/c', '/x/c.json', { name: 'c.json' }],
  ];
  for (const [chosen, written, reply] of cases) {
    const h = host({ saveDialog: chosen, writeText: true });
    const response = await h.request('exportLib', { json: '{\n "app": "Glyphary"\n}' });
    assert.deepEqual(plain(response.data), reply);
    const dialog = h.calls.find((c) => c.m === 'saveDialog');
    assert.equal(dialog.a.title, '导出Glyphary资料库');
    assert.equal(dialog.a.name, `Glyphary资料库-${new Date().toISOString().slice(0, 10)}.json`);
    const write = h.calls.find((c) => c.m === 'writeText');
    assert.deepEqual(write ? plain(write.a) : null, written && { path: written, text: '{\n "app": "Glyphary"\n}' });
  }
  const failing = host({
    saveDialog: '/ro/a.json',
    writeText: () => {
      throw 'Read-only file system (os error 30)';
    },
  });
  assert.equal((await failing.request('exportLib', { json: '{}' })).error, 'Read-only file system (os error 30)');
});

test('importLib and openTxt read the chosen file; cancelling answers null', async () => {
  const cases = [
    ['importLib', null, 'x', null],
    ['importLib', '/in/lib.json', '{"library":{}}', { json: '{"library":{}}' }],
    ['importLib', '/in/lib.json', '\uFEFF{}', { json: '\uFEFF{}' }],
    ['importLib', '/in/bad.json', null, { json: null }],
    ['openTxt', null, 'x', null],
    ['openTxt', '/in/names.txt', '\uFEFF思源黑体\n', { text: '思源黑体\n' }],
    ['openTxt', '/in/bad.txt', null, { text: '' }],
  ];
  for (const [request, chosen, text, reply] of cases) {
    const h = host({ openDialog: chosen, readText: (a) => (a.path === chosen ? text : null) });
    assert.deepEqual(plain((await h.request(request)).data), reply, `${request} ${chosen}`);
    const dialog = plain(h.calls.find((c) => c.m === 'openDialog').a);
    assert.deepEqual(dialog, request === 'importLib'
      ? { types: ['json'], title: '导入Glyphary资料库' }
      : { types: ['txt'], title: '选择字体名单（TXT）' });
  }
});

test('requests that pass through to the native side send its arguments as text', async () => {
  const cases = [
    ['copy', { text: 12 }, 'copy', { text: '12' }],
    ['reveal', { file: '/f/a.ttf' }, 'reveal', { path: '/f/a.ttf' }],
    ['shop', { url: 'https://example.org/x' }, 'shop', { url: 'https://example.org/x' }],
    ['shop', {}, 'shop', { url: '' }],
    ['service', { action: 'comlist', force: true }, 'service', { action: 'comlist', force: true }],
    ['selfUpdate', { ignored: 1 }, 'selfUpdate', {}],
  ];
  for (const [request, payload, method, args] of cases) {
    const h = host({ [method]: (a) => ({ echoed: a }) });
    const response = await h.request(request, payload);
    assert.deepEqual(plain(response.data), { echoed: args }, request);
  }
});

test('saveLibrary writes compact JSON to the shared library file', async () => {
  const h = host({ writeText: true, stat: { dir: false, size: 9, mtime: 1, mtimeMs: 1234.5 } });
  const library = { v: 1, tags: [{ id: 't1', name: '黑体' }], fonts: {} };
  assert.equal((await h.request('saveLibrary', library)).data, true);
  const write = h.calls.find((c) => c.m === 'writeText');
  assert.deepEqual(plain(write.a), { path: '/h/.local/share/Quillon/library.json', text: JSON.stringify(library) });
});

test('a log message from the bridge is printed for the page log', async () => {
  const h = host();
  h.context.NativeHost.postMessage({ kind: 'log', text: 'hello' });
  for (const ignored of [null, 'text', 5, { kind: 'other', id: 'x' }]) h.context.NativeHost.postMessage(ignored);
  await new Promise((resolve) => setTimeout(resolve, 10));
  assert.deepEqual(h.logs.map((l) => [l.kind, ...l.args]), [['log', '网页：hello']]);
  assert.equal(h.messages.length, 0);
});
