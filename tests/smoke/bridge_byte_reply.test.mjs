// Bytes through the real program's bridge: `read` of one range, of several ranges and of several
// files' ranges in one call gives every byte value exactly, megabytes included, and its refusals
// arrive as the system's texts.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import test from 'node:test';

import { startProgram, startXvfb } from '../support/program.mjs';
import { makeSandbox } from '../support/sandbox.mjs';

const SIZE = 3 * 1024 * 1024 + 7;
// Every byte value, in an order that no offset mistake reproduces.
const byteAt = (i) => (i * 7 + (i >> 8)) & 255;

test('byte ranges of files read back exactly through the bridge, one or several per call', async () => {
  const x = await startXvfb();
  const sandbox = makeSandbox('bridge-bytes-');
  const file = path.join(sandbox.root, 'bytes.bin');
  fs.writeFileSync(file, Uint8Array.from({ length: SIZE }, (_, i) => byteAt(i)));
  fs.writeFileSync(file + '.tail', Uint8Array.from({ length: 5000 }, (_, i) => byteAt(100 + i)));
  const probe = `(async () => {
    const call = (m, a) => window.__SHELL__.invoke('native', { m, a });
    const byteAt = ${byteAt.toString()};
    const decode = (text) => Uint8Array.from(atob(text), (c) => c.charCodeAt(0));
    // [type, length, first offset that differs or -1] of one answer read at \`offset\`.
    const check = (value, offset) => {
      if (typeof value !== 'string') return [typeof value];
      const bytes = decode(value);
      let at = -1;
      for (let i = 0; i < bytes.length; i++) if (bytes[i] !== byteAt(offset + i)) { at = i; break; }
      return ['string', bytes.length, at];
    };
    const path = ${JSON.stringify(file)};
    const out = {};
    out.single = check(await call('read', { path, offset: 5, length: 300 }), 5);
    out.whole = check(await call('read', { path, offset: 0, length: ${SIZE} }), 0);
    const ranges = [[0, 256], [1000, 3000], [${SIZE - 10}, 100], [${SIZE + 5}, 4], [7, 0], [0, ${SIZE}]];
    const parts = await call('read', { path, ranges });
    out.parts = Array.isArray(parts) ? parts.map((p, i) => check(p, ranges[i][0])) : typeof parts;
    out.none = await call('read', { path, ranges: [] });
    // Two files' ranges, file after file: the second file holds the first one's bytes from 100 on.
    const files = [{ path, ranges: [[0, 256], [${SIZE - 3}, 9]] }, { path: ${JSON.stringify(file + '.tail')}, ranges: [[0, 5000]] }, { path, ranges: [[9, 1]] }];
    const starts = [0, ${SIZE - 3}, 100, 9];
    const several = await call('read', { files });
    out.files = Array.isArray(several) ? several.map((p, i) => check(p, starts[i])) : typeof several;
    out.filesMissing = await call('read', { files: [files[0], { path: path + '.none', ranges: [[0, 1]] }] }).then(() => 'answered', (e) => e);
    const refused = (a) => call('read', a).then(() => 'answered', (e) => e);
    out.malformed = await refused({ path, ranges: [[0, -1]] });
    out.missing = await refused({ path: path + '.none', ranges: [[0, 1]] });
    console.log('REPLY ' + JSON.stringify(out));
  })();`;
  const program = startProgram({ display: x.display, env: sandbox.env, probe });
  try {
    const line = await program.waitForLine(/REPLY /, 60000);
    const got = JSON.parse(line.slice(line.indexOf('REPLY ') + 6));
    assert.deepEqual(got, {
      single: ['string', 300, -1],
      whole: ['string', SIZE, -1],
      parts: [['string', 256, -1], ['string', 3000, -1], ['string', 10, -1], ['string', 0, -1], ['string', 0, -1], ['string', SIZE, -1]],
      none: [],
      files: [['string', 256, -1], ['string', 3, -1], ['string', 5000, -1], ['string', 1, -1]],
      filesMissing: 'No such file or directory (os error 2)',
      malformed: 'Invalid argument (os error 22)',
      missing: 'No such file or directory (os error 2)',
    });
  } finally {
    await program.stop();
    x.stop();
    sandbox.remove();
  }
});
