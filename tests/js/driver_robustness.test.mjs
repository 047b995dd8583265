// native-driver survives whatever arrives on a line and answers every call exactly once.
import assert from 'node:assert/strict';
import test from 'node:test';

import { startDriver } from '../support/driver.mjs';
import { makeSandbox } from '../support/sandbox.mjs';

// A small deterministic generator, so a failure can be replayed.
function generator(seed) {
  let state = seed >>> 0;
  const next = () => ((state = (state * 1664525 + 1013904223) >>> 0) / 2 ** 32);
  const pick = (list) => list[Math.floor(next() * list.length)];
  const NAMES = ['info', 'Info', '', 'list', 'stat', 'read', 'readText', 'writeText', 'remove', 'target', 'jsx',
    'perm', 'cdr', 'fontOn', 'fontOff', 'remote', 'service', 'cloudDirs', 'dock', 'onTop', 'closeToBg', 'theme',
    'allowDir', 'hotkey', 'pickFolders', 'openDialog', 'saveDialog', 'nonsense', 'ä', '\u0000'];
  const KEYS = ['path', 'dir', 'paths', 'on', 'mode', 'accel', 'text', 'offset', 'length', 'scope', 'action', 'kind', 'types', 'codes'];
  const value = (depth) => {
    const kind = Math.floor(next() * (depth > 2 ? 6 : 8));
    switch (kind) {
      case 0: return null;
      case 1: return next() < 0.5;
      case 2: return pick([0, -1, 1.5, 1e308, -1e308, 2 ** 53, 10, 4096]);
      case 3: return pick(['', '/', '..', '/nonexistent/x', 'a\u0000b', '\ud83d\ude00', 'x'.repeat(300), 'Ctrl+Shift+F']);
      case 4: return pick([[], {}]);
      case 5: return pick(['/tmp', '/proc/self/status', '/dev/null']);
      case 6: return Array.from({ length: Math.floor(next() * 4) }, () => value(depth + 1));
      default: {
        const o = {};
        for (let i = Math.floor(next() * 4); i > 0; i--) o[pick(KEYS)] = value(depth + 1);
        return o;
      }
    }
  };
  return { next, pick, value, NAMES };
}

test('random calls are each answered once and the driver lives on', async () => {
  const sandbox = makeSandbox();
  // Commands with side effects outside the sandbox answer at once without doing anything.
  for (const name of ['xdg-open', 'xclip', 'gtk-launch', 'osascript', 'tccutil', 'curl'])
    sandbox.fakeCommand(name, '#!/bin/sh\ncat >/dev/null 2>&1\nexit 0\n');
  const driver = startDriver({ env: sandbox.env });
  try {
    const gen = generator(20261217);
    const answers = [];
    for (let i = 0; i < 400; i++) {
      const m = gen.next() < 0.9 ? gen.pick(gen.NAMES) : gen.value(0);
      // Never let a random call remove or write anything outside the sandbox.
      let a = gen.next() < 0.85 ? gen.value(0) : undefined;
      if (['writeText', 'remove', 'quit', 'selfUpdate'].includes(m)) a = { path: `${sandbox.tmp}/f${i}`, text: 'x' };
      const line = a === undefined ? { id: i, m } : { id: i, m, a };
      answers.push(driver.sendRaw(JSON.stringify(line), i));
    }
    const replies = await Promise.all(answers);
    for (const reply of replies) {
      assert.equal(typeof reply.ok, 'boolean');
      if (!reply.ok) assert.equal(typeof reply.error, 'string');
    }
    assert.equal(new Set(driver.order).size, driver.order.length, 'an id was answered twice');
    const info = await driver.request('Info', {});
    assert.equal(info.ok, false);
  } finally {
    const { code, signal } = await driver.close();
    sandbox.remove();
    assert.equal(signal, null);
    assert.equal(code, 0);
  }
});

test('unknown names and broken envelopes get the refusal texts', async () => {
  const driver = startDriver();
  try {
    const cases = [
      [{ id: 1, m: 'Info', a: {} }, '不支持的操作：Info'],
      [{ id: 2, m: '', a: {} }, '不支持的操作：'],
      [{ id: 3, m: 'x' }, '`a`'],
      [{ id: 4, a: {} }, '`m`'],
      [{ id: 5, m: 7, a: {} }, '`m`'],
    ];
    for (const [line, expected] of cases) {
      const reply = await driver.sendRaw(JSON.stringify(line), line.id);
      assert.equal(reply.ok, false);
      if (expected.startsWith('不支持')) assert.equal(reply.error, expected);
      else assert.ok(reply.error.includes(expected), reply.error);
    }
  } finally {
    await driver.close();
  }
});

test('a call nested past the bound is refused as not JSON, and the driver answers the next call', async () => {
  const driver = startDriver();
  try {
    // {"id": "deep", "m": "info", "a": [[...]]}: the envelope is one of the 64 levels a line may nest.
    const nested = (depth) => `{"id":"deep","m":"info","a":${'['.repeat(depth)}${']'.repeat(depth)}}`;
    const cases = [[62, true], [63, true], [64, false], [5000, false], [100000, false]];
    for (const [depth, taken] of cases) {
      const reply = await driver.sendRaw(nested(depth), taken ? 'deep' : null);
      if (taken) assert.equal(typeof reply.value.home, 'string', `depth ${depth}`);
      else assert.deepEqual(reply, { id: null, ok: false, error: 'not a JSON line' }, `depth ${depth}`);
      assert.equal(typeof (await driver.call('info')).home, 'string', `after depth ${depth}`);
    }
  } finally {
    const { code, signal } = await driver.close();
    assert.equal(signal, null);
    assert.equal(code, 0);
  }
});
