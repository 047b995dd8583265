// Recording the global shortcut in the real program under Xvfb with openbox: real key presses from
// xdotool, Super included (WebKitGTK reports it without `metaKey`), reach the sheet and register;
// while recording, the current shortcut does not hide the window; afterwards it toggles it.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import test from 'node:test';

import { mainWindow, pageSteps, startProgram, startXvfb, stepProbe, untilMainMapped, windowShot, xdotool } from '../support/program.mjs';
import { makeSandbox } from '../support/sandbox.mjs';
import { until } from '../support/wait.mjs';

function probe(goDir, settingsFile) {
  return stepProbe(goDir, `
    const sheet = () => ({ button: $('#hkBtn').textContent, msg: $('#hkMsg').textContent, item: $('#cWinMi .k').textContent });
    const storedHotkey = async () => {
      const text = await shell.invoke('native', { m: 'readText', a: { path: ${JSON.stringify(settingsFile)} } });
      return text ? JSON.parse(text).hotkey : null;
    };
    // The \`hotkey\` calls leaving the page, each marked once answered: the test presses keys only once
    // the native side has dropped the shortcut.
    const hotkeyCalls = [];
    const proto = Object.getPrototypeOf(window.webkit.messageHandlers.shell);
    const post = proto.postMessage;
    proto.postMessage = function (message) {
      const reply = post.call(this, message);
      const sent = typeof message === 'string' ? JSON.parse(message) : message;
      if (sent && sent.cmd === 'native' && sent.args && sent.args.m === 'hotkey') {
        const call = { accel: sent.args.a.accel, done: false };
        hotkeyCalls.push(call);
        Promise.resolve(reply).then(() => (call.done = true), () => (call.done = true));
      }
      return reply;
    };
    const cleared = (from) => until(() => hotkeyCalls.slice(from).some((c) => c.accel === '' && c.done));
    if (!(await until(() => $('#loading').classList.contains('hide') && document.querySelector('#list .row')))) throw new Error('no rows');
    // The tour, if any, covers the panel as the loading overlay goes.
    if ($('#tour') && $('#tour').classList.contains('show')) $('#tourSkip').click();
    $('#more [data-a="clientWin"]').click();
    if (!(await until(() => $('#cWinSet').classList.contains('show')))) throw new Error('no shortcut sheet');
    let from = hotkeyCalls.length;
    $('#hkBtn').click();
    await cleared(from);
    await step('recording', sheet());
    await until(() => $('#hkBtn').textContent === 'Alt+Super+Z');
    await until(async () => (await storedHotkey()) === 'Alt+Super+KeyZ');
    await step('recorded', { ...sheet(), stored: await storedHotkey() });

    from = hotkeyCalls.length;
    $('#hkBtn').click();
    await cleared(from);
    await step('again', { ...sheet(), calls: hotkeyCalls.map((c) => c.accel) });
    await until(() => $('#hkBtn').textContent === 'Alt+Super+Z');
    await step('recordedAgain', { ...sheet(), stored: await storedHotkey() });
`);
}

test('alt+super+z recorded from the keyboard registers, does not hide the window while recording, then toggles it', async () => {
  const x = await startXvfb({ windowManager: 'openbox' });
  const sandbox = makeSandbox('hotkey-record-');
  const { shared } = sandbox;
  fs.mkdirSync(shared, { recursive: true, mode: 0o700 });
  fs.writeFileSync(path.join(shared, 'library.json'), JSON.stringify({ first: { earlier: 1 } }));
  const settingsFile = path.join(shared, 'client.json');
  // Edge docking stays out of the way of the window states this test looks at.
  fs.writeFileSync(settingsFile, JSON.stringify({ dock: false }));
  const goDir = sandbox.goFolder();
  const program = startProgram({ display: x.display, env: sandbox.env, probe: probe(goDir, settingsFile) });
  const steps = pageSteps(program, goDir);
  const seen = {};
  const press = () => {
    const win = mainWindow(x.display);
    xdotool(x.display, ['windowactivate', '--sync', win.id]);
    xdotool(x.display, ['key', 'alt+super+z']);
  };
  try {
    for (let name = ''; name !== 'recordedAgain';) {
      let data;
      [name, data] = await steps.next();
      seen[name] = data;
      if (name === 'recording') {
        windowShot(x.display, 'hotkey-sheet-recording');
        press();
      }
      if (name === 'recorded') windowShot(x.display, 'hotkey-sheet-recorded');
      if (name === 'again') press();
      // The page has recorded the press, so the program has handled it: had the old shortcut
      // still been held, the press would have gone to it instead.
      if (name === 'recordedAgain') seen.again.mappedAfter = mainWindow(x.display).mapped;
      steps.answer(name);
    }
    // Now registered: the shortcut hides the focused window in front, and brings it back.
    press();
    seen.hidden = await untilMainMapped(x.display, false);
    xdotool(x.display, ['key', 'alt+super+z']);
    seen.shown = await untilMainMapped(x.display, true);
  } finally {
    await program.stop();
    x.stop();
    sandbox.remove();
  }
  assert.equal(seen.recording.button, '请按组合键…');
  assert.deepEqual(seen.recorded, { button: 'Alt+Super+Z', msg: '已设置：Alt+Super+Z', item: 'Alt+Super+Z', stored: 'Alt+Super+KeyZ' });
  assert.equal(seen.again.button, '请按组合键…');
  assert.deepEqual(seen.again.calls, ['', 'Alt+Super+KeyZ', '']);
  assert.equal(seen.again.mappedAfter, true, 'the shortcut hid the window while recording');
  assert.deepEqual(seen.recordedAgain, { button: 'Alt+Super+Z', msg: '已设置：Alt+Super+Z', item: 'Alt+Super+Z', stored: 'Alt+Super+KeyZ' });
  assert.equal(seen.hidden, true, 'the shortcut did not hide the window');
  assert.equal(seen.shown, true, 'the shortcut did not bring the window back');
});
