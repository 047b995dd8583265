// The page-free part of the host layer's window chrome: the order of settings writes and the theme
// setting with the colour number it gives the panel.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import test from 'node:test';

import { loadHost } from '../support/host_vm.mjs';
import { repoDir } from '../support/paths.mjs';

const INFO = { home: '/h', support: '/h/.local/share', tmp: '/t/', version: '0.1.5', platform: 'linux' };
const tick = () => new Promise((resolve) => setTimeout(resolve, 5));

function start({ native = () => true, dark = false, stored = null } = {}) {
  const media = { matches: dark, listeners: [] };
  const host = loadHost({
    native: (m, a) => {
      if (m === 'info') return INFO;
      if (m === 'readText') return stored;
      return native(m, a);
    },
    names: ['ready', 'settings', 'saveSettings', 'themeNo', 'cycleTheme'],
    globals: {
      matchMedia: () => ({
        get matches() {
          return media.matches;
        },
        addEventListener: (name, fn) => media.listeners.push(fn),
      }),
    },
  });
  return { ...host, media };
}

test('settings writes land in the order issued; each promise settles with its own write', async () => {
  const writes = [];
  const host = start({
    native: (m, a) => (m === 'writeText' ? new Promise((resolve, reject) => writes.push({ text: a.text, resolve, reject })) : true),
  });
  await host.inner.ready;
  const { settings, saveSettings } = host.inner;
  settings.theme = 'dark';
  const first = saveSettings();
  settings.theme = 'light';
  const second = saveSettings();
  settings.theme = 'auto';
  const third = saveSettings();
  await tick();
  assert.equal(writes.length, 1, 'a later write started before the earlier one finished');

  writes[0].reject('磁盘已满');
  await assert.rejects(first, (error) => error === '磁盘已满');
  await tick();
  assert.equal(writes.length, 2, 'a failed write held up the next one');
  writes[1].resolve(true);
  assert.equal(await second, true);
  await tick();
  writes[2].resolve('third');
  assert.equal(await third, 'third');
  assert.deepEqual(writes.map((w) => JSON.parse(w.text).theme), ['dark', 'light', 'auto']);
});

test('the colour number follows the setting, and the system only under "auto"', async () => {
  const cases = [
    ['dark', false, 2],
    ['light', true, 4],
    ['auto', true, 2],
    ['auto', false, 4],
    ['blue', true, 2],
  ];
  for (const [theme, dark, number] of cases) {
    const host = start({ dark, stored: JSON.stringify({ theme }) });
    await host.inner.ready;
    assert.equal(host.inner.themeNo(), number, `${theme}, system dark ${dark}`);
  }
});

test('the theme button goes to the next theme, any other value to "auto", and sends the number twice even when the native call fails', async () => {
  const cases = [
    ['auto', 'light', '日间', [4, 4]],
    ['light', 'dark', '夜间', [2, 2]],
    ['dark', 'auto', '跟随系统', [2, 2]],
    ['blue', 'auto', '跟随系统', [2, 2]],
  ];
  for (const [from, to, label, numbers] of cases) {
    for (const fails of [false, true]) {
      const host = start({
        dark: true,
        stored: JSON.stringify({ theme: from }),
        native: (m) => {
          if (m === 'theme' && fails) throw 'no window';
          return true;
        },
      });
      await host.inner.ready;
      host.calls.length = 0;
      host.inner.cycleTheme();
      // The second number follows the native answer, a few timer turns later on a busy machine.
      for (let waited = 0; host.events('theme').length < numbers.length && waited < 2000; waited += 5) await tick();
      const what = `${from} (native ${fails ? 'fails' : 'works'})`;
      assert.equal(host.inner.settings.theme, to, what);
      assert.deepEqual(host.calls.filter((c) => c.m === 'theme').map((c) => c.a), [{ mode: to }], what);
      assert.equal(JSON.parse(host.calls.find((c) => c.m === 'writeText').a.text).theme, to, what);
      assert.deepEqual(host.events('theme').map((e) => e.data), numbers, what);
      assert.ok(host.logs.some((l) => l.args[0] === '外观：' + label), what);
    }
  }
});

test('a change of the system scheme sends the number, whatever the setting', async () => {
  for (const [theme, number] of [['auto', 2], ['light', 4]]) {
    const host = start({ stored: JSON.stringify({ theme }) });
    await host.inner.ready;
    host.media.matches = true;
    for (const fn of host.media.listeners) fn();
    await tick();
    assert.deepEqual(host.events('theme').map((e) => e.data), [number], theme);
  }
});

test('keys and places read as on Linux: modifier words joined by "+", no macOS key or place in any page text', async () => {
  const host = loadHost({ native: (m) => (m === 'info' ? INFO : null), names: ['hotkeyText'] });
  const cases = [
    ['Control+Alt+KeyG', 'Ctrl+Alt+G'],
    ['Alt+Super+KeyZ', 'Alt+Super+Z'],
    ['Shift+Control+Digit1', 'Ctrl+Shift+1'],
    ['Alt+Space', 'Alt+空格'],
    ['Hyper+Alt+KeyQ', 'Alt+Q'],
    ['F5', 'F5'],
    ['', '未设置'],
  ];
  for (const [stored, shown] of cases) assert.equal(host.inner.hotkeyText(stored), shown, stored);

  // The texts of the panel, the host layer and the page markup (the ExtendScript sources run in
  // the design applications and are not shown).
  const dirs = [['web/app', '.js'], ['client', '.js'], ['web', '.html']];
  const macWords = /[⌘⌥⌃⇧]|访达|程序坞|菜单栏|Finder/;
  for (const [dir, ext] of dirs) {
    for (const name of fs.readdirSync(path.join(repoDir, dir)).filter((n) => n.endsWith(ext))) {
      const text = fs.readFileSync(path.join(repoDir, dir, name), 'utf8');
      assert.doesNotMatch(text, macWords, `${dir}/${name}`);
    }
  }
});
