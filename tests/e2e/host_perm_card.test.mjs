// The permission card in the real page: the Accessibility form with its watch, the Automation form
// with 重新请求授权 and its outcomes, against native-driver with a scripted workspace.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import test from 'node:test';

import { openPage } from '../support/page.mjs';
import { makeSandbox } from '../support/sandbox.mjs';
import { designApp, liveProcess } from '../support/automation_fakes.mjs';
import { WAIT_MS, until } from '../support/wait.mjs';

const NAME = '<b>"&';

// A page whose workspace lists one design application of `kind`, named NAME, on a live process.
async function withCard({ kind, axTrusted, intercept }, body) {
  const sandbox = makeSandbox();
  const library = path.join(sandbox.dataHome, 'Quillon', 'library.json');
  fs.mkdirSync(path.dirname(library), { recursive: true });
  fs.writeFileSync(library, JSON.stringify({ first: { earlier: 1 } }));
  const app = liveProcess();
  const workspaceFile = path.join(sandbox.root, 'workspace.json');
  const setWorkspace = (extra) => {
    fs.writeFileSync(workspaceFile + '.new', JSON.stringify({ frontmost: 0, apps: [designApp(kind, app.pid, { name: NAME })], ...extra }));
    fs.renameSync(workspaceFile + '.new', workspaceFile);
  };
  setWorkspace({ axTrusted });
  const session = await openPage({
    env: { ...sandbox.env, GLYPHARY_TEST_WORKSPACE: workspaceFile },
    intercept,
    // Every interval the page starts that asks for the permission state, with its period, and
    // those of them it stops.
    beforeLoad: (context) =>
      context.addInitScript(() => {
        window.__intervals = [];
        window.__stopped = 0;
        const watches = new Set();
        const start = window.setInterval.bind(window);
        const stop = window.clearInterval.bind(window);
        window.setInterval = (fn, ms, ...rest) => {
          const id = start(fn, ms, ...rest);
          if (String(fn).includes("'perm'")) {
            window.__intervals.push(ms);
            watches.add(id);
          }
          return id;
        };
        window.clearInterval = (id) => {
          if (watches.delete(id)) window.__stopped++;
          return stop(id);
        };
      }),
  });
  try {
    await session.page.setViewportSize({ width: 400, height: 700 });
    await session.page.waitForSelector('#cbar');
    await session.page.evaluate(() => Host.call('uiResult'));
    await session.page.waitForFunction((name) => document.getElementById('cTarget').textContent.includes(name), NAME);
    await body({ ...session, setWorkspace });
    assert.deepEqual(session.console.filter((l) => /host\.js/.test(l)), [], 'the host layer raised an error');
  } finally {
    await session.close();
    sandbox.remove();
    await app.end();
  }
}

const toastIs = (page, text) =>
  page.waitForFunction((text) => {
    const t = document.getElementById('cToast');
    return t.classList.contains('show') && t.textContent === text;
  }, text, { timeout: WAIT_MS });

const card = (page) =>
  page.evaluate(() => {
    const $ = (id) => document.getElementById(id);
    return {
      shown: $('pcard').classList.contains('show'),
      text: $('pcardMsg').textContent,
      bold: $('pcardMsg').querySelectorAll('b').length,
      ask: $('pcAsk').hidden,
      hint: $('pcHint').hidden,
      button: [$('pcAsk').textContent, $('pcAsk').disabled],
      permButton: $('cPermBtn').hidden,
    };
  });

