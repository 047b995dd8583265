// The host layer's window chrome in the real page: title bar, window buttons, toast, the "⋯" items,
// the sheet 快捷键与后台运行 and the edge strip, against the real native methods (native-driver) with
// the shim recording the window operations.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import test from 'node:test';

import { openPage } from '../support/page.mjs';
import { makeSandbox } from '../support/sandbox.mjs';
import { WAIT_MS, until } from '../support/wait.mjs';

// `stored`: the content "client.json" starts with.
async function withChrome({ stored: start, ...options }, body) {
  const sandbox = makeSandbox();
  // A library from an earlier start: no first-run tour comes up over the page.
  const library = path.join(sandbox.dataHome, 'Quillon', 'library.json');
  fs.mkdirSync(path.dirname(library), { recursive: true });
  fs.writeFileSync(library, JSON.stringify({ first: { earlier: 1 } }));
  if (start) {
    const file = path.join(sandbox.dataHome, 'Quillon', 'client.json');
    fs.mkdirSync(path.dirname(file), { recursive: true });
    fs.writeFileSync(file, JSON.stringify(start));
  }
  const session = await openPage({ env: sandbox.env, ...options });
  try {
    await session.page.setViewportSize({ width: 400, height: 700 });
    await session.page.waitForSelector('#cbar');
    // Start-up has read "client.json" once a request is answered.
    await session.page.evaluate(() => Host.call('uiResult'));
    // Every change of the toast, [page time, text, shown], with the page's own clock: a toast
    // replaced by the next one at once, or gone before a loaded machine's next look, is still seen.
    await session.page.evaluate(() => {
      const t = document.getElementById('cToast');
      window.__toastLog = [];
      window.__toastLooked = 0;
      const note = () => window.__toastLog.push([performance.now(), t.textContent, t.classList.contains('show')]);
      new MutationObserver(note).observe(t, { attributes: true, childList: true, characterData: true, subtree: true });
      note();
    });
    const settingsFile = path.join(sandbox.dataHome, 'Quillon', 'client.json');
    const stored = () => (fs.existsSync(settingsFile) ? JSON.parse(fs.readFileSync(settingsFile, 'utf8')) : null);
    await body({ ...session, sandbox, stored });
    assert.deepEqual(session.console.filter((l) => /host\.js/.test(l)), [], 'the host layer raised an error');
  } finally {
    await session.close();
    sandbox.remove();
  }
}

// Waits until the toast has shown `text` since the last wait. Looked at on a timer rather than at
// animation frames, which a page may not get while hidden.
const toastIs = (page, text) =>
  page.waitForFunction((text) => {
    const log = window.__toastLog;
    for (let i = window.__toastLooked; i < log.length; i++) {
      if (log[i][2] && log[i][1] === text) {
        window.__toastLooked = i + 1;
        return true;
      }
    }
    return false;
  }, text, { timeout: WAIT_MS, polling: 100 });

// The window operations since the last look, without the maximise button's state queries.
const ops = (page) => page.evaluate(() => window.__windowOps.splice(0).filter((op) => op !== 'isMaximized'));
const nativeCalls = (calls, m) => calls.filter((c) => c.m === m).map((c) => c.a);

// The "⋯" menu as the panel shows it.
const showMore = (page) =>
  page.evaluate(() => {
    const more = document.getElementById('more');
    more.style.left = '190px';
    more.style.top = '40px';
    more.classList.add('show');
  });
const shown = (page, id) => page.evaluate((id) => document.getElementById(id).classList.contains('show'), id);
const waitFor = async (check, what) => assert.ok(await until(check), what);

