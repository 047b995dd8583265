// A start is in the stored theme from the window's first frame: dark with the dark theme stored (or
// "auto" while GTK prefers dark), light with the light theme stored even while GTK prefers dark. The
// window and the web view show the page's background in that theme until the page paints, and the
// page paints in it from its first frame, never passing through its own default scheme. Shots from
// the moment the window maps until the host layer's chrome has painted; the first and the last are
// kept in build/screenshots.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import test from 'node:test';

import { buildDir } from '../support/paths.mjs';
import { mainWindow, startProgram, startXvfb } from '../support/program.mjs';
import { makeSandbox } from '../support/sandbox.mjs';

// Printed once the host layer's chrome (its sheet with the palettes) is in the page and painted:
// by then the page has passed every scheme it shows on the way.
const PROBE = `(function wait() {
  if (!document.querySelector('.cbar')) return setTimeout(wait, 10);
  requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(() => console.log('PAGE-PAINTED'), 100)));
})();`;

// Mean brightness of a shot, 0 black to 1 white.
const brightness = (file) => Number(execFileSync('convert', [file, '-colorspace', 'Gray', '-format', '%[fx:mean]', 'info:']).toString());

function shoot(display, id, file) {
  try {
    execFileSync('import', ['-display', display, '-window', id, file], { stdio: 'ignore' });
    return true;
  } catch {
    return false; // the window is not drawable yet
  }
}

const cases = [
  { name: 'dark', settings: { theme: 'dark' }, dark: true },
  { name: 'auto-prefers-dark', settings: { theme: 'auto' }, gtkSettings: '[Settings]\ngtk-application-prefer-dark-theme=1\n', dark: true },
  // Light stored while GTK prefers dark: the stored theme wins from the first frame, and the page
  // never shows its own default (dark) scheme on the way.
  { name: 'light', settings: { theme: 'light' }, gtkSettings: '[Settings]\ngtk-application-prefer-dark-theme=1\n', dark: false },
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
    const program = startProgram({ display: x.display, env: sandbox.env, probe: PROBE });
    try {
      const deadline = Date.now() + 60000;
      let id;
      while (!(id = mainWindow(x.display)?.mapped && mainWindow(x.display).id)) {
        assert.ok(Date.now() < deadline, 'window main never mapped');
        await new Promise((resolve) => setTimeout(resolve, 10));
      }
      const shots = [];
      let painted = false;
      while (!painted) {
        painted = program.lines.some((l) => l.includes('PAGE-PAINTED'));
        assert.ok(Date.now() < deadline, 'the page never painted');
        const file = path.join(sandbox.tmp, `shot-${shots.length}.png`);
        if (shoot(x.display, id, file)) shots.push(file);
        // The program's output arrives between turns of the event loop.
        await new Promise((resolve) => setTimeout(resolve, 0));
      }
      const levels = shots.map(brightness);
      assert.ok(shots.length >= 1, 'no shot of the window');
      for (const [k, level] of levels.entries()) {
        if (c.dark) assert.ok(level < 0.3, `shot ${k} of ${shots.length} is light (${level.toFixed(2)})`);
        else assert.ok(level > 0.7, `shot ${k} of ${shots.length} is dark (${level.toFixed(2)})`);
      }
      // The first and the last frame stay for a person to look at.
      fs.copyFileSync(shots[0], path.join(dir, `theme-start-${c.name}-first.png`));
      fs.copyFileSync(shots.at(-1), path.join(dir, `theme-start-${c.name}-painted.png`));
    } finally {
      await program.stop();
      x.stop();
      sandbox.remove();
    }
  });
}
