// The hotkey part of the sheet 快捷键与后台运行 in the real page: key presses recorded into shortcuts,
// handed to the real native method (native-driver's registry) and kept in "client.json".
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import test from 'node:test';
import { isDeepStrictEqual } from 'node:util';

import { openPage, roundTrip } from '../support/page.mjs';
import { makeSandbox } from '../support/sandbox.mjs';
import { WAIT_MS, until } from '../support/wait.mjs';

const HOW = '按住 Ctrl、Alt 或 Super 不放，再按一个字母或数字（例如 Ctrl+Alt+Z）';
const IDLE = '在任何软件里按下就叫出Glyphary，Glyphary在最前面时再按就藏起来。' + HOW + '，F1～F12 可以单独用。';
const RECORDING = '现在' + HOW + '，按 Esc 取消';
const LONE = '只按一个键不行：要先按住 Ctrl、Alt 或 Super 不放，再按一个字母或数字（F1～F12 可以单独用）';
const TAKEN = '这个快捷键已被别的软件或系统占用，换一个试试';

async function withSheet({ stored: start, intercept = {} }, body) {
  const sandbox = makeSandbox('hotkey-sheet-');
  const shared = path.join(sandbox.dataHome, 'Quillon');
  fs.mkdirSync(shared, { recursive: true });
  fs.writeFileSync(path.join(shared, 'library.json'), JSON.stringify({ first: { earlier: 1 } }));
  const settingsFile = path.join(shared, 'client.json');
  if (start) fs.writeFileSync(settingsFile, JSON.stringify(start));
  const session = await openPage({ env: sandbox.env, intercept });
  try {
    await session.page.setViewportSize({ width: 400, height: 700 });
    await session.page.waitForSelector('#cbar');
    await session.page.evaluate(() => Host.call('uiResult'));
    const stored = () => (fs.existsSync(settingsFile) ? JSON.parse(fs.readFileSync(settingsFile, 'utf8')) : {});
    await body({ ...session, stored });
    assert.deepEqual(session.console.filter((l) => /host\.js|pageerror/.test(l)), [], 'the host layer raised an error');
  } finally {
    await session.close();
    sandbox.remove();
  }
}

// What the sheet and the "⋯" item show.
const sheet = (page) =>
  page.evaluate(() => {
    const $ = (id) => document.getElementById(id);
    return {
      button: $('hkBtn').textContent,
      cls: $('hkBtn').className,
      clear: !$('hkClr').hidden,
      msg: $('hkMsg').textContent,
      err: $('hkMsg').classList.contains('err'),
      item: $('cWinMi').querySelector('.k').textContent,
      open: $('cWinSet').classList.contains('show'),
    };
  });

// A key as WebKitGTK sends it for Super: key "Super", code OSLeft, and never `metaKey`.
const superKey = (page, type) =>
  page.evaluate((type) => window.dispatchEvent(new KeyboardEvent(type, { key: 'Super', code: 'OSLeft', bubbles: true, cancelable: true })), type);

