// The real program under Xvfb: closing window main hides it while close-to-background is on and a
// tray host can bring it back (minimises it when none runs), the global shortcut and the quit key
// show and hide it, and quitting ends the process with code 0.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import test from 'node:test';

import { mainWindow, screenshot, startProgram, startTrayHost, startXvfb, untilMainMapped } from '../support/program.mjs';
import { makeSandbox } from '../support/sandbox.mjs';

// The page walks through its part and waits, by polling the window, for each step the test takes.
const PROBE = `
(async () => {
  const shell = window.__SHELL__;
  const visible = () => shell.invoke('plugin:window|is_visible', {});
  const soon = () => new Promise((r) => setTimeout(r, 100));
  const until = async (wanted) => { while ((await visible()) !== wanted) await soon(); };
  // Shown and holding the keyboard focus, which the shortcut and the quit key act on.
  const focused = async () => { await until(true); while (!document.hasFocus()) await soon(); };
  await shell.invoke('native', { m: 'hotkey', a: { accel: 'Control+Alt+KeyG' } });
  console.log('STEP ready');
  await shell.invoke('plugin:window|close', {});
  console.log('STEP closed ' + (await visible()));
  await focused();
  console.log('STEP shown');
  await until(false);
  console.log('STEP toggled off');
  await focused();
  console.log('STEP toggled on');
  await until(false);
  console.log('STEP hidden');
  await until(true);
  console.log('STEP shown again');
  await shell.invoke('native', { m: 'closeToBg', a: { on: false } });
  console.log('STEP closing');
  shell.invoke('plugin:window|close', {});
})();
`;

const CLOSE_PROBE = `
(async () => {
  await window.__SHELL__.invoke('plugin:window|close', {});
  console.log('STEP closed ' + (await window.__SHELL__.invoke('plugin:window|is_visible', {})));
})();
`;

const QUIT_PROBE = `
(async () => {
  console.log('STEP quitting');
  console.log('QUIT ' + JSON.stringify(await window.__SHELL__.invoke('native', { m: 'quit', a: {} })));
})();
`;

async function expectMapped(display, mapped, what) {
  if (!(await untilMainMapped(display, mapped))) assert.fail(`window main is ${mapped ? 'not shown' : 'still shown'} ${what}`);
}

function press(display, keys) {
  execFileSync('xdotool', ['key', keys], { env: { ...process.env, DISPLAY: display } });
}

test('closing hides while close-to-background is on and a tray host runs; the shortcut, the quit key and a later close act on it', async () => {
  const x = await startXvfb();
  const tray = await startTrayHost(x.display);
  const sandbox = makeSandbox();
  const program = startProgram({ display: x.display, env: sandbox.env, probe: PROBE });
  try {
    await program.waitForLine(/STEP ready/);
    assert.match(await program.waitForLine(/STEP closed/), /STEP closed false/);
    await expectMapped(x.display, false, 'after the close request');
    assert.equal(program.child.exitCode, null, 'the program ended on a close with close-to-background on');

    // One press brings it back. xdotool's first key on a fresh X server rewrites the keyboard map
    // just before pressing, so the shortcut's grab is renewed while the keys go down: a grab let
    // go for that moment loses the press on a busy machine.
    press(x.display, 'ctrl+alt+g');
    await expectMapped(x.display, true, 'after the shortcut');
    await program.waitForLine(/STEP shown/);
    screenshot(x.display, 'shell-window-shown-again');

    // In front and focused: the shortcut hides it; pressed again it comes back.
    press(x.display, 'ctrl+alt+g');
    await program.waitForLine(/STEP toggled off/);
    await expectMapped(x.display, false, 'after the shortcut on the focused window');
    press(x.display, 'ctrl+alt+g');
    await program.waitForLine(/STEP toggled on/);
    await expectMapped(x.display, true, 'after the shortcut on the hidden window');

    // The quit key reaches the focused window's menu accelerator: hidden, not quit.
    press(x.display, 'ctrl+q');
    await program.waitForLine(/STEP hidden/);
    await expectMapped(x.display, false, 'after the quit key');
    assert.equal(program.child.exitCode, null, 'the quit key ended the program with close-to-background on');

    press(x.display, 'ctrl+alt+g');
    await program.waitForLine(/STEP shown again/);
    await program.waitForLine(/STEP closing/);
    assert.ok(await program.ended(), 'the close did not end the program');
    assert.equal(program.child.exitCode, 0);
    assert.ok(!program.lines.some((l) => /启动设置失败/.test(l)), program.lines.join('\n'));
  } finally {
    await program.stop();
    tray.kill();
    x.stop();
    sandbox.remove();
  }
});

test('with no tray host a close with close-to-background on never takes the window off the screen', async () => {
  const x = await startXvfb();
  const sandbox = makeSandbox();
  const env = { ...sandbox.env };
  delete env.DBUS_SESSION_BUS_ADDRESS;
  const program = startProgram({ display: x.display, env, probe: CLOSE_PROBE });
  try {
    await expectMapped(x.display, true, 'at start');
    // Minimised rather than hidden; with no window manager to iconify it, it stays where it was.
    // The page's look at the window, asked after the close was answered, has gone through the same
    // queue as the close, so the window is checked once the program is done with it.
    assert.match(await program.waitForLine(/STEP closed/), /STEP closed true/);
    assert.ok(mainWindow(x.display)?.mapped, 'window main left the screen with no tray icon to bring it back');
    assert.equal(program.child.exitCode, null, 'the program ended on a close with close-to-background on');
  } finally {
    await program.stop();
    x.stop();
    sandbox.remove();
  }
});

test('the native quit ends the program with code 0 although close-to-background is on; menus and tray build without a tray host', async () => {
  const x = await startXvfb();
  const sandbox = makeSandbox();
  // No session bus, so no status-notifier host: the tray must still come up.
  const env = { ...sandbox.env };
  delete env.DBUS_SESSION_BUS_ADDRESS;
  const program = startProgram({ display: x.display, env, probe: QUIT_PROBE });
  try {
    await program.waitForLine(/STEP quitting/);
    assert.ok(await program.ended(), 'quit did not end the program');
    assert.equal(program.child.exitCode, 0);
    assert.ok(!program.lines.some((l) => /启动设置失败/.test(l)), program.lines.join('\n'));
    const icon = path.join(env.XDG_RUNTIME_DIR, 'glyphary', 'glyphary-tray.png');
    const png = fs.readFileSync(icon);
    assert.equal(png.subarray(1, 4).toString(), 'PNG');
    assert.deepEqual([png.readUInt32BE(16), png.readUInt32BE(20), png[24], png[25]], [36, 36, 8, 6]);
  } finally {
    await program.stop();
    x.stop();
    sandbox.remove();
  }
});