test('the chrome is built into the page: bar, card, sheets, toast, strip, menu items, palettes and stacking', async () => {
  await withChrome({}, async ({ page }) => {
    const found = await page.evaluate(() => {
      const $ = (id) => document.getElementById(id);
      const kids = (el) => [...el.children].map((c) => (c.id ? '#' + c.id : c.tagName === 'HR' ? '|' : '.' + c.className));
      const more = [...$('more').children].slice(0, 5).map((el) => (el.tagName === 'HR' ? '|' : el.dataset.a + ' ' + el.textContent));
      const z = (el) => Number(getComputedStyle(el).zIndex);
      const colour = (t, name) => {
        document.documentElement.dataset.t = t;
        return getComputedStyle(document.documentElement).getPropertyValue(name).trim();
      };
      const scheme = { dark: [colour('2', '--bg'), colour('2', '--ac')], light: [colour('4', '--bg'), colour('4', '--danger')] };
      return {
        bodyFirst: document.body.firstElementChild.id,
        bodyLast: [...document.body.children].slice(-2).map((el) => el.id || '.' + el.className),
        bar: kids($('cbar')),
        barText: [$('cTarget').textContent, $('cPermBtn').hidden, $('cTheme').title, $('cPin').title, $('cPin').className],
        panelFirst: $('panel').firstElementChild.id,
        panelLast: [...$('panel').children].slice(-2).map((el) => el.id + ' ' + el.className),
        card: kids($('pcard')).concat(kids($('pcard').querySelector('.row'))),
        cardShown: getComputedStyle($('pcard')).display,
        more,
        dockTitle: $('cDockMi').title,
        folder: ['cFAdd', 'cClouds', 'cFlist', 'cFDone'].map((id) => Boolean($(id))),
        folderText: $('cSettings').querySelector('h3').textContent + ' ' + $('cFAdd').textContent,
        win: ['hkBtn', 'hkClr', 'hkMsg', 'bgChk', 'cQuit', 'cWDone'].map((id) => Boolean($(id))),
        winText: $('cWinSet').querySelector('label.toggle').textContent,
        scheme,
        paddingTop: getComputedStyle(document.body).paddingTop,
        barBox: (({ top, height, width }) => [top, height, width])($('cbar').getBoundingClientRect()),
        zBar: z($('cbar')),
        zAbove: ['loading', 'dialog', 'more', 'toast'].map((id) => z($(id))),
        styleLast: document.head.lastElementChild.id,
      };
    });
    assert.equal(found.bodyFirst, 'cbar');
    assert.deepEqual(found.bodyLast, ['cToast', '.cdock']);
    assert.deepEqual(found.bar, ['#cWinBtns', '#cDot', '#cTarget', '#cPermBtn', '#cTheme', '#cPin']);
    assert.deepEqual(found.barText, ['没有检测到 Photoshop、Illustrator、InDesign 或 CorelDRAW', true, '外观：跟随系统（点一下切换）', '窗口置顶', 'pin']);
    assert.equal(found.panelFirst, 'pcard');
    assert.deepEqual(found.panelLast, ['cSettings sheet center cset', 'cWinSet sheet center cwin']);
    assert.deepEqual(found.card, ['#pcardMsg', '.row', '#pcHint', '#pcAsk', '#pcSet', '#pcClose']);
    assert.equal(found.cardShown, 'none');
    assert.deepEqual(found.more, ['clientSettings 字体添加…', 'clientDock 贴边自动隐藏已开', 'clientWin 快捷键与后台运行…', '|', 'tags 管理标签…']);
    assert.match(found.dockTitle, /^窗口拖到屏幕左右边缘/);
    assert.deepEqual(found.folder, [true, true, true, true]);
    assert.equal(found.folderText, '字体添加 本地文件夹电脑、移动硬盘、NAS 里的字体');
    assert.deepEqual(found.win, [true, true, true, true, true, true]);
    assert.equal(found.winText, '在托盘里继续运行');
    assert.deepEqual(found.scheme, { dark: ['#0e0e0f', '#ee5a40'], light: ['#fff', '#c8361f'] });
    assert.equal(found.paddingTop, '30px');
    assert.deepEqual(found.barBox, [0, 30, 400]);
    assert.equal(found.styleLast, 'clientStyle');
    assert.equal(found.zBar, 60);
    assert.ok(found.zAbove.every((z) => z < found.zBar), `the bar lies under something: ${found.zAbove}`);
  });
});

test('the chrome shows what "client.json" holds once start-up has read it', async () => {
  await withChrome({ stored: { onTop: true, dock: false, theme: 'dark', closeToBg: false, hotkey: 'Alt+Super+KeyZ' } }, async ({ page, calls }) => {
    await page.waitForFunction(() => document.getElementById('cPin').classList.contains('on'));
    const drawn = await page.evaluate(() => {
      const $ = (id) => document.getElementById(id);
      return [$('cPin').title, $('cTheme').title, $('cDockMi').textContent, $('cWinMi').textContent, $('bgChk').checked, $('hkBtn').textContent];
    });
    assert.deepEqual(drawn, ['取消窗口置顶', '外观：夜间（点一下切换）', '贴边自动隐藏已关', '快捷键与后台运行…Alt+Super+Z', false, 'Alt+Super+Z']);
    assert.deepEqual(nativeCalls(calls, 'onTop'), [{ on: true }]);
  });
});

