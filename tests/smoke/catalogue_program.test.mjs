// The font catalogue in the real program under Xvfb: the page log gets the font line with the
// counts, and the scan cache file is written (version 6); a second start parses nothing.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import test from 'node:test';

import { startProgram, startXvfb } from '../support/program.mjs';
import { makeSandbox } from '../support/sandbox.mjs';
import { makeFonts } from '../support/catalogue_fonts.mjs';
import { loadCore } from '../support/core/load-core.mjs';
import { fsScanIo } from '../support/scan_io.mjs';

const LOG_LINE = /^\d\d:\d\d:\d\d log 字体：文件 (\d+) 个（新解析 (\d+)），家族 (\d+) 个，\d+ ms$/m;
// `init` loads the fonts; its answer does not matter here.
const PROBE = `Host.call('init').catch(() => {});`;

async function waitForLine(file, ms) {
  const deadline = Date.now() + ms;
  for (;;) {
    const text = fs.existsSync(file) ? fs.readFileSync(file, 'utf8') : '';
    const found = text.match(LOG_LINE);
    if (found) return found.slice(1, 4).map(Number);
    if (Date.now() > deadline) throw new Error(`no font line in ${file}:\n${text.slice(-2000)}`);
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
}

test('the program logs the font counts and keeps the scan cache', async () => {
  const x = await startXvfb();
  const sandbox = makeSandbox('catalogue-program-');
  const on = path.join(sandbox.root, 'fonts on');
  const off = path.join(sandbox.root, 'fonts off');
  makeFonts([
    { file: path.join(on, 'One.ttf'), family: 'Program One' },
    { file: path.join(on, 'Two.ttf'), family: 'Program Two' },
    { file: path.join(off, 'Hidden.ttf'), family: 'Program Hidden' },
  ]);
  const { shared } = sandbox;
  sandbox.writeSettings({ folders: [{ path: on, on: true }, { path: off, on: false }] });
  const cacheFile = path.join(shared, 'client-scan-cache.json');
  const webLog = path.join(sandbox.runtimeDir, 'quillon-client', 'web.log');

  const { scanner } = loadCore();
  const listed = await scanner.listFonts(fsScanIo(), [...scanner.fontDirs('linux', sandbox.home), on]);
  try {
    for (const [round, parsed] of [['first', listed.length], ['second', 0]]) {
      fs.rmSync(webLog, { force: true });
      const program = startProgram({ display: x.display, env: sandbox.env, probe: PROBE });
      try {
        const [total, newlyParsed, families] = await waitForLine(webLog, 60000);
        assert.equal(total, listed.length, round);
        assert.equal(newlyParsed, parsed, round);
        assert.ok(families > 2, round);
        // The cache is written a moment after the load answered.
        for (let i = 0; i < 300 && !fs.existsSync(cacheFile); i++) await new Promise((resolve) => setTimeout(resolve, 100));
      } finally {
        await program.stop();
      }
      const cache = JSON.parse(fs.readFileSync(cacheFile, 'utf8'));
      assert.equal(cache.v, 6);
      const files = cache.files.name.map((name, i) => cache.dirs[cache.files.dir[i]] + name);
      assert.ok(files.includes(path.join(on, 'One.ttf')));
      assert.ok(!files.includes(path.join(off, 'Hidden.ttf')));
    }
  } finally {
    x.stop();
    sandbox.remove();
  }
});
