// The native method `perm` through native-driver: probes scripted by the workspace file, the reset
// with fake `tccutil` and `sh`, and the replay of the permission marker with a fake `osascript`.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import test from 'node:test';

import { startDriver } from '../support/driver.mjs';
import { driverPath } from '../support/paths.mjs';
import { makeSandbox } from '../support/sandbox.mjs';
import { BUNDLES, designApp, liveProcess, targetEvents } from '../support/automation_fakes.mjs';
import { WAIT_MS, pace, until } from '../support/wait.mjs';

const MARKER = 'quillon-client-ask-permission';

// Records its arguments as one JSON line in `<name>.jsonl` of the sandbox root and succeeds.
const recorder = (file) => `#!/usr/bin/env node
require('fs').appendFileSync(${JSON.stringify(file)}, JSON.stringify(process.argv.slice(2)) + '\\n');
`;
const lines = (file) =>
  fs.existsSync(file) ? fs.readFileSync(file, 'utf8').split('\n').filter(Boolean).map((line) => JSON.parse(line)) : [];

// A sandbox whose workspace file lists `apps`, with `tccutil`, `sh` and `osascript` recording their
// arguments; `before(sandbox)` runs before the driver starts.
function permSetup({ apps, frontmost = 0, axTrusted, before } = {}) {
  const sandbox = makeSandbox();
  const workspaceFile = path.join(sandbox.root, 'workspace.json');
  const setWorkspace = (value) => {
    fs.writeFileSync(workspaceFile + '.new', JSON.stringify(value));
    fs.renameSync(workspaceFile + '.new', workspaceFile);
  };
  setWorkspace({ frontmost, apps, ...(axTrusted === undefined ? {} : { axTrusted }) });
  const record = Object.fromEntries(['tccutil', 'sh', 'osascript'].map((name) => [name, path.join(sandbox.root, `${name}.jsonl`)]));
  for (const [name, file] of Object.entries(record)) sandbox.fakeCommand(name, recorder(file));
  if (before) before(sandbox);
  const driver = startDriver({ env: { ...sandbox.env, GLYPHARY_TEST_WORKSPACE: workspaceFile } });
  return {
    sandbox,
    driver,
    setWorkspace,
    marker: path.join(sandbox.runtimeDir, MARKER),
    probes: () => lines(workspaceFile + '.probes'),
    recorded: (name) => lines(record[name]),
    async close() {
      await driver.close();
      sandbox.remove();
    },
  };
}

test('a check asks the target and every other design application once; only the target may be prompted', async () => {
  const procs = [liveProcess(), liveProcess(), liveProcess(), liveProcess()];
  const apps = [
    designApp('ps', procs[0].pid, { automation: -1744 }),
    designApp('id', procs[1].pid, { automation: -1743 }),
    designApp('id', procs[2].pid, { name: 'Adobe InDesign 2025 (2)', automation: -1743 }),
    designApp('ai', procs[3].pid, { automation: -600 }),
  ];
  const setup = permSetup({ apps });
  try {
    assert.deepEqual(await setup.driver.call('perm', { action: 'check' }), {
      state: 'ask',
      apps: [
        { name: 'Adobe Photoshop 2025', bundle: BUNDLES.ps, code: -1744, state: 'ask' },
        { name: 'Adobe InDesign 2025', bundle: BUNDLES.id, code: -1743, state: 'denied' },
        { name: 'Adobe Illustrator 2025', bundle: BUNDLES.ai, code: -600, state: 'norun' },
      ],
    });
    const reply = await setup.driver.call('perm', { action: 'ask' });
    assert.equal(reply.state, 'ask');
    assert.deepEqual(setup.probes(), [
      { bundle: BUNDLES.ps, prompt: false }, { bundle: BUNDLES.id, prompt: false }, { bundle: BUNDLES.ai, prompt: false },
      { bundle: BUNDLES.ps, prompt: true }, { bundle: BUNDLES.id, prompt: false }, { bundle: BUNDLES.ai, prompt: false },
    ]);

    // Any other status is an error; no status at all is "allowed"; the top state is the target's.
    setup.setWorkspace({ frontmost: 0, apps: [{ ...apps[0], automation: 7 }, { ...apps[1], automation: undefined }] });
    assert.deepEqual(await setup.driver.call('perm', {}), {
      state: 'error',
      apps: [
        { name: 'Adobe Photoshop 2025', bundle: BUNDLES.ps, code: 7, state: 'error' },
        { name: 'Adobe InDesign 2025', bundle: BUNDLES.id, code: 0, state: 'ok' },
      ],
    });
    assert.equal(await setup.driver.call('perm', { action: 'settings' }), true);
  } finally {
    await setup.close();
    await Promise.all(procs.map((p) => p.end()));
  }
});

