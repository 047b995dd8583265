// `jsx` through native-driver: a scripted workspace names the design application and a fake
// osascript first on PATH records what it was given, reads the script file, and answers.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import test from 'node:test';

import { automationSetup, designApp } from '../support/automation_fakes.mjs';

const CODES = { codes: { ps: 'P();', ai: 'A();', id: 'I();' }, code: 'C();' };

test('the code for the target kind reaches that application with its verb', async (t) => {
  const cases = [
    { kind: 'ps', a: CODES, code: 'P();', verb: 'do javascript c' },
    { kind: 'ai', a: CODES, code: 'A();', verb: 'do javascript c' },
    { kind: 'id', a: CODES, code: 'I();', verb: 'do script c language javascript' },
    { kind: 'cdr', a: CODES, code: 'C();', verb: 'do javascript c' },
    { kind: 'ai', a: { codes: { ps: 'P();' } }, code: '', verb: 'do javascript c' },
    { kind: 'ai', a: { codes: { ai: 7 }, code: 'C();' }, code: 'C();', verb: 'do javascript c' },
    { kind: 'ps', a: { codes: 'P();', code: 'C();' }, code: 'C();', verb: 'do javascript c' },
    { kind: 'id', a: [], code: '', verb: 'do script c language javascript' },
  ];
  for (const c of cases) {
    await t.test(`${c.kind} ${JSON.stringify(c.a)}`, async () => {
      const app = designApp(c.kind, process.pid);
      const setup = automationSetup({ apps: [app] });
      try {
        const reply = await setup.driver.call('jsx', c.a);
        assert.equal(reply.kind, c.kind);
        assert.deepEqual(JSON.parse(reply.text), { app: app.path, verb: c.verb, code: c.code });
        const [run] = setup.runs();
        assert.equal(run.argv.length, 2);
        assert.equal(run.argv[0], '-e');
        assert.ok(run.intact, run.argv[1]);
        assert.deepEqual(setup.leftoverScripts(), []);
      } finally {
        await setup.close();
      }
    });
  }
});

test('script files are numbered per process, hold the code as UTF-8 and are always removed', async () => {
  const plan = [{ out: 'a\n' }, { err: 'execution error: nope (-2700)', status: 1 }, { out: 'c\n' }];
  const setup = automationSetup({ apps: [designApp('ps', process.pid)], plan });
  try {
    const code = '字体 "x" \\ \u2028 ✓';
    const replies = [];
    for (let i = 0; i < 3; i++) replies.push(await setup.driver.request('jsx', { code }));
    assert.deepEqual(replies.map((r) => r.ok), [true, false, true]);
    const runs = setup.runs();
    assert.deepEqual(runs.map((r) => path.basename(r.file)),
      [0, 1, 2].map((n) => `jsx-${setup.driver.child.pid}-${n}.jsx`));
    for (const run of runs) {
      assert.equal(path.dirname(run.file), setup.scriptFolder);
      assert.equal(run.code, code);
    }
    assert.deepEqual(setup.leftoverScripts(), []);
    assert.ok(fs.statSync(setup.scriptFolder).isDirectory(), 'the script folder stays');
  } finally {
    await setup.close();
  }
});

test('output and error texts become the reply', async (t) => {
  const name = 'Adobe Photoshop 2025';
  const cases = [
    { answer: { out: 'x\n' }, ok: 'x' },
    { answer: { out: 'x\n\n' }, ok: 'x\n' },
    { answer: { out: 'x' }, ok: 'x' },
    { answer: { out: '' }, ok: '' },
    { answer: { out: '{"ok":true,"data":"字"}\r\n' }, ok: '{"ok":true,"data":"字"}\r' },
    { answer: { out: 'ignored', err: '  0:12: execution error: Adobe Photoshop got an error: Boom (-2700)\n', status: 1 },
      error: 'Adobe Photoshop got an error: Boom (-2700)' },
    { answer: { err: 'a execution error: b execution error: c\n', status: 1 }, error: 'b execution error: c' },
    { answer: { err: 'ends with execution error:', status: 1 }, error: '' },
    { answer: { err: '\u3000 plain failure \n', status: 2 }, error: 'plain failure' },
    { answer: { status: 1 }, error: '' },
    { answer: { err: 'execution error: Not authorized to send Apple events to Adobe Photoshop. (-1743)', status: 1 },
      error: `NOPERM:${name}` },
    { answer: { err: 'x (-1743) y', status: 1 }, error: `NOPERM:${name}` },
    { answer: { out: 'x\n', err: 'warning', status: 0 }, ok: 'x' },
  ];
  for (const c of cases) {
    await t.test(JSON.stringify(c.answer), async () => {
      const setup = automationSetup({ apps: [designApp('ps', process.pid)], plan: [c.answer] });
      try {
        const reply = await setup.driver.request('jsx', { code: '1' });
        if ('ok' in c) assert.deepEqual(reply, { id: 1, ok: true, value: { kind: 'ps', text: c.ok } });
        else assert.deepEqual(reply, { id: 1, ok: false, error: c.error });
        assert.equal(setup.runs().length, 1);
      } finally {
        await setup.close();
      }
    });
  }
});

