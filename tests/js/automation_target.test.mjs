// The target watcher and the `target`, `cdr` and `perm` answers through native-driver, with a
// scripted workspace whose applications are real processes so the liveness check sees them.
import assert from 'node:assert/strict';
import test from 'node:test';

import { automationSetup, designApp, liveProcess, targetEvents } from '../support/automation_fakes.mjs';
import { WAIT_MS, pace } from '../support/wait.mjs';

const BROWSER = (pid) => ({ name: 'Firefox', path: '/usr/lib/firefox', bundle: 'org.mozilla.firefox', pid });

// Waits until the driver has printed `count` target events, then a few watcher passes more, so
// an extra event would show up too: a pass that sends nothing leaves no trace to wait for.
async function settledTargets(driver, count) {
  await driver.waitForEvent(() => targetEvents(driver).length >= count, WAIT_MS);
  await pace(1000);
  return targetEvents(driver);
}

test('with no design application running nothing is sent and target is empty', async () => {
  const browser = liveProcess();
  const setup = automationSetup({ apps: [BROWSER(browser.pid)], frontmost: 0 });
  try {
    // The driver answers, so its watcher runs; a pass that sends nothing leaves no trace, so a few
    // of them go by before nothing counts as sent.
    assert.deepEqual(await setup.driver.call('target'), { current: null, running: [] });
    await pace(1200);
    assert.deepEqual(targetEvents(setup.driver), []);
  } finally {
    await setup.close();
    await browser.end();
  }
});

test('the frontmost design application replaces a sticky target with one event', async () => {
  const [ps, ai, browser] = [liveProcess(), liveProcess(), liveProcess()];
  const apps = [designApp('ps', ps.pid), designApp('ai', ai.pid), BROWSER(browser.pid)];
  const setup = automationSetup({ apps, frontmost: 0 });
  try {
    let events = await settledTargets(setup.driver, 1);
    assert.deepEqual(events, [{ kind: 'ps', ...apps[0] }]);

    // A browser in front leaves Photoshop the target.
    setup.setWorkspace({ frontmost: 2, apps });
    events = await settledTargets(setup.driver, 1);
    assert.equal(events.length, 1);

    setup.setWorkspace({ frontmost: 1, apps });
    events = await settledTargets(setup.driver, 2);
    assert.deepEqual(events, [{ kind: 'ps', ...apps[0] }, { kind: 'ai', ...apps[1] }]);

    // Back to something that is not a design application: Illustrator stays.
    setup.setWorkspace({ frontmost: null, apps });
    events = await settledTargets(setup.driver, 2);
    assert.equal(events.length, 2);
    const reply = await setup.driver.call('target');
    assert.deepEqual(reply.current, { kind: 'ai', ...apps[1] });
    assert.deepEqual(reply.running, [{ kind: 'ps', ...apps[0] }, { kind: 'ai', ...apps[1] }]);
  } finally {
    await setup.close();
    await Promise.all([ps.end(), ai.end(), browser.end()]);
  }
});

test('a target that quits gives way to the next running design application, then to null', async () => {
  const [ai, id] = [liveProcess(), liveProcess()];
  const apps = [designApp('ai', ai.pid), designApp('id', id.pid)];
  const setup = automationSetup({ apps, frontmost: 0 });
  try {
    assert.deepEqual(await settledTargets(setup.driver, 1), [{ kind: 'ai', ...apps[0] }]);
    // Illustrator's process ends while the workspace still lists it first; nothing is frontmost.
    setup.setWorkspace({ frontmost: null, apps });
    await ai.end();
    setup.setWorkspace({ frontmost: null, apps: [apps[1]] });
    assert.deepEqual(await settledTargets(setup.driver, 2), [{ kind: 'ai', ...apps[0] }, { kind: 'id', ...apps[1] }]);
    await id.end();
    setup.setWorkspace({ frontmost: null, apps: [] });
    assert.deepEqual((await settledTargets(setup.driver, 3)).at(-1), null);
    assert.deepEqual(await setup.driver.call('target'), { current: null, running: [] });
  } finally {
    await setup.close();
    await Promise.all([ai.end(), id.end()]);
  }
});

test('a new name for the same process is one event with the same pid', async () => {
  const ps = liveProcess();
  const before = designApp('ps', ps.pid);
  const after = { ...before, name: 'Adobe Photoshop (Beta)' };
  const setup = automationSetup({ apps: [before], frontmost: 0 });
  try {
    await settledTargets(setup.driver, 1);
    setup.setWorkspace({ frontmost: 0, apps: [after] });
    const events = await settledTargets(setup.driver, 2);
    assert.deepEqual(events, [{ kind: 'ps', ...before }, { kind: 'ps', ...after }]);
  } finally {
    await setup.close();
    await ps.end();
  }
});

