// The catalogue in the real program under Xvfb, against what users already have and under load:
//  - a HOME written by the previous build (its scan cache, library and settings, in
//    tests/fixtures/previous_home) loads as it is: the cached files are not parsed again, and the
//    alias, tag and favourites the library holds are shown and kept;
//  - 2,000 font files copied into an enabled folder while the program starts warm are all in the
//    list after the panel's rescan.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import test from 'node:test';

import { buildDir, repoDir } from '../support/paths.mjs';
import { startProgram, startXvfb } from '../support/program.mjs';
import { makeSandbox } from '../support/sandbox.mjs';
import { pace, until, WAIT_MS } from '../support/wait.mjs';

const LOAD_LINE = /字体：文件 (\d+) 个（新解析 (\d+)），家族 (\d+) 个/;
const FIXTURE = path.join(repoDir, 'tests', 'fixtures', 'previous_home');

// The rows in the list, once it shows the two families the library speaks of (or after the one
// bound, to say which it shows): id, shown name, title of the alias note, tag dots, star.
const ROWS_PROBE = `(async () => {
  const listed = (id) => Array.from(document.querySelectorAll('#list .row')).some((row) => row.dataset.id === id);
  for (const end = Date.now() + ${WAIT_MS}; Date.now() < end && !(listed('YanShiRunSong') && listed('Vesper Display'));) {
    await new Promise((r) => setTimeout(r, 50));
  }
  const rows = Array.from(document.querySelectorAll('#list .row')).map((row) => ({
    id: row.dataset.id,
    name: row.querySelector('.pv').textContent,
    old: row.querySelector('.old') ? row.querySelector('.old').textContent : '',
    dots: Array.from(row.querySelectorAll('.dots i')).map((dot) => dot.title),
    starred: row.querySelector('[data-fav]').classList.contains('starred'),
  }));
  console.log('ROWS ' + JSON.stringify(rows));
})();`;

function placeFixture(sandbox) {
  const fonts = path.join(sandbox.root, 'fonts');
  fs.cpSync(path.join(FIXTURE, 'fonts'), fonts, { recursive: true });
  const { shared } = sandbox;
  fs.mkdirSync(shared, { recursive: true });
  for (const name of fs.readdirSync(path.join(FIXTURE, 'Quillon'))) {
    const text = fs.readFileSync(path.join(FIXTURE, 'Quillon', name), 'utf8').split('@FONTS@').join(fonts);
    fs.writeFileSync(path.join(shared, name), text);
  }
  // The files as the cache saw them: same size, same time.
  const cache = JSON.parse(fs.readFileSync(path.join(shared, 'client-scan-cache.json'), 'utf8'));
  for (const [file, entry] of Object.entries(cache.files)) fs.utimesSync(file, entry.mtime, entry.mtime);
  return { fonts, shared, cached: Object.keys(cache.files).length };
}

test('a HOME written by the previous build loads: its cache is used, its library shown and kept', async () => {
  const x = await startXvfb();
  const sandbox = makeSandbox('previous-home-');
  try {
    const { shared, cached } = placeFixture(sandbox);
    const before = JSON.parse(fs.readFileSync(path.join(shared, 'library.json'), 'utf8'));
    const program = startProgram({ display: x.display, env: sandbox.env, probe: ROWS_PROBE });
    try {
      const line = await program.waitForLine(LOAD_LINE, 120000);
      const [, total, parsed] = line.match(LOAD_LINE).map(Number);
      assert.equal(parsed, total - cached, 'the files of the old cache are not parsed again');
      const rowsLine = await program.waitForLine(/ROWS /, 2 * WAIT_MS);
      const rows = JSON.parse(rowsLine.slice(rowsLine.indexOf('ROWS ') + 5));
      const song = rows.find((row) => row.id === 'YanShiRunSong');
      const vesper = rows.find((row) => row.id === 'Vesper Display');
      assert.ok(song && vesper, JSON.stringify(rows.map((row) => row.id)));
      assert.deepEqual([song.name, song.old, song.dots, song.starred], ['我的宋体', '原名 演示润宋体', ['标题'], true]);
      assert.equal(vesper.starred, true);
      // The cache in the older form is written once in the current one, after the load answered.
      const cacheFile = path.join(shared, 'client-scan-cache.json');
      const version = () => {
        try {
          return JSON.parse(fs.readFileSync(cacheFile, 'utf8')).v;
        } catch {
          return undefined;
        }
      };
      await until(() => version() === 6);
    } finally {
      await program.stop();
    }
    const after = JSON.parse(fs.readFileSync(path.join(shared, 'library.json'), 'utf8'));
    assert.deepEqual([after.tags, after.fonts], [before.tags, before.fonts]);
    const cache = JSON.parse(fs.readFileSync(path.join(shared, 'client-scan-cache.json'), 'utf8'));
    assert.equal(cache.v, 6);
  } finally {
    x.stop();
    sandbox.remove();
  }
});

