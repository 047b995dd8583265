// Fonts with damaged names beside the system's own, in the real program under Xvfb: copies of DejaVu
// Serif whose names hold unpaired surrogates or are kept in GB 2312 and Big5. The program boots to
// its list, each copy's family is found by a search on its name, and its preview is the image of
// DejaVu Serif itself (the native side found the face the page named); a second start, from the
// scan cache, parses nothing and shows the same. Screenshots in build/screenshots/damaged-names-*.png.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import test from 'node:test';

import { pageSteps, startProgram, startXvfb, stepProbe, windowShot } from '../support/program.mjs';
import { repoDir } from '../support/paths.mjs';
import { makeSandbox } from '../support/sandbox.mjs';
import { until } from '../support/wait.mjs';

const BASE = '/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf';
const TEXT = 'Hamburg 123';
// Each copy's family as the list names it (id, then the name shown) and a search that finds it.
const FAMILIES = [
  { id: '\ufffdAB Serif High', name: '\ufffdAB Serif High', search: 'Serif High' },
  { id: 'Lone\ufffd Low Serif', name: 'Lone\ufffd Low Serif', search: 'Low Serif' },
  { id: 'Legacy Song', name: '旧宋体', search: '旧宋' },
  { id: 'Legacy Ming', name: '舊明體', search: '舊明' },
];
const FONT_LINE = /字体：文件 (\d+) 个（新解析 (\d+)）/;

function readCache(sandbox) {
  try {
    return JSON.parse(fs.readFileSync(path.join(sandbox.shared, 'client-scan-cache.json'), 'utf8'));
  } catch {
    return null;
  }
}

// For each family: the rows a search for it shows, its row's name, and whether its preview is the
// image the native side draws for the same text in DejaVu Serif itself.
function probe(goDir) {
  return stepProbe(goDir, `
    const families = ${JSON.stringify(FAMILIES)};
    const failed = () => $('#loadText').textContent.startsWith('读取字体失败');
    await until(() => $('#loading').classList.contains('hide') || failed());
    if (failed()) throw new Error('the panel never booted: ' + $('#loadText').textContent);
    await type('#pt', ${JSON.stringify(TEXT)}, 0);
    const bytes = async (query) => new Uint8Array(await (await fetch('preview?' + query)).arrayBuffer());
    const seen = [];
    const rowOf = (id) => [...document.querySelectorAll('#list .row')].find((r) => r.dataset.id === id);
    for (const family of families) {
      await type('#q', family.search, 0);
      // The row once its preview has its image (or has none), whatever redraws come meanwhile; the
      // list before the search may hold the row too, so wait for the search to leave it alone. A
      // search that never does is reported by the rows counted below.
      const drawn = () => rowOf(family.id) && !rowOf(family.id).querySelector('.pv').classList.contains('pn');
      await until(() => drawn() && document.querySelectorAll('#list .row').length === 1);
      if (!drawn()) throw new Error('no row for ' + family.id + ' among ' + [...document.querySelectorAll('#list .row')].map((r) => r.dataset.id));
      const row = rowOf(family.id);
      const pv = row.querySelector('.pv');
      const query = new URLSearchParams(pv.dataset.pv || '');
      const base = new URLSearchParams(query);
      base.set('f', ${JSON.stringify(BASE)});
      base.set('p', 'DejaVuSerif');
      base.delete('n');
      const [own, serif] = [await bytes(query.toString()), await bytes(base.toString())];
      seen.push({
        id: family.id,
        rows: document.querySelectorAll('#list .row').length,
        name: row.querySelector('.nm') ? row.querySelector('.nm').textContent : '',
        drawn: pv.classList.contains('pm'),
        ps: query.get('p') || '',
        same: own.length > 0 && own.length === serif.length && own.every((b, i) => b === serif[i]),
      });
    }
    // The picture shows the two families whose names were damaged, beside DejaVu Serif's own.
    await type('#q', 'Serif', 0);
    await until(() => families.slice(0, 2).every((family) => rowOf(family.id)));
    await step('found', seen);
`);
}

async function start(x, sandbox, round) {
  const goDir = sandbox.goFolder('go-' + round);
  const program = startProgram({ display: x.display, env: sandbox.env, probe: probe(goDir) });
  try {
    const page = pageSteps(program, goDir);
    const [, seen] = await page.next();
    windowShot(x.display, 'damaged-names-' + round);
    page.answer('found');
    const [, , parsed] = FONT_LINE.exec(await program.waitForLine(FONT_LINE)).map(Number);
    // The cache is written a moment after the load answered.
    assert.ok(await until(() => readCache(sandbox)?.v === 6), `${round}: the scan cache is written`);
    return { seen, parsed };
  } finally {
    await program.stop();
  }
}

test('fonts with damaged or legacy-coded names are listed, found and previewed, from a scan and from the cache', async () => {
  const x = await startXvfb();
  const sandbox = makeSandbox('damaged-names-');
  const fonts = path.join(sandbox.root, 'fonts');
  execFileSync(fs.existsSync('/usr/bin/python3') ? '/usr/bin/python3' : 'python3',
    [path.join(repoDir, 'tests/fixtures/fonts/make_named_copies.py'), BASE, fonts]);
  sandbox.writeSettings({ dock: false, folders: [{ path: fonts, on: true }] });
  fs.writeFileSync(path.join(sandbox.shared, 'library.json'), JSON.stringify({ first: { earlier: 1 } }));
  try {
    for (const round of ['scan', 'cache']) {
      const { seen, parsed } = await start(x, sandbox, round);
      if (round === 'scan') assert.ok(parsed > FAMILIES.length, `${parsed} files parsed`);
      else assert.equal(parsed, 0, 'the second start takes every file from the cache');
      assert.deepEqual(seen.map((s) => s.id), FAMILIES.map((f) => f.id), round);
      for (const [i, family] of FAMILIES.entries()) {
        const s = seen[i];
        assert.equal(s.rows, 1, `${round}: the search for ${family.search} finds one family`);
        assert.equal(s.name, family.name, `${round}: ${family.id} is shown by its name`);
        assert.ok(s.drawn, `${round}: ${family.id} has its preview`);
        assert.ok(s.ps.isWellFormed(), `${round}: ${family.id} names its face ${JSON.stringify(s.ps)}`);
        assert.ok(s.same, `${round}: ${family.id} previews in its own face`);
      }
    }
  } finally {
    x.stop();
    sandbox.remove();
  }
});
