// One running copy under Xvfb: a second start hands over and ends with code 0, and the first
// copy's window, hidden by a close, comes back mapped and on top; after kill -9 of the first, the
// next start runs normally.
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import test from 'node:test';

import { findWindows, mainWindow, screenshot, startProgram, startTrayHost, startXvfb } from '../support/program.mjs';
import { makeSandbox } from '../support/sandbox.mjs';
import { until } from '../support/wait.mjs';

const PROBE = `
(async () => {
  const shell = window.__SHELL__;
  console.log('STEP ready');
  await shell.invoke('plugin:window|close', {});
  console.log('STEP closed ' + (await shell.invoke('plugin:window|is_visible', {})));
})();
`;

// The top-level windows that are mapped, from the top of the stacking order down (the order
// xwininfo lists the root's children in).
function mappedStack(display) {
  const out = execFileSync('xwininfo', ['-root', '-children', '-display', display]).toString();
  const ids = [...out.matchAll(/^\s+(0x[0-9a-f]+)\s/gm)].map((m) => m[1]);
  return ids.filter((id) => /IsViewable/.test(execFileSync('xwininfo', ['-id', id, '-display', display]).toString()));
}

async function expect(what, check) {
  if (!(await until(check, undefined, 100))) assert.fail(what);
}

// The exit code of a start that should hand over and end, once it has ended.
async function exitCode(program) {
  const ended = await program.ended();
  return ended ? ended.code : 'still running';
}

test('a second start hands over to the first, whose hidden window comes back on top', async () => {
  const x = await startXvfb();
  const sandbox = makeSandbox();
  // With a tray host the close hides the window, which the hand-over must bring back.
  const tray = await startTrayHost(x.display);
  const first = startProgram({ display: x.display, env: sandbox.env, probe: PROBE });
  let cover;
  let third;
  try {
    await first.waitForLine(/STEP ready/);
    assert.match(await first.waitForLine(/STEP closed/), /STEP closed false/);
    await expect('window main stayed mapped after the close', () => mainWindow(x.display)?.mapped === false);

    // Another window above where window main will come back.
    cover = spawn('xmessage', ['-display', x.display, '-geometry', '1200x900+0+0', 'cover'], { stdio: 'ignore' });
    await expect('the covering window never appeared', () => mappedStack(x.display).length > 0);

    // The second start shares only the runtime folder, so whatever it wrote before handing over
    // would show in its own folders.
    const own = makeSandbox();
    const second = startProgram({ display: x.display, env: { ...own.env, XDG_RUNTIME_DIR: sandbox.runtimeDir } });
    assert.equal(await exitCode(second), 0, second.lines.join('\n'));
    const written = fs.readdirSync(own.root, { recursive: true }).filter((name) => fs.statSync(path.join(own.root, name)).isFile());
    own.remove();
    assert.deepEqual(written, [], 'the second start wrote files before handing over');

    await expect('window main was not shown again', () => mainWindow(x.display)?.mapped === true);
    const main = mainWindow(x.display);
    await expect('window main is not on top', () => {
      const stack = mappedStack(x.display);
      return stack.length > 0 && Number(stack[0]) === Number(main.id);
    });
    screenshot(x.display, 'single-instance-handed-over');
    assert.equal(first.child.exitCode, null);

    // A copy killed outright leaves its lock and socket behind; neither blocks the next start.
    process.kill(-first.child.pid, 'SIGKILL');
    await first.exited;
    third = startProgram({ display: x.display, env: sandbox.env, probe: "console.log('STEP third ready');" });
    await third.waitForLine(/STEP third ready/);
    assert.equal(third.child.exitCode, null);
  } finally {
    cover?.kill();
    tray.kill();
    await third?.stop();
    await first.stop();
    x.stop();
    sandbox.remove();
  }
});

// Without a runtime folder the running copy is found through the home folder's own state folder:
// another user's "glyphary-<uid>" planted in the shared temporary folder sends each start to a
// fresh folder of its own, yet the second start still hands over, and the first's fresh folder goes
// with it when SIGTERM ends it.
test('a folder planted in the shared temporary folder cannot make two copies run', async () => {
  const x = await startXvfb();
  const sandbox = makeSandbox();
  const env = { ...sandbox.env };
  delete env.XDG_RUNTIME_DIR;
  fs.chmodSync(sandbox.tmp, 0o1777);
  const planted = path.join(sandbox.tmp, `glyphary-${process.getuid()}`);
  fs.mkdirSync(planted);
  fs.chmodSync(planted, 0o777);
  if (process.getuid() === 0) fs.chownSync(planted, 65534, 65534);
  const fresh = () => fs.readdirSync(sandbox.tmp).filter((name) => /^glyphary-/.test(name) && path.join(sandbox.tmp, name) !== planted);
  const first = startProgram({ display: x.display, env, probe: "console.log('STEP ready');" });
  try {
    await first.waitForLine(/STEP ready/);
    assert.equal(fresh().length, 1, 'the first start made no fresh folder of its own');

    const second = startProgram({ display: x.display, env });
    assert.equal(await exitCode(second), 0, second.lines.join('\n'));
    const mains = findWindows(x.display, '^Glyphary$').filter((w) => w.role === 'main');
    assert.equal(mains.length, 1);
    screenshot(x.display, 'single-instance-planted-tmp');

    assert.deepEqual(await first.stop(), { code: null, signal: 'SIGTERM' });
    assert.deepEqual(fresh(), [], 'the fresh folder stayed after SIGTERM');
    assert.deepEqual(fs.readdirSync(planted), []);
  } finally {
    await first.stop();
    x.stop();
    sandbox.remove();
  }
});