test('window buttons sit in the slot at the top left and act through the window operations, once per double click', async () => {
  await withChrome({}, async ({ page }) => {
    const boxes = await page.evaluate(() =>
      ['cWinClose', 'cWinMin', 'cWinMax'].map((id) => {
        const el = document.getElementById(id);
        const r = el.getBoundingClientRect();
        return { title: el.title, right: r.right, bottom: r.bottom, left: r.left, top: r.top };
      }));
    assert.deepEqual(boxes.map((b) => b.title), ['关闭', '最小化', '最大化']);
    for (const b of boxes) assert.ok(b.left >= 0 && b.right <= 88 && b.top >= 0 && b.bottom <= 30, JSON.stringify(b));
    assert.ok(boxes[0].right <= boxes[1].left && boxes[1].right <= boxes[2].left, 'close, minimise, maximise from the left');
    await ops(page);

    const cases = [
      ['click close', () => page.click('#cWinClose'), ['close']],
      ['click minimise', () => page.click('#cWinMin'), ['minimize']],
      ['click maximise', () => page.click('#cWinMax'), ['toggleMaximize']],
      ['double click maximise', () => page.dblclick('#cWinMax'), ['toggleMaximize']],
      ['double click close', () => page.dblclick('#cWinClose'), ['close']],
      ['press on the theme button', () => page.click('#cTheme'), []],
      ['press on the pin', () => page.click('#cPin'), []],
      ['drag from the target text', () => page.click('#cTarget'), ['startDragging']],
      ['double click the bar', () => page.dblclick('#cTarget'), ['startDragging', 'toggleMaximize']],
      ['right button on the bar', () => page.click('#cTarget', { button: 'right' }), []],
    ];
    for (const [what, act, expected] of cases) {
      await act();
      // The handlers record their operations a microtask after the press, so a look from a later
      // task has them all: the looks go on only until the expected number has come.
      const seen = [];
      await until(async () => seen.push(...(await ops(page))) >= expected.length);
      assert.deepEqual(seen, expected, what);
    }
    // Three toggles so far: the window is maximised, and the button says so.
    assert.equal(await page.getAttribute('#cWinMax', 'title'), '还原');
  });
});

test('the theme button cycles auto, light, dark, auto; the panel gets the colour number, also when the system scheme changes', async () => {
  await withChrome({}, async ({ page, calls, stored }) => {
    await page.emulateMedia({ colorScheme: 'light' });
    await page.evaluate(() => {
      window.themes = [];
      Host.on('theme', (n) => window.themes.push(n));
    });
    // Following the system, which turns dark.
    await page.emulateMedia({ colorScheme: 'dark' });
    await page.waitForFunction(() => window.themes.length === 1);
    assert.deepEqual(await page.evaluate(() => window.themes), [2]);
    const steps = [['日间', 'light', 4], ['夜间', 'dark', 2], ['跟随系统', 'auto', 2]];
    for (const [label, mode, number] of steps) {
      await page.evaluate(() => (window.themes.length = 0));
      await page.click('#cTheme');
      await toastIs(page, '外观：' + label);
      // Once at once, once more when the native call has settled, which ends what the click set off.
      await page.waitForFunction(() => window.themes.length >= 2, null, { timeout: WAIT_MS });
      assert.deepEqual(await page.evaluate(() => window.themes), [number, number], mode);
      assert.equal(await page.getAttribute('#cTheme', 'title'), '外观：' + label + '（点一下切换）');
    }
    assert.deepEqual(nativeCalls(calls, 'theme'), [{ mode: 'light' }, { mode: 'dark' }, { mode: 'auto' }]);
    await waitFor(() => stored()?.theme === 'auto', 'client.json does not end with theme auto');

    // Following the system: a change of its scheme changes the number.
    await page.evaluate(() => (window.themes.length = 0));
    await page.emulateMedia({ colorScheme: 'light' });
    await page.waitForFunction(() => window.themes.length === 1);
    // Light chosen: the system going dark still sends an event, carrying 4.
    await page.click('#cTheme');
    await page.waitForFunction(() => window.themes.length === 3);
    await page.emulateMedia({ colorScheme: 'dark' });
    await page.waitForFunction(() => window.themes.length === 4);
    assert.deepEqual(await page.evaluate(() => window.themes), [4, 4, 4, 4]);
  });
});

