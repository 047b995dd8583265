// The real program under Xvfb: window `main`, its embedded page, the page's grant.
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import test from 'node:test';

import { binDir, buildDir } from '../support/paths.mjs';
import { findWindows, screenshot, startProgram, startXvfb } from '../support/program.mjs';
import { makeSandbox } from '../support/sandbox.mjs';

// The icons window `main` offers the desktop (_NET_WM_ICON: width, height, then ARGB pixels, one
// after another), each saved as a picture under build/screenshots; answers their sizes.
function windowIcons(display, id) {
  const text = execFileSync('xprop', ['-display', display, '-id', id, '-len', String(1 << 20), '-notype', '32c', '_NET_WM_ICON'], { maxBuffer: 64 << 20 }).toString();
  const values = text.slice(text.indexOf('=') + 1).split(',').map(Number);
  const sizes = [];
  for (let at = 0; at + 2 <= values.length && values[at] > 0;) {
    const [width, height] = [values[at], values[at + 1]];
    const pixels = values.slice(at + 2, at + 2 + width * height);
    const rgba = Buffer.alloc(width * height * 4);
    pixels.forEach((argb, i) => rgba.writeUInt32BE(((argb << 8) | (argb >>> 24)) >>> 0, i * 4));
    const file = path.join(buildDir, 'screenshots', `window-icon-${width}.png`);
    fs.mkdirSync(path.dirname(file), { recursive: true });
    execFileSync('convert', ['-size', `${width}x${height}`, '-depth', '8', 'rgba:-', file], { input: rgba });
    sizes.push([width, height]);
    at += 2 + width * height;
  }
  return sizes;
}

const PROBE = `
(async () => {
  const shell = window.__SHELL__;
  const settle = (p) => p.then((value) => ({ value }), (error) => ({ error: String(error) }));
  const report = {
    title: document.title,
    innerSize: await settle(shell.invoke('plugin:window|inner_size', {})),
    setSize: await settle(shell.invoke('plugin:window|set_size', { width: 10, height: 10 })),
    shortcut: await settle(shell.invoke('plugin:global-shortcut|register', { shortcut: 'Ctrl+K' })),
    unknown: await settle(shell.invoke('native', { m: 'Info', a: {} })),
    css: await fetch('/web/app.css').then((r) => ({ status: r.status, type: r.headers.get('content-type') })),
    missing: await fetch('/web/nothing.js').then((r) => r.status),
    minimize: await settle(shell.invoke('plugin:window|minimize', {})),
  };
  console.log('PROBE ' + JSON.stringify(report));
})();
`;

test('the program opens window main on its embedded page and keeps the page to its grant', async () => {
  const x = await startXvfb();
  const sandbox = makeSandbox();
  const program = startProgram({ display: x.display, env: sandbox.env, probe: PROBE });
  try {
    const line = await program.waitForLine(/PROBE /, 60000);
    const report = JSON.parse(line.slice(line.indexOf('PROBE ') + 6));
    assert.equal(report.title, 'Glyphary');
    assert.deepEqual(report.innerSize, { value: { width: 400, height: 780 } });
    assert.match(report.setSize.error, /not allowed/);
    assert.match(report.shortcut.error, /not allowed/);
    assert.deepEqual(report.unknown, { error: '不支持的操作：Info' });
    assert.deepEqual(report.css, { status: 200, type: 'text/css; charset=utf-8' });
    assert.equal(report.missing, 404);
    assert.deepEqual(report.minimize, { value: null });
    const main = findWindows(x.display, '^Glyphary$').find((w) => w.role === 'main');
    assert.ok(main, 'window main is not on the screen');
    // Drawn for each size the window list and the taskbar ask for, none scaled up from 32 px.
    assert.deepEqual(windowIcons(x.display, main.id), [[32, 32], [128, 128], [256, 256]]);
    screenshot(x.display, 'window-main');
  } finally {
    await program.stop();
    x.stop();
    sandbox.remove();
  }
});

test('without a display the program ends at once with the start-up failure text', () => {
  const env = { ...process.env };
  delete env.DISPLAY;
  delete env.WAYLAND_DISPLAY;
  const run = spawnSync(path.join(binDir, 'glyphary'), [], { env, encoding: 'utf8', timeout: 20000 });
  assert.notEqual(run.status, 0);
  assert.match(run.stderr, /^Glyphary启动失败: .+/m);
});
