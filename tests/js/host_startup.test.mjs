// Start-up of the host layer: "client.json" read, merged over the defaults, replayed to the native
// side in its order, and written whole by the next save.
import assert from 'node:assert/strict';
import test from 'node:test';

import { loadHost } from '../support/host_vm.mjs';

const plain = (value) => JSON.parse(JSON.stringify(value));
const INFO = { home: '/h', support: '/h/.local/share', tmp: '/t/', version: '0.1.5', platform: 'linux' };
const SET_FILE = '/h/.local/share/Quillon/client.json';
const DEFAULTS = { folders: [], active: [], onTop: false, theme: 'auto', dock: true, hotkey: '', closeToBg: true };
const REPLAYED = new Set(['fontOn', 'onTop', 'dock', 'closeToBg', 'hotkey', 'theme']);

// Starts the host layer over a "client.json" holding `text` (null: no file).
async function start(text, { fail = [] } = {}) {
  const host = loadHost({
    native: (m, a) => {
      if (m === 'info') return INFO;
      if (m === 'readText' && a.path === SET_FILE && text instanceof Error) throw text.message;
      if (m === 'readText') return a.path === SET_FILE ? text : null;
      if (fail.includes(m)) throw `${m} failed`;
      return true;
    },
    names: ['ready', 'settings', 'saveSettings'],
  });
  await host.inner.ready;
  await new Promise((resolve) => setTimeout(resolve, 5));
  return { ...host, replayed: host.calls.filter((c) => REPLAYED.has(c.m)).map(plain) };
}

test('the stored settings are replayed in their order, only where they differ from what the native side starts with', async () => {
  const cases = [
    ['{"theme":"dark","zz":1}', [{ m: 'theme', a: { mode: 'dark' } }]],
    ['\uFEFF{"theme":"light"}', [{ m: 'theme', a: { mode: 'light' } }]],
    ['{"closeToBg":null}', []],
    ['{"closeToBg":"no"}', []],
    ['{"closeToBg":false}', [{ m: 'closeToBg', a: { on: false } }]],
    ['{"dock":0}', [{ m: 'dock', a: { on: false } }]],
    ['{"dock":null}', [{ m: 'dock', a: { on: false } }]],
    ['{"onTop":1}', [{ m: 'onTop', a: { on: true } }]],
    ['{"active":[]}', []],
    [
      '{"theme":"light","closeToBg":false,"dock":false,"onTop":true,"active":["/f/a.ttf","/f/b.otf"]}',
      [
        { m: 'fontOn', a: { paths: ['/f/a.ttf', '/f/b.otf'] } },
        { m: 'onTop', a: { on: true } },
        { m: 'dock', a: { on: false } },
        { m: 'closeToBg', a: { on: false } },
        { m: 'theme', a: { mode: 'light' } },
      ],
    ],
  ];
  for (const [text, expected] of cases) {
    const { replayed } = await start(text);
    assert.deepEqual(replayed, expected, text);
  }
});

test('a failing replay call changes nothing else', async () => {
  const { replayed, inner } = await start('{"active":["/f/a.ttf"],"onTop":true,"theme":"dark"}', { fail: ['fontOn', 'onTop'] });
  assert.deepEqual(replayed.map((c) => c.m), ['fontOn', 'onTop', 'theme']);
  assert.equal(inner.settings.theme, 'dark');
});

test('a hotkey that does not register is reported 1500 ms later, by its text and the reason', async () => {
  const { logs } = await start('{"hotkey":"Alt+KeyZ"}', { fail: ['hotkey'] });
  await new Promise((resolve) => setTimeout(resolve, 1700));
  const shown = logs.find((l) => /^快捷键 .*Z.* 没注册上：.+/.test(String(l.args[0])));
  assert.ok(shown, JSON.stringify(logs));
});

test('unknown members are kept and the next save writes the whole settings object', async () => {
  const { inner, calls } = await start('{"theme":"dark","zz":1}');
  assert.deepEqual(plain(inner.settings), { ...DEFAULTS, theme: 'dark', zz: 1 });
  await inner.saveSettings();
  const write = calls.find((c) => c.m === 'writeText');
  assert.equal(write.a.path, SET_FILE);
  assert.equal(write.a.text, JSON.stringify({ ...DEFAULTS, theme: 'dark', zz: 1 }, null, 1));
});

test('a missing or broken "client.json" starts with the defaults and is rewritten whole', async () => {
  // The last: one the native side refuses to read for its size.
  const tooLarge = new Error('文件太大（超过 64 MB），不能读取。');
  for (const text of [null, '', 'not json', '[1,2]', '["theme"]', '5', '"dark"', 'null', 'true', tooLarge]) {
    const { inner, calls, replayed } = await start(text);
    assert.deepEqual(plain(inner.settings), DEFAULTS, JSON.stringify(text));
    assert.deepEqual(replayed, [], JSON.stringify(text));
    await inner.saveSettings();
    assert.equal(calls.find((c) => c.m === 'writeText').a.text, JSON.stringify(DEFAULTS, null, 1));
  }
});
