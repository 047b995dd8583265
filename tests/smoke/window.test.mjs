// The real program under Xvfb: window `main`, its embedded page, the page's grant.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import path from 'node:path';
import test from 'node:test';

import { binDir } from '../support/paths.mjs';
import { findWindows, screenshot, startProgram, startXvfb } from '../support/program.mjs';
import { makeSandbox } from '../support/sandbox.mjs';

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
    const line = await program.waitForLine(/PROBE /);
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
