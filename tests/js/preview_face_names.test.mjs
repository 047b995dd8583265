// The native side finds a preview's face by the font core's PostScript-name rule: over the installed
// fonts and the fixtures, `native-driver --faces` lists exactly the faces `parseFaces` lists, name
// for name, in order, and every name the core takes from a font is well formed (the fixtures hold
// unpaired surrogates and names in older Chinese codes). Faces at the edges of the core's table
// bounds are made here; the preview fixtures hold two hostile files: an fvar claiming 65,535 axes
// for 5,450 instances, and a collection of 100,000 offsets of one face.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import test from 'node:test';

import { loadCore } from '../support/core/load-core.mjs';
import { fileRead } from '../support/core/readers.mjs';
import { fixtures } from '../support/core/fixtures.mjs';
import { driverPath, repoDir } from '../support/paths.mjs';
import { makeSandbox } from '../support/sandbox.mjs';
import { writeStretchedFont } from '../support/stretched_font.mjs';

const { fontFaces } = loadCore({ internals: true });
const FONT_EXT = /\.(?:ttf|otf|ttc|otc)$/i;
// Enough to meet every kind of installed face (collections, variable fonts, CJK) and still quick.
const MOST_INSTALLED = 400;

function fontsUnder(dir, limit) {
  const found = [];
  const walk = (at) => {
    for (const entry of fs.readdirSync(at, { withFileTypes: true }).sort((a, b) => a.name.localeCompare(b.name))) {
      if (found.length >= limit) return;
      const full = path.join(at, entry.name);
      if (entry.isDirectory()) walk(full);
      else if (entry.isFile() && FONT_EXT.test(entry.name)) found.push(full);
    }
  };
  if (fs.existsSync(dir)) walk(dir);
  return found;
}

const TEXTS = ['ps', 'family', 'familyZh', 'style', 'styleZh'];

async function coreFaces(file) {
  const { read, size, close } = await fileRead(file);
  try {
    return Array.from(await fontFaces.parseFaces(read, size));
  } catch {
    return []; // the call fails for web fonts and unreadable headers: no faces
  } finally {
    await close();
  }
}

function nativeNames(files) {
  const out = execFileSync(driverPath, ['--faces', ...files], { encoding: 'utf8', maxBuffer: 64 << 20 });
  return new Map(out.trim().split('\n').filter(Boolean).map((line) => {
    const { file, faces } = JSON.parse(line);
    return [file, faces];
  }));
}

test('the native face list equals the font core\'s, name for name', async () => {
  const sandbox = makeSandbox();
  try {
    const made = path.join(sandbox.root, 'preview');
    execFileSync(fs.existsSync('/usr/bin/python3') ? '/usr/bin/python3' : 'python3',
      [path.join(repoDir, 'tests/fixtures/preview/make_preview_fonts.py'), made]);
    // The core's table bounds, each at its edge and one byte past it.
    const edges = path.join(sandbox.root, 'edges');
    fs.mkdirSync(edges);
    const base = path.join(made, 'GlyPreviewLatin.ttf');
    const cases = { 'name-at-1MiB': { name: 1 << 20 }, 'name-past-1MiB': { name: (1 << 20) + 1 },
      'cmap-at-8MiB': { cmap: 8 << 20 }, 'cmap-past-8MiB': { cmap: (8 << 20) + 1 },
      'layout-tables-48MiB': { GSUB: 48 << 20, GPOS: 48 << 20, kern: 48 << 20 } };
    for (const [name, lengths] of Object.entries(cases)) writeStretchedFont(path.join(edges, name + '.ttf'), base, lengths);
    writeStretchedFont(path.join(edges, 'fvar-past-1MiB.ttf'), path.join(made, 'GlyPreviewVar.ttf'), { fvar: (1 << 20) + 1 });

    const files = [
      ...fontsUnder(fixtures(), Infinity),
      ...fontsUnder(made, Infinity),
      ...fontsUnder(edges, Infinity),
      ...fontsUnder('/usr/share/fonts', MOST_INSTALLED),
    ];
    const native = nativeNames(files);
    let faces = 0;
    for (const file of files) {
      const core = await coreFaces(file);
      for (const face of core) {
        for (const key of TEXTS) assert.ok(face[key].isWellFormed(), `${file}: ${key} ${JSON.stringify(face[key])}`);
      }
      assert.deepEqual(native.get(file), core.map((face) => face.ps), file);
      faces += core.length;
    }
    // The edges fall where the core puts them.
    assert.deepEqual(native.get(path.join(edges, 'name-past-1MiB.ttf')), []);
    assert.deepEqual(native.get(path.join(edges, 'cmap-at-8MiB.ttf')), ['GlyPreviewLatin-Regular']);
    assert.deepEqual(native.get(path.join(edges, 'fvar-past-1MiB.ttf')), ['GlyPreviewVar-Regular']);
    // The hostile files are listed whole, as the core lists them, not cut short by the budget.
    assert.equal(native.get(path.join(made, 'many-axes.ttf')).length, 5450);
    assert.equal(native.get(path.join(made, 'repeated-face.ttc')).length, Math.floor((fs.statSync(path.join(made, 'repeated-face.ttc')).size - 12) / 48));
    assert.ok(faces > files.length / 2, `only ${faces} faces in ${files.length} files`);
  } finally {
    sandbox.remove();
  }
});
