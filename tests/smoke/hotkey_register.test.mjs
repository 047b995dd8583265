// The real program registers the global shortcut with the X server's key grab.
import assert from 'node:assert/strict';
import test from 'node:test';

import { startProgram, startXvfb } from '../support/program.mjs';
import { makeSandbox } from '../support/sandbox.mjs';

const PROBE = `
(async () => {
  const ask = (accel) => window.__SHELL__.invoke('native', { m: 'hotkey', a: { accel } })
    .then((value) => ({ value }), (error) => ({ error: String(error) }));
  const report = [];
  for (const accel of ['Control+Alt+KeyK', ' Control+Alt+KeyK ', 'Alt+Super+F5', 'Control+Nope', '']) report.push(await ask(accel));
  console.log('HOTKEYS ' + JSON.stringify(report));
})();
`;

test('hotkey registers, re-registers and refuses bad text in the program', async () => {
  const x = await startXvfb();
  const sandbox = makeSandbox();
  const program = startProgram({ display: x.display, env: sandbox.env, probe: PROBE });
  try {
    const line = await program.waitForLine(/HOTKEYS /, 30000);
    const report = JSON.parse(line.slice(line.indexOf('HOTKEYS ') + 8));
    assert.deepEqual(report.slice(0, 3), [{ value: true }, { value: true }, { value: true }]);
    assert.match(report[3].error, /^快捷键写法不对：.*"Nope"/);
    assert.deepEqual(report[4], { value: true });
  } finally {
    await program.stop();
    x.stop();
    sandbox.remove();
  }
});