test('pin, docking and close-to-background show success only once the native side has taken them', async () => {
  let answer = null;
  const intercept = {
    // Held until the test lets it through, so the page's state in between can be seen.
    onTop: () => new Promise((resolve) => (answer = resolve)),
  };
  await withChrome({ intercept }, async ({ page, calls, stored }) => {
    await page.click('#cPin');
    // The click's handler has asked for onTop by now: what it drew before the answer is on the page.
    await waitFor(() => answer, 'onTop was not called');
    assert.equal(await page.getAttribute('#cPin', 'class'), 'pin', 'the pin shows on before the native answer');
    answer(true);
    await toastIs(page, '窗口已置顶');
    assert.deepEqual(await page.evaluate(() => [document.getElementById('cPin').className, document.getElementById('cPin').title]), ['pin on', '取消窗口置顶']);
    assert.deepEqual(nativeCalls(calls, 'onTop'), [{ on: true }]);
    await waitFor(() => stored()?.onTop === true, 'onTop was not saved');

    await showMore(page);
    await page.click('#cDockMi');
    await toastIs(page, '已关闭贴边隐藏');
    assert.equal(await page.textContent('#cDockMi'), '贴边自动隐藏已关');
    assert.equal(await shown(page, 'more'), false);
    assert.deepEqual(nativeCalls(calls, 'dock'), [{ on: false }]);
    await waitFor(() => stored()?.dock === false, 'dock was not saved');

    await showMore(page);
    await page.click('[data-a="clientWin"]');
    assert.equal(await shown(page, 'cWinSet'), true);
    assert.equal(await page.isChecked('#bgChk'), true);
    await page.click('#bgChk');
    await toastIs(page, '关闭窗口就直接退出');
    assert.deepEqual(nativeCalls(calls, 'closeToBg'), [{ on: false }]);
    await waitFor(() => stored()?.closeToBg === false, 'closeToBg was not saved');
    await page.click('#bgChk');
    await toastIs(page, '关闭窗口后会在托盘里继续运行');
    await waitFor(() => stored()?.closeToBg === true, 'closeToBg was not saved again');
  });
});

test('a refused switch shows the reason and puts back the state the window has', async () => {
  const refuse = (m) => (a) => {
    throw `${m} ${a.on} refused`;
  };
  // "client.json" as each write of it lands.
  const saves = [];
  const writeText = async (a, forward) => {
    const value = await forward();
    if (a.path.endsWith('/client.json')) saves.push(JSON.parse(a.text));
    return value;
  };
  const intercept = { onTop: refuse('onTop'), dock: refuse('dock'), closeToBg: refuse('closeToBg'), writeText };
  await withChrome({ intercept }, async ({ page, stored }) => {
    await page.click('#cPin');
    await toastIs(page, 'onTop true refused');
    assert.equal(await page.getAttribute('#cPin', 'class'), 'pin');
    await showMore(page);
    await page.click('#cDockMi');
    await toastIs(page, 'dock false refused');
    assert.equal(await page.textContent('#cDockMi'), '贴边自动隐藏已开');
    await showMore(page);
    await page.click('[data-a="clientWin"]');
    await page.click('#bgChk');
    await toastIs(page, 'closeToBg false refused');
    assert.equal(await page.isChecked('#bgChk'), true);
    // The last write wins, and it holds what the window has: it is the one after the refused switch's.
    await waitFor(() => {
      const refused = saves.findIndex((saved) => saved.closeToBg === false);
      return refused >= 0 && saves.length > refused + 1;
    }, 'nothing was written after the refused switch');
    const last = stored();
    assert.deepEqual([last.onTop, last.dock, last.closeToBg], [false, true, true]);
  });
});

