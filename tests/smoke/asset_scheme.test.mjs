// The real program's asset:// scheme: files inside a folder granted by allowDir load (a font
// included, whatever its name holds), everything else is refused, also through ".." or a link that
// leads outside, and a path whose escapes do not decode.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import test from 'node:test';

import { startProgram, startXvfb } from '../support/program.mjs';
import { makeSandbox } from '../support/sandbox.mjs';

const FONT = '/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf';

test('asset:// serves granted files and refuses the rest', async () => {
  const x = await startXvfb();
  const sandbox = makeSandbox();
  const fonts = path.join(sandbox.root, 'fonts');
  const outside = path.join(sandbox.root, 'private');
  fs.mkdirSync(path.join(fonts, 'sub'), { recursive: true });
  fs.mkdirSync(outside);
  fs.copyFileSync(FONT, path.join(fonts, 'sub', 'Sans.TTF'));
  fs.copyFileSync(FONT, path.join(fonts, 'sub', '黑 体%+.ttf'));
  fs.writeFileSync(path.join(outside, 'secret.ttf'), 'secret');
  fs.symlinkSync(path.join(outside, 'secret.ttf'), path.join(fonts, 'leak.ttf'));
  fs.symlinkSync(outside, path.join(fonts, 'leakdir'));
  const urls = {
    font: path.join(fonts, 'sub', 'Sans.TTF'),
    escaped: path.join(fonts, 'sub', '黑 体%+.ttf'),
    missing: path.join(fonts, 'none.ttf'),
    folder: path.join(fonts, 'sub'),
    dotdot: `${fonts}/../private/secret.ttf`,
    link: path.join(fonts, 'leak.ttf'),
    linkedFolder: path.join(fonts, 'leakdir', 'secret.ttf'),
    outside: path.join(outside, 'secret.ttf'),
    system: '/etc/passwd',
  };
  const probe = `
(async () => {
  const shell = window.__SHELL__;
  const urls = ${JSON.stringify(urls)};
  const report = { before: await fetch(shell.assetUrl(urls.font)).then((r) => r.status, (e) => 'error') };
  report.allow = await shell.invoke('native', { m: 'allowDir', a: { path: ${JSON.stringify(fonts)} } });
  for (const [name, file] of Object.entries(urls)) {
    report[name] = await fetch(shell.assetUrl(file)).then(
      async (r) => ({ status: r.status, type: r.headers.get('content-type'), size: (await r.arrayBuffer()).byteLength }),
      (e) => ({ error: String(e) }));
  }
  // A broken escape names no file at all.
  report.broken = await fetch(shell.assetUrl(urls.font) + '%G0').then((r) => r.status, (e) => 'error');
  const face = new FontFace('Granted', 'url(' + JSON.stringify(shell.assetUrl(urls.font)) + ')');
  report.face = await face.load().then(() => face.status, (e) => 'error ' + e);
  console.log('ASSETS ' + JSON.stringify(report));
})();
`;
  const program = startProgram({ display: x.display, env: sandbox.env, probe });
  try {
    const line = await program.waitForLine(/ASSETS /, 30000);
    const report = JSON.parse(line.slice(line.indexOf('ASSETS ') + 7));
    assert.equal(report.before, 403);
    assert.equal(report.allow, true);
    assert.deepEqual(report.font, { status: 200, type: 'font/ttf', size: fs.statSync(FONT).size });
    assert.deepEqual(report.escaped, report.font);
    assert.equal(report.broken, 403);
    assert.equal(report.missing.status, 404);
    for (const name of ['folder', 'dotdot', 'link', 'linkedFolder', 'outside', 'system'])
      assert.equal(report[name].status, 403, `${name}: ${JSON.stringify(report[name])}`);
    assert.equal(report.face, 'loaded');
  } finally {
    await program.stop();
    x.stop();
    sandbox.remove();
  }
});