test('recording: a table of key presses, what is registered, shown and stored', async () => {
  const intercept = {
    hotkey: (a, forward) => {
      if (a.accel === 'Control+KeyR') throw TAKEN;
      if (a.accel === 'Control+KeyM') throw '<img src=x onerror="window.__pwned=1">';
      return forward();
    },
  };
  await withSheet({ intercept }, async ({ page, calls, stored }) => {
    const hotkeyCalls = () => calls.splice(0).filter((c) => c.m === 'hotkey').map((c) => c.a.accel);
    await page.evaluate(() => {
      window.panelKeys = [];
      document.addEventListener('keydown', (e) => window.panelKeys.push(e.key), true);
    });
    await page.evaluate(() => document.querySelector('[data-a="clientWin"]').click());
    assert.deepEqual(await sheet(page), { button: '点击录入', cls: 'btn hk none', clear: false, msg: IDLE, err: false, item: '', open: true });
    hotkeyCalls();

    const record = () => page.click('#hkBtn');
    const press = (key) => () => page.keyboard.press(key);
    const webkitSuper = (code) => async () => {
      await superKey(page, 'keydown');
      await page.keyboard.press(code);
    };
    const settled = { cls: 'btn hk', clear: true, err: false, open: true };
    const rows = [
      ['start recording', record, [''], { button: '请按组合键…', cls: 'btn hk rec', clear: false, msg: RECORDING, err: false, item: '', open: true }, ''],
      ['Z alone', press('KeyZ'), [], { button: '请按组合键…', cls: 'btn hk rec', clear: false, msg: LONE, err: true, item: '', open: true }, ''],
      ['Shift+Z', press('Shift+KeyZ'), [], { button: '请按组合键…', cls: 'btn hk rec', clear: false, msg: LONE, err: true, item: '', open: true }, ''],
      ['a lone modifier keeps waiting', press('Control'), [], { button: '请按组合键…', cls: 'btn hk rec', clear: false, msg: LONE, err: true, item: '', open: true }, ''],
      ['Alt+Super+Z', press('Alt+Meta+KeyZ'), ['Alt+Super+KeyZ'], { ...settled, button: 'Alt+Super+Z', msg: '已设置：Alt+Super+Z', item: 'Alt+Super+Z' }, 'Alt+Super+KeyZ'],
      ['again', record, [''], { button: '请按组合键…', cls: 'btn hk rec', clear: false, msg: RECORDING, err: false, item: 'Alt+Super+Z', open: true }, 'Alt+Super+KeyZ'],
      ['F5 alone', press('F5'), ['F5'], { ...settled, button: 'F5', msg: '已设置：F5', item: 'F5' }, 'F5'],
      ['again', record, [''], null, 'F5'],
      ['Ctrl+Space', press('Control+Space'), ['Control+Space'], { ...settled, button: 'Ctrl+空格', msg: '已设置：Ctrl+空格', item: 'Ctrl+空格' }, 'Control+Space'],
      ['again', record, [''], null, 'Control+Space'],
      ['Super held as WebKitGTK reports it, then Alt+1', webkitSuper('Alt+Digit1'), ['Alt+Super+Digit1'], { ...settled, button: 'Alt+Super+1', msg: '已设置：Alt+Super+1', item: 'Alt+Super+1' }, 'Alt+Super+Digit1'],
      ['again, after Super went up', async () => {
        await superKey(page, 'keyup');
        await record();
      }, [''], null, 'Alt+Super+Digit1'],
      ['Ctrl+Shift+9 without Super', press('Control+Shift+Digit9'), ['Control+Shift+Digit9'], { ...settled, button: 'Ctrl+Shift+9', msg: '已设置：Ctrl+Shift+9', item: 'Ctrl+Shift+9' }, 'Control+Shift+Digit9'],
      ['again, Super down and the window left', async () => {
        await superKey(page, 'keydown');
        await page.evaluate(() => window.dispatchEvent(new Event('blur')));
        await record();
      }, [''], null, 'Control+Shift+Digit9'],
      ['Alt+Q without Super', press('Alt+KeyQ'), ['Alt+KeyQ'], { ...settled, button: 'Alt+Q', msg: '已设置：Alt+Q', item: 'Alt+Q' }, 'Alt+KeyQ'],
      ['again', record, [''], null, 'Alt+KeyQ'],
      ['Escape cancels and brings the old one back; the sheet stays', press('Escape'), ['Alt+KeyQ'], { ...settled, button: 'Alt+Q', msg: IDLE, item: 'Alt+Q' }, 'Alt+KeyQ'],
      ['again', record, [''], null, 'Alt+KeyQ'],
      ['the button again cancels', record, ['Alt+KeyQ'], { ...settled, button: 'Alt+Q', msg: IDLE, item: 'Alt+Q' }, 'Alt+KeyQ'],
      ['again', record, [''], null, 'Alt+KeyQ'],
      ['a refused one: red, the old one applied again and kept', press('Control+KeyR'), ['Control+KeyR', 'Alt+KeyQ'], { ...settled, button: 'Alt+Q', msg: TAKEN, err: true, item: 'Alt+Q' }, 'Alt+KeyQ'],
      ['again', record, [''], null, 'Alt+KeyQ'],
      ['a refusal whose text looks like markup', press('Control+KeyM'), ['Control+KeyM', 'Alt+KeyQ'], { ...settled, button: 'Alt+Q', msg: '<img src=x onerror="window.__pwned=1">', err: true, item: 'Alt+Q' }, 'Alt+KeyQ'],
      ['清除', () => page.click('#hkClr'), [''], { button: '点击录入', cls: 'btn hk none', clear: false, msg: '已清除快捷键', err: false, item: '', open: true }, ''],
    ];
    for (const [what, act, registered, shown, kept] of rows) {
      await act();
      // Until the row's calls have come and the sheet and the file show its outcome; then a call
      // of the page's own brings any further call the press made.
      const seen = [];
      await until(async () => {
        seen.push(...hotkeyCalls());
        return seen.length >= registered.length && (!shown || isDeepStrictEqual(await sheet(page), shown)) &&
          (stored().hotkey || '') === kept;
      });
      await roundTrip(page);
      seen.push(...hotkeyCalls());
      assert.deepEqual(seen, registered, what);
      if (shown) assert.deepEqual(await sheet(page), shown, what);
      assert.equal(stored().hotkey || '', kept, what);
    }
    // While recording no key reached the panel; Escape when idle still does.
    assert.deepEqual(await page.evaluate(() => window.panelKeys), []);
    assert.deepEqual(await page.evaluate(() => [window.__pwned, document.querySelectorAll('#hkMsg *').length]), [undefined, 0]);
    await page.keyboard.press('Escape');
    assert.deepEqual(await page.evaluate(() => window.panelKeys), ['Escape']);
    assert.equal((await sheet(page)).open, false);
  });
});

