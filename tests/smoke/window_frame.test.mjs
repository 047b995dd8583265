// The real program without a compositor, bare and under a window manager: GTK draws the frame of
// the window solid then, and the page's own title bar still meets the window's top edge with no
// strip above it; the other sides keep their resize border.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import test from 'node:test';

import { mainWindow, startProgram, startXvfb, windowShot, xdotool } from '../support/program.mjs';
import { makeSandbox } from '../support/sandbox.mjs';

// The whole page covered in one colour no theme uses, once it has been painted.
const PROBE = `
(() => {
  const cover = document.createElement('div');
  cover.style.cssText = 'position:fixed;inset:0;z-index:2147483647;background:#ff00ff';
  document.documentElement.appendChild(cover);
  requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(() => console.log('COVERED ' + innerWidth + 'x' + innerHeight), 300)));
})();
`;

// Where the page's colour lies in a picture of the window: its first and last row at the middle
// column, its first and last column at the middle row.
function pageBox(file) {
  const [w, h] = execFileSync('identify', ['-format', '%w %h', file]).toString().split(' ').map(Number);
  const rgb = execFileSync('convert', [file, '-depth', '8', 'rgb:-'], { maxBuffer: 64 << 20 });
  const page = (x, y) => rgb[(y * w + x) * 3] === 255 && rgb[(y * w + x) * 3 + 1] === 0 && rgb[(y * w + x) * 3 + 2] === 255;
  const rows = [];
  for (let y = 0; y < h; y++) if (page(w >> 1, y)) rows.push(y);
  const cols = [];
  for (let x = 0; x < w; x++) if (page(x, h >> 1)) cols.push(x);
  return { w, h, top: rows[0], bottom: rows.at(-1), left: cols[0], right: cols.at(-1) };
}

for (const windowManager of [undefined, 'openbox']) {
  const name = windowManager || 'bare';
  test(`without a compositor (${name}) the page meets the window's top edge`, async () => {
    const sandbox = makeSandbox();
    const x = await startXvfb({ windowManager, home: windowManager ? sandbox.root : undefined });
    const program = startProgram({ display: x.display, env: sandbox.env, probe: PROBE });
    try {
      const line = await program.waitForLine(/COVERED /, 60000);
      const [innerWidth, innerHeight] = line.slice(line.indexOf('COVERED ') + 8).split('x').map(Number);
      const main = mainWindow(x.display);
      assert.ok(main, 'window main is there');
      // Wholly on the screen, so the picture holds all of it.
      xdotool(x.display, ['windowmove', main.id, '20', '20']);
      await new Promise((resolve) => setTimeout(resolve, 500));
      const box = pageBox(windowShot(x.display, `window-frame-${name}`));
      const at = JSON.stringify({ ...box, innerWidth, innerHeight });
      assert.equal(box.top, 0, `no strip above the page: ${at}`);
      assert.equal(box.bottom - box.top + 1, innerHeight, at);
      assert.equal(box.right - box.left + 1, innerWidth, at);
      assert.ok(box.left > 0 && box.right < box.w - 1 && box.bottom < box.h - 1, `the other sides keep their resize border: ${at}`);
    } finally {
      await program.stop();
      x.stop();
      sandbox.remove();
    }
  });
}