test('2,000 files added to an enabled folder during a warm start are all listed after the rescan', async () => {
  // 3,000 small fonts made once by the bench's generator: 1,000 are there from the start, the
  // other 2,000 are copied in while the program starts.
  const source = path.join(buildDir, 'speed', 'fonts-3000');
  execFileSync('/usr/bin/python3', [path.join(repoDir, 'bench', 'speed', 'make_fonts.py'), source, '3000'], { stdio: 'ignore' });
  const manifest = JSON.parse(fs.readFileSync(path.join(source, 'families.json'), 'utf8')).manifest;
  const x = await startXvfb();
  const sandbox = makeSandbox('added-under-load-');
  const folder = path.join(sandbox.root, 'designer fonts');
  const copy = ([rel]) => {
    fs.mkdirSync(path.dirname(path.join(folder, rel)), { recursive: true });
    fs.copyFileSync(path.join(source, rel), path.join(folder, rel));
  };
  const { shared } = sandbox;
  sandbox.writeSettings({ folders: [{ path: folder, on: true }] });
  const go = path.join(sandbox.tmp, 'go-rescan');
  // Waits for the test's word, then asks for a rescan and reports the families of its answer.
  const probe = `(async () => {
    const poll = (ms) => new Promise((r) => setTimeout(r, ms));
    Host.on('fams', (data) => console.log('FAMS ' + JSON.stringify(data.fams.map((fam) => fam.id))));
    while (!document.querySelector('#list .row')) await poll(50);
    console.log('LISTED');
    while (!(await window.__SHELL__.invoke('native', { m: 'stat', a: { path: ${JSON.stringify(go)} } }))) await poll(100);
    await Host.call('rescan', {});
  })();`;
  try {
    manifest.slice(0, 1000).forEach(copy);
    // A first start makes the scan cache of those 1,000.
    const first = startProgram({ display: x.display, env: sandbox.env });
    try {
      await first.waitForLine(LOAD_LINE, 300000);
    } finally {
      await first.stop();
    }
    const program = startProgram({ display: x.display, env: sandbox.env, probe });
    try {
      // The other 2,000 arrive in small batches while the warm start runs.
      for (let k = 1000; k < manifest.length; k += 50) {
        manifest.slice(k, k + 50).forEach(copy);
        await pace(10);
      }
      await program.waitForLine(/LISTED/, 300000);
      fs.writeFileSync(go, '');
      const line = await program.waitForLine(/FAMS /, 600000);
      const listed = new Set(JSON.parse(line.slice(line.indexOf('FAMS ') + 5)));
      const missing = [...new Set(manifest.map(([, en]) => en))].filter((id) => !listed.has(id));
      assert.deepEqual(missing, []);
      const loads = program.lines.filter((l) => LOAD_LINE.test(l)).map((l) => Number(l.match(LOAD_LINE)[1]));
      assert.ok(loads[loads.length - 1] >= 3000, `the rescan saw ${loads[loads.length - 1]} files`);
    } finally {
      await program.stop();
    }
  } finally {
    x.stop();
    sandbox.remove();
  }
});
