// The real program's preview images at app://localhost/preview (and /web/preview, where the page's
// relative "preview?" leads from app://localhost/web/index.html): a font of the default font folders
// or of a folder granted by allowDir answers a PNG of the preview box (as a fetch and as an image the
// page can use), many at once, and a page gone before its images arrive does no harm; everything
// else answers a status and draws nothing.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import test from 'node:test';

import { startProgram, startXvfb } from '../support/program.mjs';
import { makeSandbox } from '../support/sandbox.mjs';

const DEJAVU = '/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf';
const CJK = '/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc';

test('app://localhost/preview draws scoped fonts and refuses the rest', async () => {
  const x = await startXvfb();
  const sandbox = makeSandbox();
  const fonts = path.join(sandbox.root, 'fonts');
  fs.mkdirSync(fonts);
  fs.copyFileSync(DEJAVU, path.join(fonts, 'Copy.ttf'));
  const q = (f, p = 'DejaVuSans', extra = {}) => 'preview?' + new URLSearchParams({ f, p, t: 'Glyphary 字体', s: '28', r: '1', ...extra });
  const urls = {
    system: q(DEJAVU),
    granted: q(path.join(fonts, 'Copy.ttf')),
    missing: q(path.join(fonts, 'None.ttf')),
    outside: q('/etc/passwd'),
    bad: 'preview?f=' + encodeURIComponent(DEJAVU),
  };
  const burst = ['sc', 'tc', 'hk', 'jp', 'kr'].flatMap((r) => [20, 24, 28, 32].map((s) => q(CJK, `NotoSansCJK${r}-Regular`, { t: '直骨次海角', s: String(s) })));
  const probe = `
(async () => {
  // First a page that asks for many images and goes away before they arrive: their answers must
  // find no page without harm.
  if (!sessionStorage.getItem('left')) {
    sessionStorage.setItem('left', '1');
    for (const url of ${JSON.stringify(burst)}) fetch(url.replace('%E8%A7%92', '%E8%A7%92%E8%A7%92')).catch(() => {});
    console.log('LEAVING');
    setTimeout(() => location.reload(), 5);
    return;
  }
  const shell = window.__SHELL__;
  const urls = ${JSON.stringify(urls)};
  const get = (url) => fetch(url).then(async (r) => {
    const b = new Uint8Array(await r.arrayBuffer());
    const u32 = (o) => ((b[o] << 24) | (b[o + 1] << 16) | (b[o + 2] << 8) | b[o + 3]) >>> 0;
    return { status: r.status, type: r.headers.get('content-type'), height: b.length > 26 ? u32(20) : 0, colour: b[25], size: b.length };
  }, (e) => ({ error: String(e) }));
  const report = { page: location.href, before: await get(urls.granted) };
  report.allow = await shell.invoke('native', { m: 'allowDir', a: { path: ${JSON.stringify(fonts)} } });
  for (const [name, url] of Object.entries(urls)) report[name] = await get(url);
  report.image = await new Promise((resolve) => {
    const img = new Image();
    img.onload = () => resolve({ width: img.naturalWidth, height: img.naturalHeight });
    img.onerror = () => resolve('error');
    img.src = urls.system;
  });
  report.burst = (await Promise.all(${JSON.stringify(burst)}.map(get))).map((r) => r.status + ' ' + r.height);
  console.log('PREVIEWS ' + JSON.stringify(report));
})();
`;
  const program = startProgram({ display: x.display, env: sandbox.env, probe });
  try {
    await program.waitForLine(/LEAVING/, 60000);
    const line = await program.waitForLine(/PREVIEWS /, 60000);
    const report = JSON.parse(line.slice(line.indexOf('PREVIEWS ') + 9));
    assert.match(report.page, /^app:\/\/localhost\//);
    assert.equal(report.before.status, 403);
    assert.equal(report.allow, true);
    for (const name of ['system', 'granted'])
      assert.deepEqual({ ...report[name], size: 0 }, { status: 200, type: 'image/png', height: 36, colour: 4, size: 0 }, name);
    assert.equal(report.granted.size, report.system.size);
    assert.deepEqual([report.missing.status, report.outside.status, report.bad.status], [404, 403, 400]);
    for (const name of ['missing', 'outside', 'bad']) assert.equal(report[name].size, 0, name);
    assert.equal(report.image.height, 36);
    assert.ok(report.image.width > 100, JSON.stringify(report.image));
    // Twenty at once, each finished with its own box.
    assert.deepEqual(report.burst, ['sc', 'tc', 'hk', 'jp', 'kr'].flatMap(() => [20, 24, 28, 32].map((s) => '200 ' + Math.round(s * 1.3))));
  } finally {
    await program.stop();
    x.stop();
    sandbox.remove();
  }
});
