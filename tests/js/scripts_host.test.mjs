// The host layer's script calls: program assembly, the reply protocol, permission failures, the
// CorelDRAW mapping and how it follows the target. Host layer in a Node vm, native side scripted.
import assert from 'node:assert/strict';
import test from 'node:test';
import vm from 'node:vm';

import { loadHost } from '../support/host_vm.mjs';
import { source } from '../support/scripts_fake_photoshop.mjs';
import { INFO, plain } from '../support/scripts_host.mjs';

const QLS = { common: source('common'), ps: 'var QLH = {};', ai: 'var QLH = {ai: 1};', id: 'var QLH = {id: 1};' };
const NAMES = ['hostCall', 'es3', 'target', 'perm', 'trialOn', 'refreshTarget', 'checkPerm'];
const PS = { kind: 'ps', name: 'Adobe Photoshop 2025', path: '/Applications/Adobe Photoshop 2025.app', bundle: 'com.adobe.Photoshop', pid: 10 };
const CDR = { kind: 'cdr', name: 'CorelDRAW', path: '/Applications/CorelDRAW.app', bundle: 'com.corel.coreldrawsuite.2024.coreldraw', pid: 20 };

// `answers` maps a native method to a value or a function (a) => value; throw a text to fail.
function host(answers = {}) {
  const h = loadHost({
    names: NAMES,
    native: (m, a) => {
      if (m in answers) return typeof answers[m] === 'function' ? answers[m](a) : answers[m];
      if (m === 'info') return INFO;
      return null;
    },
  });
  h.context.QLS = QLS;
  // The permission card's elements: enough for it to be shown.
  const elements = new Map();
  const element = (id) => {
    if (!['pcard', 'pcardMsg', 'pcAsk', 'pcHint'].includes(id)) return null;
    if (!elements.has(id)) elements.set(id, { id, hidden: false, innerHTML: '', textContent: '', classList: new Set() });
    return elements.get(id);
  };
  h.context.document = { body: { classList: new Set() }, getElementById: element };
  const list = h.context.document.body.classList;
  list.remove = (...names) => names.forEach((n) => Set.prototype.delete.call(list, n));
  list.add = (...names) => names.forEach((n) => Set.prototype.add.call(list, n));
  h.targetEvent = (data) => h.deliver('quillon-native', { event: 'target', data });
  h.settle = () => new Promise((resolve) => setTimeout(resolve, 10));
  return h;
}

const failure = async (promise) => {
  try {
    await promise;
  } catch (error) {
    return typeof error === 'string' ? error : error.message;
  }
  assert.fail('expected a failure');
};

test('all three programs are common part, application part and one call line of JSON literals', async () => {
  const h = host({ jsx: { kind: 'ps', text: '{"ok":true,"data":7}' } });
  assert.equal(h.inner.target, null);
  assert.equal(await h.inner.hostCall('docFonts'), 7);
  const args = ['a"b\\c\nd\u2028e\u2029', true, { family: '思源', style: '' }];
  await h.inner.hostCall('apply', args);
  const [first, second] = h.calls.filter((c) => c.m === 'jsx').map((c) => c.a);
  assert.deepEqual(Object.keys(first), ['codes']);
  for (const kind of ['ps', 'ai', 'id']) {
    assert.equal(first.codes[kind], QLS.common + '\n' + QLS[kind] + '\nQLJ.run(QLH.docFonts,[])');
    const line = second.codes[kind].slice((QLS.common + '\n' + QLS[kind]).length);
    assert.equal(line, '\nQLJ.run(QLH.apply,["a\\"b\\\\c\\nd\\u2028e\\u2029",true,{"family":"思源","style":""}])');
  }
  // The literal evaluates to the arguments, and the line separators no longer end it.
  assert.deepEqual(plain(vm.runInNewContext(h.inner.es3(args))), args);
  assert.doesNotMatch(h.inner.es3(args), /[\u2028\u2029]/);
});