test('AXPERM opens the Accessibility form and one watch, which ends when the permission comes', async () => {
  // When each permission check came.
  const checks = [];
  const intercept = {
    perm: (a, forward) => {
      if (a.action === 'check') checks.push(Date.now());
      return forward();
    },
  };
  await withCard({ kind: 'cdr', axTrusted: false, intercept }, async ({ page, setWorkspace }) => {
    const refused = () => page.evaluate(() => Host.call('trial', { on: true }).then(() => 'ok', (e) => String(e.message || e)));
    assert.equal(await refused(), `Glyphary还没有「辅助功能」权限，没法操作「${NAME}」，按窗口上方的提示打开。`);
    let shown = await card(page);
    assert.equal(shown.shown, true);
    assert.ok(shown.text.startsWith(`Glyphary需要「辅助功能」权限才能操作「${NAME}」。Mac 版 CorelDRAW 不支持外部脚本`), shown.text);
    assert.equal(shown.bold, 1, 'the name stays text');
    assert.deepEqual([shown.ask, shown.hint, shown.permButton], [true, true, false]);
    // A second card while the watch runs starts no second one.
    assert.match(await refused(), /^Glyphary还没有「辅助功能」权限/);
    assert.deepEqual(await page.evaluate(() => window.__intervals), [2000]);
    // One check every two seconds: three in a row span two periods, less what the first came late.
    const before = checks.length;
    assert.ok(await until(() => checks.length >= before + 3), 'the watch does not check');
    const [first, , third] = checks.slice(before);
    assert.ok(third - first >= 3000, `three checks in ${third - first} ms`);

    setWorkspace({ axTrusted: true });
    await toastIs(page, '已获得辅助功能权限，可以换字体了');
    shown = await card(page);
    assert.deepEqual([shown.shown, shown.permButton], [false, true]);
    assert.deepEqual(await page.evaluate(() => [window.__intervals.length, window.__stopped]), [1, 1], 'the watch stopped');
  });
});

test('重新请求授权 in the Automation form: its four outcomes, a failure, and the other controls', async () => {
  const plan = [];
  const intercept = {
    perm: (a, forward) => {
      if (a.action === 'check') return { state: 'denied', apps: [] };
      if (a.action !== 'reset') return forward();
      const next = plan.shift();
      if (next instanceof Error) throw next;
      return next;
    },
  };
  await withCard({ kind: 'ps', intercept }, async ({ page, calls }) => {
    await page.waitForFunction(() => !document.getElementById('cPermBtn').hidden);
    await page.click('#cPermBtn');
    let shown = await card(page);
    assert.equal(shown.shown, true);
    assert.equal(shown.text, `Glyphary还不能控制「${NAME}」。第一次用时 macOS 会问「是否允许Glyphary控制 ${NAME}」，如果当时点了「不允许」，Glyphary就没法帮你换字体。`);
    assert.equal(shown.bold, 1, 'the name stays text');
    assert.deepEqual([shown.ask, shown.hint], [false, false]);
    assert.deepEqual(await page.evaluate(() => window.__intervals), [], 'no watch for Automation');

    const outcomes = [
      [{ state: 'norun', apps: [] }, '先打开 Photoshop、Illustrator 或 InDesign，再请求授权', true],
      [{ state: 'denied', apps: [] }, '还是没有授权，可以点「打开系统设置」手动打开', true],
      [new Error('tccutil 出错了'), 'tccutil 出错了', true],
      [{ state: 'ok', apps: [] }, '已获得授权，可以换字体了', false],
    ];
    for (const [reply, toast, cardStays] of outcomes) {
      plan.push(reply);
      await page.evaluate(() => document.getElementById('pcard').classList.add('show'));
      await page.click('#pcAsk');
      await toastIs(page, toast);
      shown = await card(page);
      assert.equal(shown.shown, cardStays, toast);
      assert.deepEqual(shown.button, ['重新请求授权', false], toast);
    }
    assert.equal(shown.permButton, true, 'granted: the title bar no longer offers 重新授权');

    // A reset that restarts the program leaves the button waiting until the program ends.
    let release;
    plan.push(new Promise((resolve) => (release = resolve)));
    await page.evaluate(() => document.getElementById('pcard').classList.add('show'));
    await page.click('#pcAsk');
    assert.deepEqual((await card(page)).button, ['等待系统弹窗…', true]);
    release({ state: 'restart', apps: [] });
    await page.waitForFunction(() => document.getElementById('pcAsk').textContent === 'Glyphary正在重启…');
    // The answer's handling has ended by the time a later native call's answer comes.
    await page.evaluate(() => window.__SHELL__.invoke('native', { m: 'info', a: {} }));
    assert.deepEqual((await card(page)).button, ['Glyphary正在重启…', true]);

    await page.click('#pcSet');
    await page.click('#pcClose');
    assert.equal((await card(page)).shown, false);
    assert.deepEqual(calls.filter((c) => c.m === 'perm' && c.a.action !== 'check').map((c) => c.a.action),
      ['reset', 'reset', 'reset', 'reset', 'reset', 'settings']);
  });
});
