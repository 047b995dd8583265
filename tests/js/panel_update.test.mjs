// The update notice: version comparison, when checks run, the notice bar, the manual check's
// dialogs and the self-update offer.
import assert from 'node:assert/strict';
import test from 'node:test';

import { loadPanel } from '../support/panel_vm.mjs';

const HOUR = 3600000;
const settle = async () => {
  for (let i = 0; i < 5; i++) await new Promise((resolve) => setImmediate(resolve));
};

// A page with just the notice bar; dialog answers from a queue (true when empty), toasts recorded.
const PRELUDE = `
const __els = {};
const document = {
  getElementById(id) {
    if (!['upbar', 'upText', 'upBtn'].includes(id)) return null;
    if (!__els[id]) {
      const classes = new Set();
      __els[id] = {
        textContent: '',
        clicks: [],
        classList: { toggle: (c, on) => (on ? classes.add(c) : classes.delete(c)), contains: (c) => classes.has(c) },
        addEventListener(type, fn) { this.clicks.push(fn); },
      };
    }
    return __els[id];
  },
  addEventListener() {},
  removeEventListener() {},
};`;
const EXTRA = `
const dialogs = [];
const answers = [];
function dialog(o) { dialogs.push(o); return Promise.resolve(answers.length ? answers.shift() : true); }
const toasts = [];
function toast(text, ms) { toasts.push(ms === undefined ? text : text + ' @' + ms); }
function setBoot(ok, v) { booted = ok; version = v; }
function bar() { const el = document.getElementById('upbar'); return { shown: el.classList.contains('show'), text: document.getElementById('upText').textContent }; }
function flushSave() { return Host.call('saveLibrary', { flush: true }); }
`;
const NAMES = ['newer', 'checkUpdate', 'manualUpdate', 'showUpdate', 'dialogs', 'answers', 'toasts', 'setBoot', 'bar', 'upd'];

function panel({ answer = () => ({ update: null }), booted = true, version = '1.2.3' } = {}) {
  const p = loadPanel({ names: NAMES, prelude: PRELUDE, extra: EXTRA, answer });
  p.inner.setBoot(booted, version);
  return p;
}

const checks = (p) => p.calls.filter((call) => call.method === 'service').length;
const offer = (version, extra = {}) => ({ update: { version, notes: '', url: 'https://example.test/dl', ...extra } });

test('newer compares the leading numbers of the first three pieces', () => {
  const p = panel();
  const cases = [
    ['1.2.10', '1.2.9', true],
    ['1.2.9', '1.2.10', false],
    ['1.2', '1.2.0', false],
    ['1.2.0', '1.2', false],
    ['1.3.0-beta', '1.2.9', true],
    ['1.2.3-9', '1.2.3', false],
    ['2', '1.9.9', true],
    ['1.2.3rc', '1.2.2', true],
    ['v2.0.0', '1.0.0', false],
    ['', '0.0.0', false],
    ['10.0.0', '9.99.99', true],
  ];
  for (const [a, b, want] of cases) assert.equal(p.inner.newer(a, b), want, `${a} vs ${b}`);
});

test('automatic checks run at boot, then on the first half-hour tick six hours later', async () => {
  const p = panel();
  await p.inner.checkUpdate(false);
  assert.equal(checks(p), 1, 'at boot');
  assert.deepEqual(p.calls[0].payload, { action: 'update' });
  p.clock.tick(5.5 * HOUR);
  await settle();
  assert.equal(checks(p), 1, 'none before six hours');
  await p.inner.checkUpdate(false);
  assert.equal(checks(p), 1, 'a call before six hours sends nothing');
  p.clock.tick(0.5 * HOUR - 1);
  await settle();
  assert.equal(checks(p), 1);
  p.clock.tick(1);
  await settle();
  assert.equal(checks(p), 2, 'the tick at six hours');
  p.clock.tick(6 * HOUR - 1);
  await settle();
  assert.equal(checks(p), 2);
  p.clock.tick(1);
  await settle();
  assert.equal(checks(p), 3);
});

test('a version not made of three numbers checks only from the menu; a failed boot never checks', async () => {
  const dev = panel({ version: 'dev' });
  await dev.inner.checkUpdate(false);
  dev.clock.tick(24 * HOUR);
  await settle();
  assert.equal(checks(dev), 0);
  await dev.inner.manualUpdate();
  assert.equal(checks(dev), 1);

  const failed = panel({ booted: false });
  await failed.inner.manualUpdate();
  failed.clock.tick(48 * HOUR);
  await settle();
  assert.equal(checks(failed), 1, 'the menu checks, the timer does not');
});

test('the bar shows an offer newer than the running version and follows each completed check', async () => {
  let reply = offer('1.3.0');
  const p = panel({ answer: () => {
    if (reply instanceof Error) throw reply;
    return reply;
  } });
  const steps = [
    [offer('1.3.0'), { offline: false, disabled: false }, { shown: true, text: 'Glyphary有新版本 1.3.0' }],
    [new Error('down'), { error: 'down' }, { shown: true, text: 'Glyphary有新版本 1.3.0' }],
    [offer('1.2.3'), { offline: false, disabled: false }, { shown: false, text: '' }],
    [offer('9.9.9', { version: 9 }), { offline: false, disabled: false }, { shown: false, text: '' }],
    [offer('<img src=x>9.9.9'), { offline: false, disabled: false }, { shown: false, text: '' }],
    [offer('9.9.9<img src=x>'), { offline: false, disabled: false }, { shown: true, text: 'Glyphary有新版本 9.9.9<img src=x>' }],
    [{ update: null, offline: true }, { offline: true, disabled: false }, { shown: false, text: '' }],
  ];
  for (const [answer, result, shown] of steps) {
    reply = answer;
    assert.deepEqual(p.plain(await p.inner.checkUpdate(true)), result, JSON.stringify(answer));
    assert.deepEqual(p.plain(p.inner.bar()), shown, JSON.stringify(answer));
  }
});