test('the reply becomes the data or a failure in the application\'s words', async (t) => {
  const cases = [
    { reply: { kind: 'ps', text: '{"ok":true,"data":{"count":2,"unit":"个文字图层"}}' }, data: { count: 2, unit: '个文字图层' } },
    { reply: { kind: 'ps', text: '{"ok":true,"data":null}' }, data: null },
    { reply: { kind: 'id', text: '{"ok":false,"error":"先选中文字。"}' }, error: '先选中文字。' },
    { reply: { kind: 'ai', text: 'Error 21: undefined is not an object' }, error: 'Error 21: undefined is not an object' },
    { reply: { kind: 'ai', text: '' }, error: 'Illustrator 没有返回结果' },
    { reply: { kind: 'id', text: '' }, error: 'InDesign 没有返回结果' },
    { reply: { kind: 'ps', text: 'null' }, error: 'null' },
    { reply: { kind: 'ps', text: '{"data":1}' }, error: '{"data":1}' },
    { reply: null, error: '设计软件没有返回结果' },
    { fail: '没有找到正在运行的 Photoshop、Illustrator 或 InDesign。', error: '没有找到正在运行的 Photoshop、Illustrator 或 InDesign。' },
  ];
  for (const c of cases) {
    await t.test(JSON.stringify(c.reply ?? c.fail), async () => {
      const h = host({ jsx: () => { if (c.fail) throw c.fail; return c.reply; } });
      if ('data' in c) assert.deepEqual(plain(await h.inner.hostCall('has', ['X', {}])), c.data);
      else assert.equal(await failure(h.inner.hostCall('has', ['X', {}])), c.error);
    });
  }
});

test('a refused Automation permission is explained and recorded; the next script that runs clears it', async () => {
  let refuse = true;
  const h = host({ jsx: () => { if (refuse) throw 'NOPERM:Adobe InDesign 2025'; return { kind: 'id', text: '{"ok":true,"data":[]}' }; } });
  assert.equal(await failure(h.inner.hostCall('docFonts')), 'Glyphary还没有控制「Adobe InDesign 2025」的权限，按窗口上方的提示重新授权。');
  assert.deepEqual(plain(h.inner.perm), { state: 'denied', ax: false });
  refuse = false;
  assert.deepEqual(plain(await h.inner.hostCall('docFonts')), []);
  assert.deepEqual(plain(h.inner.perm), { state: 'ok' });
});

test('with a CorelDRAW target every entry goes to cdr', async (t) => {
  const fonts = 'Arial\tArial\tRegular\nArialMT-Bold\tArial\tBold\nSourceHan\t思源\t常规';
  const cases = [
    { fn: 'has', args: ['Arial', { family: 'x' }], call: { action: 'fonts' }, data: true },
    { fn: 'has', args: ['ArialMT-Bold'], call: { action: 'fonts' }, data: true },
    { fn: 'has', args: ['ArialMT'], call: { action: 'fonts' }, data: false },
    { fn: 'has', args: ['Regular'], call: { action: 'fonts' }, data: false },
    { fn: 'apply', args: ['Arial', 1, { family: 'A' }], call: { action: 'apply', payload: { ps: 'Arial', trial: true, hint: { family: 'A' } } } },
    { fn: 'apply', args: ['Arial', 0], call: { action: 'apply', payload: { ps: 'Arial', trial: false, hint: {} } } },
    { fn: 'trialEnd', args: ['yes'], call: { action: 'trialEnd', payload: { keep: true } } },
    { fn: 'trialEnd', args: undefined, call: { action: 'trialEnd', payload: { keep: false } } },
    { fn: 'trialStart', args: undefined, call: { action: 'trialStart', payload: {} } },
    { fn: 'docFonts', args: [], call: { action: 'docFonts', payload: {} } },
  ];
  for (const c of cases) {
    await t.test(`${c.fn} ${JSON.stringify(c.args)}`, async () => {
      const h = host({ cdr: (a) => (a.action === 'fonts' ? fonts : { echo: a }) });
      h.targetEvent(CDR);
      const data = await h.inner.hostCall(c.fn, c.args);
      const sent = h.calls.filter((x) => x.m === 'cdr').map((x) => x.a);
      assert.deepEqual(sent, [c.call]);
      assert.deepEqual(plain(data), 'data' in c ? c.data : { echo: c.call });
      assert.equal(h.calls.filter((x) => x.m === 'jsx').length, 0);
    });
  }
});

