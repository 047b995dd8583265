// The CorelDRAW driver inside the real program, GTK's accessibility bridge on: the driver talks to
// the simulated CorelDRAW over an accessibility-bus connection of its own (its worker process), so
// GTK's bridge keeps the program's own connection on the main thread and the program's accessible
// tree stays readable from outside.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import test from 'node:test';

import { screenshot, startProgram } from '../support/program.mjs';
import { startDesktop, startSimulatedCorelDraw, writeWorkspace } from '../support/simulated_coreldraw/session.mjs';
import { WAIT_MS } from '../support/wait.mjs';

const FAMILIES = ['文泉驿微米黑', 'WenQuanYi Micro Hei', 'DejaVu Sans'];

// Applies a face through the program's own native method once the host has taken the simulated
// program as its target: a try-font start succeeds (or the one bound has passed, and the apply
// says why it fails).
const PROBE = `
(async () => {
  const cdr = (action, payload) =>
    window.__SHELL__.invoke('native', { m: 'cdr', a: { action, payload } }).then((value) => ({ value }), (error) => ({ error: String(error) }));
  for (const end = Date.now() + ${WAIT_MS}; Date.now() < end && (await cdr('trialStart', {})).error;) {
    await new Promise((r) => setTimeout(r, 100));
  }
  await cdr('trialEnd', { keep: true });
  console.log('CDR ' + JSON.stringify(await cdr('apply', { ps: 'DejaVuSans-Bold' })));
})();
`;

// From outside: the program's accessible windows, and every connection on the accessibility bus
// with the process that owns it.
const READER = `
import json, sys
import gi
gi.require_version('Atspi', '2.0')
from gi.repository import Atspi, Gio, GLib
pid = int(sys.argv[1])
out = {'windows': None, 'connections': []}
desktop = Atspi.get_desktop(0)
for i in range(desktop.get_child_count()):
    app = desktop.get_child_at_index(i)
    try:
        if app is None or app.get_process_id() != pid:
            continue
        out['windows'] = [{'role': w.get_role_name(), 'name': w.get_name()}
                          for w in (app.get_child_at_index(j) for j in range(app.get_child_count())) if w]
    except GLib.Error:
        pass
session = Gio.bus_get_sync(Gio.BusType.SESSION, None)
address = session.call_sync('org.a11y.Bus', '/org/a11y/bus', 'org.a11y.Bus', 'GetAddress', None,
                            GLib.VariantType('(s)'), 0, 3000, None).unpack()[0]
flags = Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION
bus = Gio.DBusConnection.new_for_address_sync(address, flags, None, None)
names = bus.call_sync('org.freedesktop.DBus', '/org/freedesktop/DBus', 'org.freedesktop.DBus', 'ListNames', None,
                      GLib.VariantType('(as)'), 0, 3000, None).unpack()[0]
for name in names:
    if not name.startswith(':'):
        continue
    try:
        owner = bus.call_sync('org.freedesktop.DBus', '/org/freedesktop/DBus', 'org.freedesktop.DBus',
                              'GetConnectionUnixProcessID', GLib.Variant('(s)', (name,)), GLib.VariantType('(u)'),
                              0, 3000, None).unpack()[0]
    except GLib.Error:
        continue
    out['connections'].append({'name': name, 'pid': owner})
print(json.dumps(out))
`;

// The process's command name and parent, from /proc.
function processOf(pid) {
  try {
    const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
    const close = stat.lastIndexOf(')');
    return { pid, comm: stat.slice(stat.indexOf('(') + 1, close), parent: Number(stat.slice(close + 2).split(' ')[1]) };
  } catch {
    return { pid, comm: '', parent: 0 };
  }
}

test('the driver in the program with GTK’s accessibility bridge on', { timeout: 3 * WAIT_MS }, async (t) => {
  const desktop = await startDesktop();
  t.after(() => desktop.stop());
  const sim = await startSimulatedCorelDraw({ env: desktop.env, dir: desktop.sandbox.tmp, config: { families: FAMILIES, familyField: true } });
  t.after(() => sim.stop());
  const workspace = path.join(desktop.sandbox.tmp, 'workspace.json');
  writeWorkspace(workspace, sim.pid);

  const program = startProgram({
    display: desktop.display,
    env: { ...desktop.env, GLYPHARY_TEST_WORKSPACE: workspace },
    probe: PROBE,
    accessibilityBridge: true,
  });
  t.after(() => program.stop());
  const line = await program.waitForLine(/CDR /, 2 * WAIT_MS);
  const answer = JSON.parse(line.slice(line.indexOf('CDR ') + 4));
  assert.deepEqual(answer, { value: { count: 1, unit: '处文字' } });
  const state = await sim.command('state');
  assert.deepEqual([state.family, state.familyField, state.style], ['DejaVu Sans', 'DejaVu Sans', '粗体']);
  screenshot(desktop.display, 'coreldraw-driver-in-program');

  // Read from outside while the driver still holds its connection.
  const read = JSON.parse(
    execFileSync('/usr/bin/python3', ['-c', READER, String(program.child.pid)], { env: desktop.env, timeout: 60000 }).toString(),
  );
  assert.ok(
    read.windows?.some((w) => w.role === 'frame' && w.name === 'Glyphary'),
    `the program's own tree does not answer: ${JSON.stringify(read.windows)}`,
  );
  const owners = read.connections.map(({ pid }) => processOf(pid));
  const worker = owners.find((p) => p.comm === 'glyphary-atspi' && p.parent === program.child.pid);
  assert.ok(worker, `no accessibility-bus connection of the driver's own: ${JSON.stringify(owners)}`);
  // GTK's bridge has the program's connection to itself.
  assert.ok(owners.some((p) => p.pid === program.child.pid), `the program has no connection of its own: ${JSON.stringify(owners)}`);
});
