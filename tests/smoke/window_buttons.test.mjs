// The real program under Xvfb and openbox: the page draws close, minimise and maximise in the slot at
// the top left of the window, and clicking them with the real mouse iconifies, toggles maximisation
// and sends the window to the background while close-to-background is on: minimised while no tray
// host runs, hidden once one (trayer, an X system-tray owner) can show the tray icon.
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import test from 'node:test';

import { mainWindow, screenshot, startProgram, startXvfb, startTrayHost } from '../support/program.mjs';
import { makeSandbox } from '../support/sandbox.mjs';
import { pace, until } from '../support/wait.mjs';

const PROBE = `
(async () => {
  while (!document.getElementById('cWinMax')) await new Promise((r) => setTimeout(r, 50));
  const buttons = ['cWinClose', 'cWinMin', 'cWinMax'].map((id) => {
    const el = document.getElementById(id);
    const r = el.getBoundingClientRect();
    const visible = el.contains(document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2));
    return { id, title: el.title, x: r.left + r.width / 2, y: r.top + r.height / 2, right: r.right, bottom: r.bottom, visible };
  });
  console.log('BUTTONS ' + JSON.stringify(buttons));
})();
`;

function x11(display, command, args) {
  return execFileSync(command, args, { env: { ...process.env, DISPLAY: display } }).toString();
}

function geometry(display, id) {
  const out = x11(display, 'xdotool', ['getwindowgeometry', '--shell', id]);
  const value = (key) => Number(out.match(new RegExp(`^${key}=(-?\\d+)`, 'm'))[1]);
  return { x: value('X'), y: value('Y'), width: value('WIDTH'), height: value('HEIGHT') };
}

function state(display, id) {
  const wm = x11(display, 'xprop', ['-id', id, 'WM_STATE', '_NET_WM_STATE']);
  return {
    iconic: /window state: Iconic/.test(wm),
    maximized: /_NET_WM_STATE_MAXIMIZED_VERT/.test(wm) && /_NET_WM_STATE_MAXIMIZED_HORZ/.test(wm),
    mapped: Boolean(mainWindow(display)?.mapped),
  };
}

async function expectState(display, id, wanted, what) {
  let last;
  const reached = () => {
    last = state(display, id);
    return Object.entries(wanted).every(([key, value]) => last[key] === value);
  };
  if (await until(reached, undefined, 100)) return;
  assert.fail(`${what}: window main is ${JSON.stringify(last)}, expected ${JSON.stringify(wanted)}`);
}

// The middle of the program's icon docked in the tray host's panel, in screen pixels, or null.
function trayIcon(display) {
  const tree = x11(display, 'xwininfo', ['-root', '-tree']).split('\n');
  const panel = tree.findIndex((line) => /\("panel" "trayer"\)/.test(line));
  if (panel < 0) return null;
  const depth = (line) => line.length - line.trimStart().length;
  for (let i = panel + 1; i < tree.length && depth(tree[i]) > depth(tree[panel]); i++) {
    const m = /"Glyphary":.*\s(\d+)x(\d+)\+-?\d+\+-?\d+\s+\+(-?\d+)\+(-?\d+)$/.exec(tree[i]);
    if (m) return { x: Number(m[3]) + Number(m[1]) / 2, y: Number(m[4]) + Number(m[2]) / 2 };
  }
  return null;
}

// Clicks a button at its place in the page, wherever the window stands now.
function click(display, id, button) {
  const at = geometry(display, id);
  x11(display, 'xdotool', ['mousemove', String(Math.round(at.x + button.x)), String(Math.round(at.y + button.y)), 'click', '1']);
}