test('the manual check says why there is no offer', async () => {
  const cases = [
    { name: 'rejected', answer: () => { throw new Error('x'); }, msg: '暂时连不上Glyphary的服务器，请检查网络后再试。' },
    { name: 'offline', answer: () => ({ update: null, offline: true }), msg: '暂时连不上Glyphary的服务器，请检查网络后再试。' },
    { name: 'not an object', answer: () => 'x', msg: '暂时连不上Glyphary的服务器，请检查网络后再试。' },
    { name: 'same version', answer: () => offer('1.2.3'), msg: '当前版本 1.2.3 已是最新版本。' },
    { name: 'a build that does not update itself', answer: () => ({ update: null, disabled: true }),
      msg: '这个版本不会自动更新，也不检查新版本。需要新版本请到Glyphary官网下载。' },
  ];
  for (const c of cases) {
    const p = panel({ answer: c.answer });
    await p.inner.manualUpdate();
    assert.deepEqual(p.plain(p.inner.toasts), ['正在检查更新…'], c.name);
    assert.deepEqual(p.plain(p.inner.dialogs), [{ title: '检查更新', msg: c.msg, ok: '好' }], c.name);
  }
});

test('a manual-download offer opens the download page; its notes are escaped', async () => {
  const p = panel({ answer: (method) => {
    if (method === 'shop') throw new Error('没有浏览器');
    return offer('9.9.9', { notes: '<b>x</b>\n二' });
  } });
  await p.inner.manualUpdate();
  assert.deepEqual(p.plain(p.inner.dialogs), [{
    title: 'Glyphary 9.9.9',
    msg: '&lt;b&gt;x&lt;/b&gt;<br>二<br><br>当前版本 1.2.3。下载新版安装后重启设计软件即可，资料库会保留。',
    ok: '下载新版本',
  }]);
  assert.deepEqual(p.calls.filter((call) => call.method === 'shop').map((call) => call.payload), [{ url: 'https://example.test/dl' }]);
  assert.deepEqual(p.plain(p.inner.toasts), ['正在检查更新…', '没有浏览器']);
  assert.equal(p.calls.some((call) => call.method === 'selfUpdate'), false);
});

test('self-update sends a waiting save first and runs only once at a time', async () => {
  let releaseSave;
  let failUpdate = true;
  const p = panel({ answer: (method, payload) => {
    if (method === 'service') return offer('9.9.9', { auto: true });
    if (method === 'saveLibrary') return new Promise((resolve) => { releaseSave = resolve; });
    if (method === 'selfUpdate' && failUpdate) throw new Error('不在程序包里');
    return true;
  } });
  await p.inner.checkUpdate(false);
  const first = p.inner.showUpdate();
  await settle();
  assert.equal(p.inner.dialogs[0].title, 'Glyphary 9.9.9');
  assert.equal(p.inner.dialogs[0].ok, '立即更新');
  assert.equal(p.inner.dialogs[0].msg, '当前版本 1.2.3。点「立即更新」会自动下载新版、替换并重新打开Glyphary，资料库会保留。');
  const methods = () => p.calls.map((call) => call.method).filter((m) => m !== 'service');
  assert.deepEqual(methods(), ['saveLibrary'], 'nothing installs before the save is written');

  // Meanwhile the bar's button and the menu only say the download runs.
  await p.inner.showUpdate();
  await p.inner.manualUpdate();
  assert.equal(p.inner.dialogs.length, 1);
  assert.equal(checks(p), 1);

  releaseSave(true);
  await first;
  assert.deepEqual(methods(), ['saveLibrary', 'selfUpdate', 'shop']);
  assert.deepEqual(p.plain(p.inner.dialogs.slice(1)), [{ title: '没能自动更新', msg: '不在程序包里<br>可以到官网下载新版手动替换。', ok: '打开官网' }]);
  assert.deepEqual(p.plain(p.inner.toasts), ['正在下载更新… @60000', '正在下载更新… @60000', '正在下载更新… @60000']);

  // A save that fails stops the update (and the site is declined this time).
  p.inner.answers.push(true, null);
  const failed = p.inner.showUpdate();
  await settle();
  releaseSave(false);
  await failed;
  assert.deepEqual(methods().slice(3), ['saveLibrary']);
  assert.equal(p.inner.dialogs.at(-1).msg, '资料库没能保存，这次没有更新。<br>可以到官网下载新版手动替换。');

  // After the failure it may be tried again.
  failUpdate = false;
  const again = p.inner.showUpdate();
  await settle();
  releaseSave(true);
  await again;
  assert.deepEqual(methods().slice(4), ['saveLibrary', 'selfUpdate']);
  assert.equal(p.plain(p.inner.toasts).at(-1), '更新好了，Glyphary正在重新打开… @10000');

  // A cancelled offer sends nothing.
  const q = panel({ answer: () => offer('9.9.9', { auto: true }) });
  await q.inner.checkUpdate(false);
  q.inner.answers.push(null);
  await q.inner.showUpdate();
  assert.deepEqual(q.calls.map((call) => call.method), ['service']);
});