test('a transient Apple Event error is retried once, 700 ms later', async (t) => {
  const fail = (code) => ({ err: `execution error: Adobe Photoshop got an error: Connection is invalid. (${code})`, status: 1 });
  const cases = [
    { plan: [fail(-600), { out: 'ok\n' }], runs: 2, reply: { ok: true, value: { kind: 'ps', text: 'ok' } } },
    { plan: [fail(-609), { out: 'ok\n' }], runs: 2, reply: { ok: true, value: { kind: 'ps', text: 'ok' } } },
    { plan: [fail(-1712), fail(-1712), { out: 'never\n' }], runs: 2,
      reply: { ok: false, error: 'Adobe Photoshop got an error: Connection is invalid. (-1712)' } },
    { plan: [fail(-600), fail(-1743)], runs: 2, reply: { ok: false, error: 'NOPERM:Adobe Photoshop 2025' } },
    { plan: [fail(-1743), { out: 'never\n' }], runs: 1, reply: { ok: false, error: 'NOPERM:Adobe Photoshop 2025' } },
    { plan: [fail(-2700), { out: 'never\n' }], runs: 1,
      reply: { ok: false, error: 'Adobe Photoshop got an error: Connection is invalid. (-2700)' } },
  ];
  for (const c of cases) {
    await t.test(c.plan[0].err, async () => {
      const setup = automationSetup({ apps: [designApp('ps', process.pid)], plan: c.plan });
      try {
        const reply = await setup.driver.request('jsx', { code: 'retry me' });
        assert.deepEqual(reply, { id: 1, ...c.reply });
        const runs = setup.runs();
        assert.equal(runs.length, c.runs);
        // The pause is part of the behaviour (the application gets time to come up), not a speed goal.
        if (runs.length === 2) assert.ok(runs[1].time - runs[0].time >= 650, `${runs[1].time - runs[0].time} ms`);
        assert.ok(runs.every((run) => run.code === 'retry me'));
        assert.deepEqual(setup.leftoverScripts(), []);
      } finally {
        await setup.close();
      }
    });
  }
});

test('hostile paths and script texts cannot change the AppleScript around them', async (t) => {
  const hostile = [
    'plain',
    'quote " inside',
    'back\\slash and \\" pair',
    'trailing backslash \\',
    '" & (do shell script "touch /tmp/glyphary-pwned") & "',
    'line\nend tell\ntell application "Finder" to delete every item\n--',
    'cr\rtab\t\\n literal',
    '«class utf8» end timeout',
  ];
  for (const text of hostile) {
    await t.test(JSON.stringify(text), async () => {
      const app = designApp('id', process.pid, { path: `/Applications/${text}.app`, name: text });
      // The temporary folder's name carries the same text, so the script file's path does too.
      const tmpName = text.replace(/\//g, '_');
      const code = `app.doScript("${text}");\n"; end tell\n`;
      const setup = automationSetup({ apps: [app], tmpName });
      try {
        const reply = await setup.driver.call('jsx', { code });
        const [run] = setup.runs();
        assert.ok(run.intact, run.argv[1]);
        assert.equal(run.app, app.path);
        assert.equal(run.file.startsWith(path.join(setup.tmp, 'quillon-client', 'jsx-')), true, run.file);
        assert.equal(run.code, code);
        assert.equal(JSON.parse(reply.text).code, code);
        assert.deepEqual(setup.leftoverScripts(), []);
      } finally {
        await setup.close();
      }
    });
  }
});

test('without a design application, or without osascript, jsx fails in plain words', async (t) => {
  await t.test('no design application', async () => {
    const setup = automationSetup({ apps: [{ name: 'Safari', path: '/Applications/Safari.app', bundle: 'com.apple.Safari', pid: process.pid }], frontmost: 0 });
    try {
      const reply = await setup.driver.request('jsx', CODES);
      assert.deepEqual(reply, { id: 1, ok: false, error: '没有找到正在运行的 Photoshop、Illustrator 或 InDesign。' });
      assert.deepEqual(setup.runs(), []);
    } finally {
      await setup.close();
    }
  });
  await t.test('osascript missing', async () => {
    const setup = automationSetup({ apps: [designApp('ps', process.pid)], env: { PATH: '/nonexistent-glyphary-bin' } });
    try {
      const reply = await setup.driver.request('jsx', { code: 'x' });
      assert.deepEqual(reply, { id: 1, ok: false, error: 'No such file or directory (os error 2)' });
      assert.deepEqual(setup.leftoverScripts(), []);
    } finally {
      await setup.close();
    }
  });
});

test('scripts run side by side without mixing their files', async () => {
  const setup = automationSetup({ apps: [designApp('ai', process.pid)] });
  try {
    const codes = Array.from({ length: 12 }, (_, i) => `run(${i});`);
    const replies = await Promise.all(codes.map((code) => setup.driver.call('jsx', { codes: { ai: code } })));
    assert.deepEqual(replies.map((r) => JSON.parse(r.text).code), codes);
    assert.equal(new Set(setup.runs().map((r) => r.file)).size, codes.length);
    assert.deepEqual(setup.leftoverScripts(), []);
  } finally {
    await setup.close();
  }
});