test('the window buttons in the top-left slot minimise, toggle maximisation and close to the background', async () => {
  const x = await startXvfb();
  const wm = spawn('openbox', ['--sm-disable'], { env: { ...process.env, DISPLAY: x.display }, stdio: 'ignore' });
  const sandbox = makeSandbox();
  const env = { ...sandbox.env };
  delete env.DBUS_SESSION_BUS_ADDRESS;
  const program = startProgram({ display: x.display, env, probe: PROBE });
  let tray;
  try {
    const line = await program.waitForLine(/BUTTONS /);
    const buttons = JSON.parse(line.slice(line.indexOf('BUTTONS ') + 8));
    const [close, minimise, maximise] = buttons;
    assert.deepEqual(buttons.map((b) => b.title), ['关闭', '最小化', '最大化']);
    for (const b of buttons) {
      assert.ok(b.visible, `${b.id} is covered`);
      assert.ok(b.right <= 88 && b.bottom <= 30, `${b.id} lies outside the slot: ${JSON.stringify(b)}`);
    }
    let main;
    await until(() => (main = mainWindow(x.display))?.mapped);
    assert.ok(main?.mapped, 'window main is not on the screen');
    // The pointer over the buttons shows their symbols: the screen is taken once the dash of 最小化
    // darkens the middle of its yellow dot.
    const at = geometry(x.display, main.id);
    const [px, py] = [Math.round(at.x + minimise.x), Math.round(at.y + minimise.y)];
    x11(x.display, 'xdotool', ['mousemove', String(px), String(py)]);
    const symbolShown = () => {
      const file = screenshot(x.display, 'window-buttons');
      return Number(x11(x.display, 'convert', [file, '-crop', `5x5+${px - 2}+${py - 2}`, '-colorspace', 'gray', '-format', '%[fx:minima]', 'info:'])) < 0.65;
    };
    assert.ok(await until(symbolShown, undefined, 200), 'the pointer over the buttons shows no symbols');

    click(x.display, main.id, minimise);
    await expectState(x.display, main.id, { iconic: true }, 'after 最小化');
    x11(x.display, 'xdotool', ['windowactivate', main.id]);
    await expectState(x.display, main.id, { iconic: false, mapped: true }, 'after bringing it back');

    const before = geometry(x.display, main.id);
    // Clicks come at a person's pace.
    await pace(300);
    click(x.display, main.id, maximise);
    await expectState(x.display, main.id, { maximized: true }, 'after 最大化');
    const large = geometry(x.display, main.id);
    assert.ok(large.width > before.width && large.height > before.height, `${JSON.stringify(before)} -> ${JSON.stringify(large)}`);
    await pace(300);
    click(x.display, main.id, maximise);
    await expectState(x.display, main.id, { maximized: false }, 'after 还原');
    await pace(300);

    // No tray host: the window stays in reach on the task bar.
    click(x.display, main.id, close);
    await expectState(x.display, main.id, { iconic: true, mapped: false }, 'after 关闭 with no tray host');
    // The window comes back: the program outlived the close.
    x11(x.display, 'xdotool', ['windowactivate', main.id]);
    await expectState(x.display, main.id, { iconic: false, mapped: true }, 'after bringing it back');
    assert.equal(program.child.exitCode, null, 'closing ended the program with close-to-background on');

    // With a tray host the tray icon brings it back: hidden, not minimised.
    tray = await startTrayHost(x.display);
    let icon;
    assert.ok(await until(() => (icon = trayIcon(x.display))), 'the tray icon never docked');
    await pace(300);
    click(x.display, main.id, close);
    await expectState(x.display, main.id, { iconic: false, mapped: false }, 'after 关闭 with a tray host');
    x11(x.display, 'xdotool', ['mousemove', String(Math.round(icon.x)), String(Math.round(icon.y)), 'click', '1']);
    await expectState(x.display, main.id, { iconic: false, mapped: true }, 'after a click on the tray icon');
    assert.equal(program.child.exitCode, null, 'closing ended the program with close-to-background on');
  } finally {
    await program.stop();
    tray?.kill();
    wm.kill();
    x.stop();
    sandbox.remove();
  }
});