test('a missing Accessibility permission for CorelDRAW opens the Accessibility form; other failures pass', async () => {
  const h = host({ cdr: (a) => { throw a.action === 'fonts' ? 'AXPERM:CorelDRAW 2024' : '字体框没找到'; } });
  h.targetEvent(CDR);
  assert.equal(await failure(h.inner.hostCall('has', ['X'])),
    'Glyphary还没有「辅助功能」权限，没法操作「CorelDRAW 2024」，按窗口上方的提示打开。');
  assert.deepEqual(plain(h.inner.perm), { state: 'denied', ax: true });
  assert.equal(await failure(h.inner.hostCall('apply', ['X', false])), '字体框没找到');
});

test('target events: a new process ends try-font mode and changes the document; a renamed one only redraws', async () => {
  const cases = [
    { name: 'same pid, new name', from: PS, to: { ...PS, name: 'Photoshop (Beta)', path: '/x' }, events: [], check: false },
    { name: 'another pid', from: PS, to: { ...PS, pid: 11 }, events: ['trialEnded', 'docChanged'], check: true },
    { name: 'gone', from: PS, to: null, events: ['trialEnded', 'docChanged'], check: false },
    { name: 'first', from: null, to: CDR, events: ['docChanged'], check: true },
  ];
  for (const c of cases) {
    const h = host({ jsx: { kind: 'ps', text: '{"ok":true,"data":3}' }, perm: { state: 'ok', apps: [] } });
    if (c.from) {
      h.targetEvent(c.from);
      await h.request('trial', { on: true });
      assert.equal(h.inner.trialOn, true, c.name);
    }
    await h.settle();
    const before = h.messages.length;
    const checks = h.calls.filter((x) => x.m === 'perm').length;
    h.targetEvent(c.to);
    await h.settle();
    const sent = h.messages.slice(before).filter((m) => m.kind === 'event').map((m) => m.name);
    assert.deepEqual(sent, c.events, c.name);
    assert.deepEqual(plain(h.inner.target), c.to, c.name);
    assert.equal(h.inner.trialOn, Boolean(c.from) && !c.events.includes('trialEnded'), c.name);
    assert.equal(h.calls.filter((x) => x.m === 'perm').length - checks, c.check ? 1 : 0, c.name);
    if (c.check) assert.deepEqual(plain(h.inner.perm), { state: 'ok', apps: [] }, c.name);
  }
});

test('a process change forgets the old permission report even when the new check fails', async () => {
  const h = host({ jsx: () => { throw 'NOPERM:Adobe Photoshop 2025'; }, perm: () => { throw 'no'; } });
  h.targetEvent(PS);
  await h.inner.hostCall('has', ['X', {}]).catch(() => {});
  assert.deepEqual(plain(h.inner.perm), { state: 'denied', ax: false });
  h.targetEvent({ ...PS, pid: 99 });
  await h.settle();
  assert.equal(h.inner.perm, null);
});

