// The real program's tray icon in an X system tray (trayer) on a dark and on a light panel: the
// emblem must stand out from either, since an X tray draws it as it is. Pictures of both panels go
// to <build>/screenshots for a person to look at.
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import test from 'node:test';

import { buildDir } from '../support/paths.mjs';
import { startProgram, startXvfb } from '../support/program.mjs';
import { makeSandbox } from '../support/sandbox.mjs';
import { until } from '../support/wait.mjs';

function x11(display, command, args) {
  return execFileSync(command, args, { env: { ...process.env, DISPLAY: display }, stdio: ['ignore', 'pipe', 'ignore'] }).toString();
}

// The window of a trayer on the screen, or null.
function visibleTrayer(display) {
  try {
    return x11(display, 'xdotool', ['search', '--onlyvisible', '--class', 'trayer']).trim().split('\n')[0] || null;
  } catch {
    return null;
  }
}

// A panel of one solid colour holding the X system tray; resolves with the child and its window.
// trayer's own tint needs a root pixmap to blend with, so its colour comes from a GTK 2 theme file.
async function startPanel(display, colour, dir) {
  const rc = path.join(dir, `panel-${colour.slice(1)}.gtkrc`);
  fs.writeFileSync(rc, `style "panel" { bg[NORMAL] = "${colour}" }\nwidget_class "*" style "panel"\nclass "*" style "panel"\n`);
  const child = spawn(
    'trayer',
    ['--transparent', 'false', '--height', '40', '--widthtype', 'request', '--edge', 'bottom', '--align', 'right', '--SetDockType', 'false'],
    { env: { ...process.env, DISPLAY: display, GTK2_RC_FILES: rc }, stdio: 'ignore' },
  );
  let id = null;
  if (await until(() => (id = visibleTrayer(display)))) return { child, id };
  child.kill();
  throw new Error('trayer did not come up');
}

// The lightest and darkest grey of a picture, 0 to 1, and its width.
function greyRange(file) {
  const out = execFileSync('convert', [file, '-colorspace', 'gray', '-format', '%[fx:minima] %[fx:maxima] %w', 'info:']).toString();
  const [min, max, width] = out.trim().split(/\s+/).map(Number);
  return { min, max, width };
}

test('the tray icon shows on a dark panel and on a light one', async (t) => {
  const x = await startXvfb();
  t.after(() => x.stop());
  const sandbox = makeSandbox();
  t.after(() => sandbox.remove());
  const env = { ...sandbox.env };
  // No session bus: no status-notifier host, so the icon docks in the X tray.
  delete env.DBUS_SESSION_BUS_ADDRESS;
  const shots = path.join(buildDir, 'screenshots');
  execFileSync('mkdir', ['-p', shots]);

  for (const [name, tint, test] of [
    ['dark', '#202020', ({ max }) => max > 0.6],
    ['light', '#f0f0f0', ({ min }) => min < 0.4],
  ]) {
    const panel = await startPanel(x.display, tint, sandbox.tmp);
    const file = path.join(shots, `tray-${name}-panel.png`);
    const shoot = () => {
      execFileSync('import', ['-display', x.display, '-window', panel.id, file], { stdio: 'ignore' });
      return greyRange(file);
    };
    // Once trayer has painted the panel in one colour (an unpainted window shows black or the
    // screen's pattern).
    let empty;
    await until(() => {
      empty = shoot();
      return empty.max - empty.min < 0.02 && empty.max > 0.02;
    });
    assert.ok(!test(empty), `the empty ${name} panel already passes: grey ${JSON.stringify(empty)}`);
    const program = startProgram({ display: x.display, env });
    try {
      // Once the icon has docked and been drawn.
      let range;
      await until(() => {
        range = shoot();
        return range.width >= 24 && test(range);
      }, undefined, 100);
      assert.ok(range.width >= 24, `no icon docked in the ${name} panel`);
      assert.ok(test(range), `the icon does not stand out from the ${name} panel: grey ${JSON.stringify(range)}`);
    } finally {
      await program.stop();
      const gone = new Promise((resolve) => panel.child.once('exit', resolve));
      if (panel.child.kill()) await gone;
      // The next panel is found by its window: this one's must be off the screen first.
      await until(() => !visibleTrayer(x.display));
    }
  }
});