test('running design applications are recognised by their bundle identifiers', async () => {
  const pid = process.pid;
  const apps = [
    { name: 'PS', path: '/a/PS.app', bundle: 'com.adobe.Photoshop', pid },
    { name: 'PS beta', path: '/a/PSB.app', bundle: 'com.adobe.Photoshop.beta', pid },
    { name: 'Wrong case', path: '/a/AI.app', bundle: 'com.adobe.Illustrator', pid },
    { name: 'AI', path: '/a/AI.app', bundle: 'com.adobe.illustrator', pid },
    { name: 'ID', path: '/a/ID.app', bundle: 'com.adobe.InDesign', pid },
    { name: 'Short', path: '/a/x.app', bundle: 'com.adobe.InDesig', pid },
    { name: 'CDR', path: '/a/CDR.app', bundle: 'com.corel.coreldrawsuite.2024.coreldraw', pid },
    { name: 'Corel other', path: '/a/C.app', bundle: 'com.corel.coreldrawsuite.2024.photopaint', pid },
    { name: 'Corel no dot', path: '/a/C.app', bundle: 'com.corel.coreldrawsuite2024.coreldraw', pid },
    { path: '/a/Nameless.app', bundle: 'com.adobe.InDesign.server', pid },
    { name: 'No path', bundle: 'com.adobe.Photoshop', pid },
    { name: 'No bundle', path: '/a/x.app', pid },
    { name: 'Safari', path: '/a/Safari.app', bundle: 'com.apple.Safari', pid },
  ];
  const setup = automationSetup({ apps });
  try {
    const reply = await setup.driver.call('target');
    assert.deepEqual(reply.running.map((r) => [r.kind, r.name, r.bundle]), [
      ['ps', 'PS', 'com.adobe.Photoshop'],
      ['ps', 'PS beta', 'com.adobe.Photoshop.beta'],
      ['ai', 'AI', 'com.adobe.illustrator'],
      ['id', 'ID', 'com.adobe.InDesign'],
      ['cdr', 'CDR', 'com.corel.coreldrawsuite.2024.coreldraw'],
      ['id', 'com.adobe.InDesign.server', 'com.adobe.InDesign.server'],
    ]);
    assert.deepEqual(reply.current, { kind: 'ps', ...apps[0] });
  } finally {
    await setup.close();
  }
});

test('cdr and perm answer for the target they find', async (t) => {
  await t.test('no design application', async () => {
    const setup = automationSetup();
    try {
      assert.deepEqual(await setup.driver.request('cdr', { action: 'fonts' }),
        { id: 1, ok: false, error: '没有找到正在运行的 CorelDRAW。' });
      for (const action of ['check', 'ask', 'reset', undefined])
        assert.deepEqual(await setup.driver.call('perm', { action }), { state: 'norun', apps: [] });
    } finally {
      await setup.close();
    }
  });
  await t.test('a Photoshop target is not CorelDRAW', async () => {
    const setup = automationSetup({ apps: [designApp('ps', process.pid)] });
    try {
      assert.deepEqual(await setup.driver.request('cdr', { action: 'docKey' }),
        { id: 1, ok: false, error: '没有找到正在运行的 CorelDRAW。' });
    } finally {
      await setup.close();
    }
  });
  await t.test('a CorelDRAW target without Accessibility', async () => {
    const setup = automationSetup({ apps: [designApp('cdr', process.pid)] });
    const cases = [
      [{ action: 'docKey' }, { ok: true, value: '' }],
      [{ action: 'version' }, { ok: true, value: '' }],
      [{ action: 'docFonts', payload: null }, { ok: true, value: [] }],
      [{ action: 'trialEnd', payload: { keep: true } }, { ok: true, value: true }],
      [{ action: 'apply', payload: { ps: 'Foo' } }, { ok: false, error: 'AXPERM:CorelDRAW' }],
      [{ action: 'trialStart' }, { ok: false, error: 'AXPERM:CorelDRAW' }],
      [{ action: 'Fonts' }, { ok: false, error: '未知操作：Fonts' }],
      [{}, { ok: false, error: '未知操作：' }],
    ];
    try {
      for (const [a, expected] of cases) {
        const { id, ...answer } = await setup.driver.request('cdr', a);
        assert.deepEqual(answer, expected, JSON.stringify(a));
      }
    } finally {
      await setup.close();
    }
  });
});

test('method names are matched exactly', async () => {
  const setup = automationSetup();
  try {
    for (const m of ['Target', 'JSX', 'perm ', 'Cdr', 'fonton']) {
      const { id, ...answer } = await setup.driver.request(m, {});
      assert.deepEqual(answer, { ok: false, error: `不支持的操作：${m}` });
    }
  } finally {
    await setup.close();
  }
});