test('dock events mark the body with the hidden side only', () => {
  const h = host();
  const body = h.context.document.body.classList;
  const cases = [
    [{ side: 'l', hidden: true }, ['dk-l']],
    [{ side: 'r', hidden: true }, ['dk-r']],
    [{ side: 'r', hidden: false }, []],
    [{ side: 't', hidden: true }, ['dk-t']],
    [{ side: null, hidden: true }, []],
    [null, []],
  ];
  for (const [data, classes] of cases) {
    h.deliver('quillon-native', { event: 'dock', data });
    assert.deepEqual([...body], classes, JSON.stringify(data));
  }
  h.deliver('quillon-native', null);
  h.deliver('other', { event: 'target', data: PS });
  assert.equal(h.inner.target, null);
});

test('refreshTarget takes the current target and checks its permission; failures change nothing', async () => {
  let reply = { current: PS, apps: [] };
  const h = host({ target: () => { if (reply instanceof Error) throw reply.message; return reply; }, perm: { state: 'denied', apps: [] } });
  h.inner.refreshTarget();
  await h.settle();
  assert.deepEqual(plain(h.inner.target), PS);
  assert.deepEqual(plain(h.inner.perm), { state: 'denied', apps: [] });
  assert.deepEqual(h.calls.filter((x) => x.m === 'perm').map((x) => x.a), [{ action: 'check' }]);
  reply = new Error('boom');
  h.inner.refreshTarget();
  await h.settle();
  assert.deepEqual(plain(h.inner.target), PS);
  reply = { current: null };
  h.inner.refreshTarget();
  await h.settle();
  assert.equal(h.inner.target, null);
  h.inner.checkPerm();
  assert.equal(h.calls.filter((x) => x.m === 'perm').length, 1, 'no check without a target');
});

test('requests: the trial flag needs try-font mode, ending clears it first, docFonts needs a target', async () => {
  const results = { trialStart: 2, trialEnd: true, apply: { count: 1, unit: '个文字图层' }, docFonts: ['A'] };
  let failEnd = false;
  const h = host({
    readText: '{}',
    jsx: (a) => {
      const fn = /QLJ\.run\(QLH\.(\w+),/.exec(a.codes.ps)[1];
      if (fn === 'trialEnd' && failEnd) return { kind: 'ps', text: '{"ok":false,"error":"没有打开的文档。"}' };
      return { kind: 'ps', text: JSON.stringify({ ok: true, data: results[fn] }) };
    },
  });
  const lines = () => h.calls.filter((c) => c.m === 'jsx').map((c) => c.a.codes.ps.slice(c.a.codes.ps.lastIndexOf('\n') + 1));
  assert.deepEqual(plain(await h.request('docFonts')).data, []);
  assert.deepEqual(lines(), []);
  h.targetEvent(PS);
  assert.deepEqual(plain(await h.request('docFonts')).data, ['A']);
  const hint = '{"family":"","familyZh":"","style":"","styleZh":""}';
  await h.request('apply', { ps: 'X', trial: true });
  assert.equal((await h.request('trial', { on: true })).data, true);
  assert.equal(h.inner.trialOn, true);
  await h.request('apply', { ps: 'X', trial: true });
  await h.request('apply', { ps: 'X', trial: false });
  failEnd = true;
  assert.equal((await h.request('trial', { end: true, keep: 1 })).error, '没有打开的文档。');
  assert.equal(h.inner.trialOn, false);
  assert.deepEqual(lines(), [
    'QLJ.run(QLH.docFonts,[])',
    `QLJ.run(QLH.apply,["X",false,${hint}])`,
    'QLJ.run(QLH.trialStart,[])',
    `QLJ.run(QLH.apply,["X",true,${hint}])`,
    `QLJ.run(QLH.apply,["X",false,${hint}])`,
    'QLJ.run(QLH.trialEnd,[true])',
  ]);
});

test('only entry names are written into a program', async () => {
  const h = host({ jsx: { kind: 'ps', text: '{"ok":true,"data":1}' } });
  for (const fn of ['__set', 'apply);evil(', 'toString'])
    assert.equal(await failure(h.inner.hostCall(fn)), '不支持的操作：' + fn);
  assert.equal(h.calls.filter((c) => c.m === 'jsx').length, 0);
});