test('the sheets and the card close by Escape, backdrop and their buttons, and Escape still reaches the panel', async () => {
  await withChrome({ intercept: { quit: () => true } }, async ({ page, calls }) => {
    await page.evaluate(() => ['pcard', 'cSettings'].forEach((id) => document.getElementById(id).classList.add('show')));
    await page.click('#cFDone');
    await page.click('#pcClose');
    assert.deepEqual([await shown(page, 'pcard'), await shown(page, 'cSettings')], [false, false]);

    const sheetShown = () => shown(page, 'cWinSet');
    await page.evaluate(() => {
      window.keys = [];
      // Behind the host layer's own listener on the window, so a key it stopped would not arrive.
      document.addEventListener('keydown', (e) => window.keys.push(e.key), true);
    });
    await page.evaluate(() => document.getElementById('cWinSet').classList.add('show'));
    await page.keyboard.press('Escape');
    assert.equal(await sheetShown(), false, 'Escape');
    assert.deepEqual(await page.evaluate(() => window.keys), ['Escape']);
    const reopen = () => page.evaluate(() => document.getElementById('cWinSet').classList.add('show'));
    await reopen();
    await page.click('#cWinSet h4');
    assert.equal(await sheetShown(), true, 'a press inside the box keeps the sheet');
    await page.mouse.click(200, 680);
    assert.equal(await sheetShown(), false, 'a press on the backdrop');
    await reopen();
    await page.click('#cWDone');
    assert.equal(await sheetShown(), false, '完成');
    await reopen();
    await page.click('#cQuit');
    await waitFor(() => nativeCalls(calls, 'quit').length === 1, 'quit was not called');
  });
});

test('a newer toast replaces the shown one at once and keeps its full time; the toast sits under the bar', async () => {
  let refusals = 0;
  const intercept = { onTop: () => { throw ['第一条', '第二条'][refusals++]; } };
  // The page's clock is the test's: once stopped, time stands still between the steps, so the
  // first toast is surely still up when the second comes, and each toast's time is counted exactly.
  await withChrome({ intercept, beforeLoad: (context) => context.clock.install() }, async ({ page }) => {
    // Stopping it jumps ahead, past however long the way there takes.
    await page.clock.pauseAt(await page.evaluate(() => Date.now()) + WAIT_MS);
    // Clicked in the page: a click from outside waits for animation frames, which stand still too.
    const pin = () => page.evaluate(() => document.getElementById('cPin').click());
    const showing = () => page.evaluate(() => {
      const t = document.getElementById('cToast');
      return t.classList.contains('show') ? t.textContent : null;
    });
    await pin();
    await toastIs(page, '第一条');
    await page.clock.runFor(1000);
    assert.equal(await showing(), '第一条');
    await pin();
    await toastIs(page, '第二条');
    const box = await page.evaluate(() => {
      const t = document.getElementById('cToast');
      return { shown: t.classList.contains('show'), top: t.getBoundingClientRect().top, events: getComputedStyle(t).pointerEvents };
    });
    assert.deepEqual(box, { shown: true, top: 36, events: 'none' });
    // Replaced at once: from the first toast to the second the toast was never down.
    const log = await page.evaluate(() => window.__toastLog);
    const first = log.findIndex(([, text, shown]) => text === '第一条' && shown);
    const second = log.findIndex(([, text, shown]) => text === '第二条' && shown);
    assert.ok(first >= 0 && second > first);
    assert.deepEqual(log.slice(first, second + 1).filter(([, , shown]) => !shown), [], 'the toast went down between the two');
    // The second keeps its own 2500 ms, the first's end notwithstanding (1500 ms from the second).
    await page.clock.runFor(2499);
    assert.equal(await showing(), '第二条');
    await page.clock.runFor(1);
    assert.equal(await showing(), null);
  });
});

test('the edge strip shows while the window is slid in, without taking the mouse', async () => {
  await withChrome({}, async ({ page }) => {
    const strip = (data) =>
      page.evaluate((data) => {
        window.__SHELL__.__deliver('quillon-native', { event: 'dock', data });
        const el = document.querySelector('.cdock');
        const r = el.getBoundingClientRect();
        const after = getComputedStyle(el, '::after');
        const hit = r.width ? document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2) : null;
        return {
          shown: getComputedStyle(el).display !== 'none',
          box: [r.left, r.top, r.width, r.height],
          handle: [after.width, after.height],
          hit: hit === el,
        };
      }, data);
    assert.deepEqual(await strip({ side: 'l', hidden: true }), { shown: true, box: [394, 0, 6, 700], handle: ['3px', '64px'], hit: false });
    assert.deepEqual((await strip({ side: 'r', hidden: true })).box, [0, 0, 6, 700]);
    assert.deepEqual(await strip({ side: 't', hidden: true }), { shown: true, box: [0, 694, 400, 6], handle: ['64px', '3px'], hit: false });
    assert.equal((await strip({ side: 'l', hidden: false })).shown, false);
    assert.equal((await strip({ side: null, hidden: false })).shown, false);
  });
});
