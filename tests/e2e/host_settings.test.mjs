// "client.json" at start-up: read through the real native methods, merged over the defaults,
// replayed to the native side, and written back whole.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import test from 'node:test';

import { startDriver } from '../support/driver.mjs';
import { loadHost } from '../support/host_vm.mjs';
import { openPage, roundTrip } from '../support/page.mjs';
import { makeSandbox } from '../support/sandbox.mjs';

const REPLAYED = new Set(['fontOn', 'onTop', 'dock', 'closeToBg', 'hotkey', 'theme']);
const DEFAULTS = { folders: [], active: [], onTop: false, theme: 'auto', dock: true, hotkey: '', closeToBg: true };

function sandboxWith(text) {
  const sandbox = makeSandbox();
  const file = path.join(sandbox.dataHome, 'Quillon', 'client.json');
  fs.mkdirSync(path.dirname(file), { recursive: true });
  if (text !== null) fs.writeFileSync(file, text);
  return { sandbox, file };
}

test('the page replays what "client.json" holds, with or without a byte-order mark, and survives a broken file', async () => {
  const cases = [
    ['{"theme":"dark","zz":1}', [{ m: 'theme', a: { mode: 'dark' } }]],
    ['\uFEFF{"theme":"light","closeToBg":false}', [{ m: 'closeToBg', a: { on: false } }, { m: 'theme', a: { mode: 'light' } }]],
    ['{"theme":', []],
    ['["theme","dark"]', []],
    ['7', []],
  ];
  for (const [text, expected] of cases) {
    const { sandbox } = sandboxWith(text);
    const session = await openPage({ env: sandbox.env });
    try {
      assert.equal(await session.page.evaluate(() => Host.call('uiResult')), true, text);
      // The replay goes out, unawaited, before any request is answered.
      await roundTrip(session.page);
      assert.deepEqual(session.calls.filter((c) => REPLAYED.has(c.m)), expected, text);
      assert.deepEqual(session.console.filter((line) => /pageerror|REJ|Uncaught/.test(line)), [], text);
    } finally {
      await session.close();
      sandbox.remove();
    }
  }
});

// The page has no request that saves the settings on its own, so the host layer runs in a vm
// context here, over the same native-driver the page uses.
test('the next save writes the whole settings file: the seven keys, the unknown ones, nothing of a broken file', async () => {
  const cases = [
    ['{"theme":"dark","zz":1}', { ...DEFAULTS, theme: 'dark', zz: 1 }],
    ['\uFEFF{"dock":false}', { ...DEFAULTS, dock: false }],
    ['not json', DEFAULTS],
    ['[1,2]', DEFAULTS],
    ['42', DEFAULTS],
    [null, DEFAULTS],
  ];
  for (const [text, expected] of cases) {
    const { sandbox, file } = sandboxWith(text);
    const driver = startDriver({ env: sandbox.env });
    try {
      const host = loadHost({ native: (m, a) => driver.call(m, a).catch((e) => { throw e.message; }), names: ['ready', 'saveSettings'] });
      await host.inner.ready;
      await host.inner.saveSettings();
      const written = fs.readFileSync(file, 'utf8');
      assert.equal(written, JSON.stringify(expected, null, 1), String(text));
      assert.deepEqual(fs.readdirSync(path.dirname(file)), ['client.json']);
    } finally {
      await driver.close();
      sandbox.remove();
    }
  }
});
