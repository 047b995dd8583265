// The bridge and the host layer's channel in Chromium, through the `__SHELL__` shim and
// native-driver: ids, payload copies, one resolution per response, events, errors, logs.
import assert from 'node:assert/strict';
import test from 'node:test';

import { channelProbe } from '../support/bridge_probe.mjs';
import { ORIGIN, openPage } from '../support/page.mjs';
import { makeSandbox } from '../support/sandbox.mjs';
import { until } from '../support/wait.mjs';

async function withPage(options, body) {
  const sandbox = makeSandbox();
  const session = await openPage({ env: sandbox.env, ...options });
  try {
    await body(session, sandbox);
  } finally {
    await session.close();
    sandbox.remove();
  }
}

const settle = `(p) => p.then((value) => ({ value }), (error) => ({ error: error.message }))`;

test('requests carry w1, w2, ... per page load and a JSON copy of the payload', async () => {
  await withPage({ beforeLoad: channelProbe() }, async ({ page }) => {
    const result = await page.evaluate(async () => {
      const ready = await Host.ready;
      const first = await Host.call('uiResult', { keep: 1, gone: undefined, fn() {} });
      await Host.call('uiResult');
      await Host.call('uiResult', null);
      return { ready, first, posted: window.__channel.posted.map(({ id, method, payload, payloadKeys }) => ({ id, method, payload, payloadKeys })) };
    });
    assert.equal(result.ready, 'native');
    assert.equal(result.first, true);
    // The panel's own start asks first: the theme, then `init`.
    assert.deepEqual(result.posted, [
      { id: 'w1', method: 'theme', payload: {}, payloadKeys: [] },
      { id: 'w2', method: 'init', payload: {}, payloadKeys: [] },
      { id: 'w3', method: 'uiResult', payload: { keep: 1 }, payloadKeys: ['keep'] },
      { id: 'w4', method: 'uiResult', payload: {}, payloadKeys: [] },
      { id: 'w5', method: 'uiResult', payload: null, payloadKeys: null },
    ]);

    await page.reload();
    const again = await page.evaluate(async () => {
      await Host.call('uiResult');
      return window.__channel.posted.map((m) => m.id);
    });
    assert.deepEqual(again, ['w1', 'w2', 'w3']);
  });
});

test('a response that arrives twice settles its call once; stray messages are dropped', async () => {
  await withPage({ beforeLoad: channelProbe({ twice: true }) }, async ({ page, console }) => {
    const result = await page.evaluate(async (settleText) => {
      const settle = eval(settleText);
      await Host.ready;
      const deliver = window.__channel.deliver;
      deliver({ id: 'w9', ok: true, data: 'never sent' });
      deliver('not json');
      deliver('{"kind":"event","name":"x","data":7}');
      deliver(null);
      deliver(42);
      const outcomes = [];
      for (let i = 0; i < 3; i++) outcomes.push(await settle(Host.call('uiResult')));
      outcomes.push(await settle(Host.call('no-such-request')));
      return outcomes;
    }, settle);
    assert.deepEqual(result, [{ value: true }, { value: true }, { value: true }, { error: '不支持的操作：no-such-request' }]);
    assert.deepEqual(console.filter((line) => /pageerror|Uncaught/.test(line)), []);
  });
});

test('events reach every handler in order, twice when registered twice, past a handler that throws', async () => {
  await withPage({ beforeLoad: channelProbe() }, async ({ page, console }) => {
    const seen = await page.evaluate(async () => {
      await Host.ready;
      const seen = [];
      const twice = (data) => seen.push(['twice', data]);
      Host.on('library', twice);
      Host.on('library', () => { throw new Error('handler broke'); });
      Host.on('library', twice);
      Host.on('fams', (data) => seen.push(['fams', data]));
      window.__channel.deliver({ kind: 'event', name: 'library', data: { v: 1 }, seq: 1 });
      window.__channel.deliver(JSON.stringify({ kind: 'event', name: 'fams', data: 3, seq: 2 }));
      return seen;
    });
    assert.deepEqual(seen, [['twice', { v: 1 }], ['twice', { v: 1 }], ['fams', 3]]);
    assert.ok(console.some((line) => line.includes('handler broke')), console.join('\n'));
  });
});

test('native errors reach the panel without a leading "Error:" or "错误："', async () => {
  const intercept = {
    copy: (a) => {
      throw new Error(a.text);
    },
  };
  await withPage({ intercept }, async ({ page }) => {
    const errors = await page.evaluate(async (settleText) => {
      const settle = eval(settleText);
      const out = [];
      for (const text of ['Error: x', '错误：y', '剪贴板 Error: z']) out.push(await settle(Host.call('copy', { text })));
      return out;
    }, settle);
    assert.deepEqual(errors, [{ error: 'x' }, { error: 'y' }, { error: '剪贴板 Error: z' }]);
  });
});

test('the panel\'s log lines and its uncaught errors reach the console through the host layer', async () => {
  await withPage({}, async ({ page, console }) => {
    await page.evaluate(async () => {
      await Host.ready;
      Host.log('来自面板');
      Host.log({ toString: () => { throw new Error('no text'); } });
      setTimeout(() => { throw new Error('boom'); }, 0);
    });
    const boom = (line) => /^网页：网页错误：Uncaught Error: boom @.*:\d+$/.test(line);
    await until(() => console.includes('网页：来自面板') && console.some(boom));
    assert.ok(console.includes('网页：来自面板'), console.join('\n'));
    assert.ok(console.some(boom), console.join('\n'));
  });
});

test('without the host layer every call fails with the no-host text', async () => {
  const beforeLoad = (context) => context.route(`${ORIGIN}/host.js`, (route) => route.fulfill({ status: 404, body: '' }));
  await withPage({ beforeLoad }, async ({ page, calls }) => {
    const result = await page.evaluate(async (settleText) => {
      const settle = eval(settleText);
      Host.log('nobody hears this');
      return { ready: await Host.ready, call: await settle(Host.call('uiResult')) };
    }, settle);
    assert.deepEqual(result, { ready: 'none', call: { error: '没有连上宿主软件' } });
  });
});