test('closing the sheet while recording cancels the recording and brings the old shortcut back', async () => {
  await withSheet({ stored: { hotkey: 'Alt+Super+KeyZ' } }, async ({ page, calls, stored }) => {
    await page.evaluate(() => document.querySelector('[data-a="clientWin"]').click());
    await page.click('#hkBtn');
    await page.click('#cWDone');
    const hotkeyCalls = () => calls.filter((c) => c.m === 'hotkey');
    await until(() => hotkeyCalls().length >= 3);
    await roundTrip(page);
    const accels = hotkeyCalls().map((c) => c.a.accel);
    // Start-up's replay, the recording's clear, the cancel's re-apply.
    assert.deepEqual(accels, ['Alt+Super+KeyZ', '', 'Alt+Super+KeyZ']);
    await page.evaluate(() => document.querySelector('[data-a="clientWin"]').click());
    assert.deepEqual(await sheet(page), { button: 'Alt+Super+Z', cls: 'btn hk', clear: true, msg: IDLE, err: false, item: 'Alt+Super+Z', open: true });
    assert.equal(stored().hotkey, 'Alt+Super+KeyZ');
  });
});

test('a stored shortcut the native side cannot read is toasted 1500 ms after start, with its reason', async () => {
  let answered = 0;
  const intercept = {
    hotkey: async (a, forward) => {
      try {
        return await forward();
      } finally {
        answered = Date.now();
      }
    },
  };
  await withSheet({ stored: { hotkey: 'Control+Nope' }, intercept }, async ({ page }) => {
    let seen = 0;
    let text = '';
    await until(async () => {
      text = await page.evaluate(() => {
        const t = document.getElementById('cToast');
        return t.classList.contains('show') ? t.textContent : '';
      });
      if (text.startsWith('快捷键 ')) seen = Date.now();
      return seen;
    }, WAIT_MS, 25);
    assert.match(text, /^快捷键 Ctrl\+Nope 没注册上：快捷键写法不对：.+/);
    assert.ok(answered && seen - answered >= 1400, `toasted ${seen - answered} ms after the answer`);
  });
});