test('a CorelDRAW target reports the Accessibility trust, never a probe', async () => {
  const cdr = liveProcess();
  const app = designApp('cdr', cdr.pid);
  const setup = permSetup({ apps: [app], axTrusted: false });
  const report = (state) => ({ state, ax: true, apps: [{ name: app.name, bundle: app.bundle, state }] });
  try {
    for (const action of ['check', 'ask', 'reset']) assert.deepEqual(await setup.driver.call('perm', { action }), report('denied'), action);
    assert.equal(await setup.driver.call('perm', { action: 'settings' }), true);
    setup.setWorkspace({ frontmost: 0, apps: [app], axTrusted: true });
    assert.deepEqual(await setup.driver.call('perm', { action: 'check' }), report('ok'));
    assert.deepEqual(setup.probes(), []);
    assert.deepEqual(setup.recorded('tccutil'), []);
  } finally {
    await setup.close();
    await cdr.end();
  }
});

test('a reset clears the decisions, leaves the marker in place of a planted link, relaunches and ends the driver', async () => {
  const ps = liveProcess();
  const id = liveProcess();
  let victim;
  const setup = permSetup({
    apps: [designApp('ps', ps.pid), designApp('id', id.pid)],
    before(sandbox) {
      // Someone's file behind a link at the marker's name: the reset must not write through it.
      victim = path.join(sandbox.root, 'victim');
      fs.writeFileSync(victim, 'keep me');
      fs.symlinkSync(victim, path.join(sandbox.runtimeDir, MARKER));
    },
  });
  try {
    // The replay at start removed the link already; plant it again for the reset.
    await setup.driver.waitForEvent((e) => e.payload?.event === 'target', WAIT_MS);
    assert.equal(fs.existsSync(setup.marker), false);
    fs.symlinkSync(victim, setup.marker);

    assert.deepEqual(await setup.driver.call('perm', { action: 'reset' }), { state: 'restart', apps: [] });
    assert.deepEqual(await setup.driver.exited, { code: 0, signal: null });
    assert.deepEqual(setup.recorded('tccutil'), [['reset', 'AppleEvents', 'app.glyphary.quillon.client']]);
    // The relaunch runs detached: its fake may record after the driver has gone.
    await until(() => setup.recorded('sh').length);
    const [sh] = setup.recorded('sh');
    assert.deepEqual(sh, ['-c', 'while kill -0 "$1" 2>/dev/null; do sleep 0.1; done; exec "$0"', driverPath, String(setup.driver.child.pid)]);
    assert.equal(fs.lstatSync(setup.marker).isFile(), true);
    assert.equal(fs.readFileSync(setup.marker, 'utf8'), BUNDLES.ps);
    assert.equal(fs.statSync(setup.marker).mode & 0o777, 0o600);
    assert.equal(fs.readFileSync(victim, 'utf8'), 'keep me');
    assert.deepEqual(setup.probes(), [], 'a reset probes nothing');
  } finally {
    await setup.close();
    await Promise.all([ps.end(), id.end()]);
  }
});

test('the marker is replayed at start: removed, its application made the target, the warm-up sent', async (t) => {
  // A bundle identifier with a quote and a backslash reaches osascript escaped.
  const odd = 'com.adobe.InDesign.a"b\\c';
  const cases = [
    { name: 'exact bundle', marker: odd, automation: -1744, target: 'id', osascript: [['-e', 'tell application id "com.adobe.InDesign.a\\"b\\\\c" to count documents']] },
    { name: 'already allowed', marker: odd, automation: 0, target: 'id', osascript: [] },
    // No application has that identifier, so the probe finds nothing to ask for: no event is sent.
    { name: 'a trailing line feed matches nothing', marker: odd + '\n', automation: -1744, target: 'ps', osascript: [] },
  ];
  for (const c of cases) {
    await t.test(c.name, async () => {
      const ps = liveProcess();
      const id = liveProcess();
      const apps = [designApp('ps', ps.pid), designApp('id', id.pid, { bundle: odd, automation: c.automation })];
      const setup = permSetup({
        apps,
        frontmost: null,
        before: (sandbox) => fs.writeFileSync(path.join(sandbox.runtimeDir, MARKER), c.marker),
      });
      try {
        const event = await setup.driver.waitForEvent((e) => e.payload?.event === 'target', WAIT_MS);
        assert.equal(event.payload.data.kind, c.target);
        assert.equal(fs.existsSync(setup.marker), false);
        // The warm-up waits 800 ms, probes without a prompt, then sends its one event.
        assert.ok(await until(() => setup.probes().length > 0), 'the warm-up did not probe');
        assert.ok(await until(() => setup.recorded('osascript').length >= c.osascript.length), 'the warm-up sent no event');
        // Having sent it, or deciding not to, the warm-up leaves no trace: a short pause for a call
        // that should not come.
        await pace(500);
        assert.deepEqual(setup.probes(), [{ bundle: c.marker, prompt: false }]);
        assert.deepEqual(setup.recorded('osascript'), c.osascript);
        assert.equal(targetEvents(setup.driver).length, 1);
      } finally {
        await setup.close();
        await Promise.all([ps.end(), id.end()]);
      }
    });
  }
});
