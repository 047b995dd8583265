// Preview lines through native-driver: the page tests' way to the renderer, with the program's scope.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import test from 'node:test';

import { startDriver } from '../support/driver.mjs';
import { makeSandbox } from '../support/sandbox.mjs';

const DEJAVU = '/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf';

function query(f, extra = {}) {
  return new URLSearchParams({ f, p: 'DejaVuSans', t: 'Glyphary 字体', s: '28', r: '2', ...extra }).toString();
}

// Width, height, bit depth and colour type from the PNG header.
function pngHeader(base64) {
  const bytes = Buffer.from(base64, 'base64');
  assert.equal(bytes.subarray(1, 4).toString('latin1'), 'PNG');
  return { width: bytes.readUInt32BE(16), height: bytes.readUInt32BE(20), depth: bytes[24], colour: bytes[25] };
}

test('a preview line answers a PNG of the box, or the status of a refusal', async () => {
  const sandbox = makeSandbox();
  const fonts = path.join(sandbox.root, 'fonts');
  fs.mkdirSync(fonts);
  fs.copyFileSync(DEJAVU, path.join(fonts, 'Copy.ttf'));
  const driver = startDriver({ env: sandbox.env });
  let id = 0;
  const preview = (q) => driver.sendRaw(JSON.stringify({ id: ++id, preview: q }), id);
  try {
    const drawn = await preview(query(DEJAVU));
    assert.equal(drawn.ok, true);
    const header = pngHeader(drawn.png);
    assert.deepEqual({ height: header.height, depth: header.depth, colour: header.colour }, { height: 73, depth: 8, colour: 4 });
    assert.ok(header.width > 200);

    // Outside every font folder until allowDir grants its folder.
    assert.deepEqual(await preview(query(path.join(fonts, 'Copy.ttf'))), { id, ok: false, status: 403 });
    await driver.call('allowDir', { path: fonts });
    const granted = await preview(query(path.join(fonts, 'Copy.ttf')));
    assert.equal(granted.png, drawn.png);

    assert.deepEqual(await preview(query(path.join(fonts, 'Missing.ttf'))), { id, ok: false, status: 404 });
    assert.deepEqual(await preview('f=' + encodeURIComponent(DEJAVU) + '&p=DejaVuSans&t=x'), { id, ok: false, status: 400 });
    // Ordinary calls still go through beside preview lines.
    assert.equal((await driver.call('info', {})).platform, 'linux');
  } finally {
    await driver.close();
    sandbox.remove();
  }
});
