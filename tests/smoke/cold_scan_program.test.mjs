// A cold start over 15,000 font files in an enabled folder, in the real program: the loading
// overlay's progress line moves while the files are parsed (a screenshot mid-way), and at the end
// the list is there and answers a search (a second screenshot). The page's frames keep coming while
// the scan runs; the longest gap between two is printed, not asserted.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import test from 'node:test';

import { loadCore } from '../support/core/load-core.mjs';
import { buildDir, repoDir } from '../support/paths.mjs';
import { startProgram, startXvfb, windowShot } from '../support/program.mjs';
import { makeSandbox } from '../support/sandbox.mjs';
import { fsScanIo } from '../support/scan_io.mjs';

const COUNT = 15000;
const LOAD_LINE = /字体：文件 (\d+) 个（新解析 (\d+)），家族 (\d+) 个/;

// Progress as the panel shows it: the first event past half way, then, after the load, the list
// and a search for one family. Frames are watched from the first progress event to the last.
function probe(family) {
  return `(async () => {
    const poll = () => new Promise((r) => setTimeout(r, 50));
    let midway = false;
    let last = 0;
    let longest = 0;
    let watching = true;
    let duringScan = 0;
    const frame = (now) => {
      if (last) longest = Math.max(longest, now - last);
      last = now;
      if (watching) requestAnimationFrame(frame);
    };
    Host.on('progress', (data) => {
      if (!last) requestAnimationFrame(frame);
      duringScan = longest;
      if (midway || !data.n || data.i < data.n / 2) return;
      midway = true;
      // Once the line shows this event (it is painted a few times a second, the latest count
      // each time), and after the panel has painted it.
      const shows = () => Number((document.getElementById('loadText').textContent.match(/(\\d+) \\//) || [])[1]) >= data.i;
      const report = () => {
        if (!shows()) return requestAnimationFrame(report);
        requestAnimationFrame(() => setTimeout(() => {
          const overlay = document.getElementById('loading');
          console.log('MIDWAY ' + JSON.stringify({
            text: document.getElementById('loadText').textContent,
            bar: document.getElementById('loadBar').style.width,
            shown: getComputedStyle(overlay).display !== 'none',
          }));
        }, 0));
      };
      report();
    });
    while (!document.querySelector('#list .row')) await poll();
    watching = false;
    console.log('FRAMES ' + JSON.stringify({ longest: Math.round(duringScan) }));
    // A first start opens the welcome tour over the list, with the boot's end.
    while (!document.getElementById('loading').classList.contains('hide')) await poll();
    if (document.getElementById('tour').classList.contains('show')) document.getElementById('tourSkip').click();
    const q = document.getElementById('q');
    q.value = ${JSON.stringify(family)};
    q.dispatchEvent(new Event('input', { bubbles: true }));
    // The search has run once the list says it is narrowed.
    while (!document.getElementById('clr')) await poll();
    const ids = Array.from(document.querySelectorAll('#list .row')).map((row) => row.dataset.id);
    console.log('FOUND ' + JSON.stringify(ids));
  })();`;
}

test('a cold start over 15,000 files shows its progress mid-way and ends with a usable list', async () => {
  // Small valid fonts made by the bench's generator, once; later runs find the folder complete.
  const folder = path.join(buildDir, 'speed', `fonts-${COUNT}`);
  execFileSync('/usr/bin/python3', [path.join(repoDir, 'bench', 'speed', 'make_fonts.py'), folder, String(COUNT)], { stdio: 'ignore' });
  const [[, family]] = JSON.parse(fs.readFileSync(path.join(folder, 'families.json'), 'utf8')).manifest.slice(-1);
  const x = await startXvfb();
  const sandbox = makeSandbox('cold-scan-');
  sandbox.writeSettings({ folders: [{ path: folder, on: true }], theme: 'light', dock: false });
  const program = startProgram({ display: x.display, env: sandbox.env, probe: probe(family) });
  try {
    const midway = await program.waitForLine(/MIDWAY /);
    windowShot(x.display, 'cold-scan-progress');
    const shown = JSON.parse(midway.slice(midway.indexOf('MIDWAY ') + 7));
    assert.ok(shown.shown, 'the loading overlay is up during the scan');
    const [, i, n] = shown.text.match(/^正在读取字体文件 (\d+) \/ (\d+)$/).map(Number);
    assert.ok(n >= COUNT && i >= n / 2 && i < n, shown.text);
    assert.match(shown.bar, /^\d+%$/);

    const line = await program.waitForLine(LOAD_LINE);
    const [, total, parsed] = line.match(LOAD_LINE).map(Number);
    assert.equal(parsed, total, 'a cold start parses every file');
    const found = await program.waitForLine(/FOUND /);
    windowShot(x.display, 'cold-scan-done');
    assert.ok(JSON.parse(found.slice(found.indexOf('FOUND ') + 6)).includes(family), `${family} is found by its name`);
    const frames = program.lines.find((l) => l.includes('FRAMES '));
    if (frames) console.log(`longest gap between frames during the scan: ${frames.slice(frames.indexOf('FRAMES ') + 7)}`);
  } finally {
    await program.stop();
    x.stop();
    sandbox.remove();
  }
});

// 10 fonts and four links of the folder to itself: each file is parsed once, and the scan costs
// what the 10 fonts cost. Printed: the files parsed and the load's time.
test('a font folder that links to itself is scanned once', async () => {
  const x = await startXvfb();
  const sandbox = makeSandbox('link-loop-');
  const folder = path.join(sandbox.home, 'Loop');
  execFileSync('/usr/bin/python3', [path.join(repoDir, 'bench', 'speed', 'make_fonts.py'), folder, '10'], { stdio: 'ignore' });
  for (const name of ['a', 'b', 'c', 'd']) fs.symlinkSync('.', path.join(folder, name));
  sandbox.writeSettings({ folders: [{ path: folder, on: true }], theme: 'light', dock: false });
  // What the same start finds without the folder: the system's own font files.
  const { scanner } = loadCore();
  const system = (await scanner.listFonts(fsScanIo(), scanner.fontDirs('linux', sandbox.home))).length;
  const program = startProgram({ display: x.display, env: sandbox.env });
  try {
    const line = await program.waitForLine(LOAD_LINE);
    const [, total, parsed] = line.match(LOAD_LINE).map(Number);
    console.log(`folder of 10 fonts and 4 links to itself: ${parsed - system} of its files parsed, load ${line.match(/(\d+) ms/)[1]} ms`);
    assert.equal(total, system + 10);
    assert.equal(parsed, total);
    windowShot(x.display, 'link-loop-done');
  } finally {
    await program.stop();
    x.stop();
    sandbox.remove();
  }
});
