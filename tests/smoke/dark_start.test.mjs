// A start is in its theme from the window's first frame: dark with the dark theme stored, or with
// "auto" while the system is dark (the desktop's colour scheme as its settings portal gives it, GTK
// prefers dark, or a dark GTK theme); light with the light theme
// stored even while GTK prefers dark. The window and the web view show the page's background in that
// theme until the page paints, and the page paints in it from its first frame, never passing through
// its own default scheme. The page's load is held until the window's first frame has been seen, then
// shots follow until one shows the host layer's painted chrome; the first and the last are kept in
// build/screenshots.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import test from 'node:test';

import { buildDir, repoDir } from '../support/paths.mjs';
import { mainWindow, startProgram, startXvfb, xdotool } from '../support/program.mjs';
import { startOnBus, startPrivateBus } from '../support/private_bus.mjs';
import { makeSandbox } from '../support/sandbox.mjs';
import { until } from '../support/wait.mjs';

// Printed once the host layer's chrome (its sheet with the palettes) is in the page and painted:
// by then the page has passed every scheme it shows on the way.
const PROBE = `(function wait() {
  if (!document.querySelector('.cbar')) return setTimeout(wait, 10);
  requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(() => console.log('PAGE-PAINTED'), 100)));
})();`;

// The page's background in each scheme, as the window paints it before the page.
const PALETTES = JSON.parse(fs.readFileSync(path.join(repoDir, 'client', 'palettes.json'), 'utf8'));
const background = (dark) => PALETTES[dark ? '2' : '4']['--bg'];

// Mean brightness of a shot, 0 black to 1 white.
const brightness = (file) => Number(execFileSync('convert', [file, '-colorspace', 'Gray', '-format', '%[fx:mean]', 'info:']).toString());

// The colour at the middle of a shot as #rrggbb.
const middle = (file) => '#' + execFileSync('convert', [file, '-gravity', 'center', '-crop', '1x1+0+0', '+repage', '-depth', '8', '-format', '%[hex:p{0,0}]', 'info:'])
  .toString().trim().slice(0, 6).toLowerCase();

// How many colours a shot holds: a few for the window's own background, many once text is drawn.
const colours = (file) => Number(execFileSync('identify', ['-format', '%k', file]).toString());

// A CSS colour "#fff" or "#0e0e0f" as #rrggbb.
const full = (hex) => (hex.length === 4 ? '#' + [...hex.slice(1)].map((d) => d + d).join('') : hex).toLowerCase();

function shoot(display, id, file) {
  try {
    execFileSync('import', ['-display', display, '-window', id, file], { stdio: 'ignore' });
    return true;
  } catch {
    return false; // the window is not drawable yet
  }
}

const DARK_GTK = '[Settings]\ngtk-application-prefer-dark-theme=1\n';
const cases = [
  { name: 'dark', settings: { theme: 'dark' }, dark: true },
  { name: 'auto-prefers-dark', settings: { theme: 'auto' }, gtkSettings: DARK_GTK, dark: true },
  // A dark GTK theme with no prefer-dark setting: the web view takes it as dark, so must the window.
  { name: 'auto-dark-gtk-theme', settings: { theme: 'auto' }, env: { GTK_THEME: 'Adwaita:dark' }, dark: true },
  // The desktop's own colour scheme (1: prefer dark), which GTK 3 and the web view never read.
  { name: 'auto-desktop-dark', settings: { theme: 'auto' }, portal: 1, dark: true },
  // Light stored while GTK prefers dark: the stored theme wins from the first frame, and the page
  // never shows its own default (dark) scheme on the way.
  { name: 'light', settings: { theme: 'light' }, gtkSettings: DARK_GTK, dark: false },
];

for (const c of cases) {
  test(`a start with the theme ${c.name} is ${c.dark ? 'dark' : 'light'} from the first frame`, async () => {
    const x = await startXvfb();
    const sandbox = makeSandbox();
    sandbox.writeSettings({ ...c.settings, dock: false });
    if (c.gtkSettings) {
      fs.mkdirSync(path.join(sandbox.configHome, 'gtk-3.0'), { recursive: true });
      fs.writeFileSync(path.join(sandbox.configHome, 'gtk-3.0', 'settings.ini'), c.gtkSettings);
    }
    const dir = path.join(buildDir, 'screenshots');
    fs.mkdirSync(dir, { recursive: true });
    const release = path.join(sandbox.tmp, 'release-page');
    const env = { ...sandbox.env, ...c.env, GLYPHARY_TEST_HOLD_PAGE: release };
    const bus = c.portal === undefined ? null : await startPrivateBus(sandbox, sandbox.env);
    const portal = bus && await startOnBus(bus.address, sandbox.env, 'fake-settings-portal', [String(c.portal)]);
    if (bus) env.DBUS_SESSION_BUS_ADDRESS = bus.address;
    const program = startProgram({ display: x.display, env, probe: PROBE });
    try {
      // The first frame: the window mapped and drawn (an X window not drawn yet shows black), no
      // page loaded. It must be the page's background in the theme, nothing else.
      const first = path.join(sandbox.tmp, 'first.png');
      // Edge docking is on until the page replays the stored `dock: false`, and the window, placed
      // at the screen's left edge, would slide into it while the page is held: the pointer rests on
      // the window from before it maps (moved while the program is connected, or the X server's
      // reset when its last client leaves puts it back).
      assert.ok(await until(() => mainWindow(x.display)), 'window main was never made');
      xdotool(x.display, ['mousemove', '200', '400']);
      let id;
      const drawn = await until(() => {
        id = mainWindow(x.display)?.mapped && mainWindow(x.display).id;
        return Boolean(id) && shoot(x.display, id, first) && middle(first) !== '#000000';
      });
      assert.ok(drawn, 'window main never showed a frame');
      assert.equal(middle(first), full(background(c.dark)), 'the first frame is the page background of the theme');
      assert.equal(program.lines.some((l) => l.includes('PAGE-PAINTED')), false, 'no page before the first frame');
      fs.copyFileSync(first, path.join(dir, `theme-start-${c.name}-first.png`));

      // Every frame from the page's load until one shows the painted chrome (the page reports its
      // paint a moment before the window shows it).
      fs.writeFileSync(release, '');
      const shots = [];
      const painted = await until(() => {
        const reported = program.lines.some((l) => l.includes('PAGE-PAINTED'));
        const file = path.join(sandbox.tmp, `shot-${shots.length}.png`);
        if (!shoot(x.display, id, file)) return false;
        shots.push(file);
        return reported && colours(file) > 16;
      }, undefined, 0);
      assert.ok(painted, 'the page never painted');
      for (const [k, file] of [first, ...shots].entries()) {
        const level = brightness(file);
        if (c.dark) assert.ok(level < 0.3, `shot ${k} of ${shots.length + 1} is light (${level.toFixed(2)})`);
        else assert.ok(level > 0.7, `shot ${k} of ${shots.length + 1} is dark (${level.toFixed(2)})`);
      }
      fs.copyFileSync(shots.at(-1), path.join(dir, `theme-start-${c.name}-painted.png`));
    } finally {
      await program.stop();
      portal?.kill();
      bus?.daemon.kill();
      x.stop();
      sandbox.remove();
    }
  });
}
