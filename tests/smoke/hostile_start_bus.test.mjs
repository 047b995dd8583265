// A start on a session bus that takes connections and never answers, as a stopped or wedged bus
// daemon does: the window and its list still come, with the accessibility bridge on as for a user.
// Screenshot in <build>/screenshots/hostile-stuck-bus.png.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import net from 'node:net';
import path from 'node:path';
import test from 'node:test';

import { startProgram, startXvfb, stepProbe, windowShot } from '../support/program.mjs';
import { makeSandbox } from '../support/sandbox.mjs';

test('a session bus that never answers: the window shows its list', async () => {
  const x = await startXvfb();
  const sandbox = makeSandbox('hostile-bus-');
  sandbox.writeSettings({ theme: 'light', dock: false });
  const held = [];
  const stuck = net.createServer((connection) => held.push(connection));
  await new Promise((resolve) => stuck.listen(path.join(sandbox.runtimeDir, 'bus'), resolve));
  const env = { ...sandbox.env };
  delete env.DBUS_SESSION_BUS_ADDRESS;
  delete env.AT_SPI_BUS_ADDRESS;
  const goDir = sandbox.goFolder();
  const program = startProgram({
    display: x.display,
    env,
    accessibilityBridge: true,
    probe: stepProbe(goDir, `
      const booted = await until(() => $('#loading').classList.contains('hide') && document.querySelector('#list .row'));
      // The boot opens the tour in the same turn as it hides the overlay.
      if ($('#tour').classList.contains('show')) $('#tourSkip').click();
      await step('shown', { booted, rows: document.querySelectorAll('#list .row').length });
`),
  });
  try {
    const line = await program.waitForLine(/STEP (shown|failed) /);
    assert.doesNotMatch(line, /STEP failed/);
    const seen = JSON.parse(line.slice(line.indexOf('STEP shown ') + 11));
    assert.equal(seen.booted, true);
    assert.ok(seen.rows > 5, `rows are painted: ${seen.rows}`);
    assert.ok(held.length > 0, 'the bus was not asked');
    assert.ok(program.lines.some((l) => /会话总线没有应答/.test(l)), program.lines.join('\n'));
    assert.ok(fs.existsSync(windowShot(x.display, 'hostile-stuck-bus')));
    fs.writeFileSync(path.join(goDir, 'go-shown'), '');
  } finally {
    await program.stop();
    for (const connection of held) connection.destroy();
    stuck.close();
    x.stop();
    sandbox.remove();
  }
});
