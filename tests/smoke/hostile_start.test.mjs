// Starts after hostile files in the real program under Xvfb: a scan cache of the wrong types, a
// library nested 8,000 deep, a cached commercial-use list of 800 KB with long rows, and a named pipe
// that nothing writes in the settings' place. Each start boots to the list; the cache is written
// anew, the library left as it is behind its dialog.
// Screenshots in <build>/screenshots/hostile-*.png.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import test from 'node:test';

import { startProgram, startXvfb, stepProbe, windowShot } from '../support/program.mjs';
import { makeSandbox } from '../support/sandbox.mjs';
import { until } from '../support/wait.mjs';

// Waits for the boot, skips the first run's tour, reports what shows and waits for the picture.
function probe(goDir) {
  return stepProbe(goDir, `
    const booted = await until(() => $('#loading').classList.contains('hide'));
    if ($('#tour').classList.contains('show')) {
      $('#tourSkip').click();
      await until(() => !$('#tour').classList.contains('show'));
    }
    // The rows in view drawn, for the picture.
    await until(() => !$('#list .pn'));
    await step('shown', {
      booted,
      loadText: $('#loadText').textContent,
      count: $('#count').textContent,
      rows: document.querySelectorAll('#list .row').length,
      dialog: $('#dialog').classList.contains('show') ? $('#dlgTitle').textContent : '',
      message: $('#dialog').classList.contains('show') ? $('#dlgMsg').textContent : '',
    });
`);
}

// `running()` is awaited while the program still runs, after the picture.
async function start(x, sandbox, shot, keepShot = true, running = async () => {}) {
  const goDir = sandbox.goFolder('go-' + shot);
  const program = startProgram({ display: x.display, env: sandbox.env, probe: probe(goDir) });
  try {
    const line = await program.waitForLine(/STEP (shown|failed) /, 150000);
    assert.doesNotMatch(line, /STEP failed/);
    const seen = JSON.parse(line.slice(line.indexOf('STEP shown ') + 11));
    if (shot && keepShot) windowShot(x.display, 'hostile-' + shot);
    await running();
    fs.writeFileSync(path.join(goDir, 'go-shown'), '');
    return seen;
  } finally {
    await program.stop();
  }
}

const waitFor = (test) => until(test);

test('a start after a hostile scan cache, library, cached list or settings file boots to the list', async () => {
  const x = await startXvfb();
  const sandbox = makeSandbox('hostile-start-');
  const { shared } = sandbox;
  fs.mkdirSync(shared, { recursive: true });
  const cacheFile = path.join(shared, 'client-scan-cache.json');
  const libFile = path.join(shared, 'library.json');
  try {
    sandbox.writeSettings({ theme: 'light', dock: false });
    // The scan cache is written a moment after the load, by the running program.
    let written = false;
    const normal = await start(x, sandbox, '', true, async () => {
      written = await waitFor(() => fs.existsSync(cacheFile));
    });
    assert.equal(normal.booted, true);
    assert.ok(written, 'the scan cache is written');
    const goodCache = JSON.parse(fs.readFileSync(cacheFile, 'utf8'));
    assert.equal(goodCache.v, 6);

    const long = (word) => word.repeat(Math.ceil(16000 / word.length));
    const rows = [];
    for (let i = 0; JSON.stringify(rows).length < 800000; i++) rows.push(i % 2 ? [long('regular'), long('bold'), 'OFL'] : ['Face ' + i + ' ' + long('w3'), '', '']);
    const cases = [
      {
        name: 'cache',
        // A texts column of numbers and language lists {length: 1e9}.
        before: () => fs.writeFileSync(cacheFile, JSON.stringify({ ...goodCache, texts: goodCache.texts.map((_, i) => i), langs: goodCache.langs.map(() => ({ length: 1e9 })) })),
        running: async () => {
          const texts = () => JSON.parse(fs.readFileSync(cacheFile, 'utf8')).texts;
          assert.ok(await waitFor(() => texts().every((t) => typeof t === 'string')), 'written anew');
        },
        after: async () => {
          const cache = JSON.parse(fs.readFileSync(cacheFile, 'utf8'));
          assert.deepEqual([cache.texts.length, cache.langs.length], [goodCache.texts.length, goodCache.langs.length]);
        },
      },
      {
        name: 'library',
        before: () => fs.writeFileSync(libFile, '{"v":1,"tags":[],"fonts":{"Inter":{"fav":true,"tags":' + '['.repeat(8000) + '"x"' + ']'.repeat(8000) + '}}}'),
        dialog: '资料库读不出来',
        message: /内容嵌套超过 32 层/,
      },
      {
        name: 'com-list',
        before: () => fs.writeFileSync(libFile, JSON.stringify({ v: 1, tags: [], fonts: {}, first: {}, settings: {}, com: { updated: '', at: Date.now(), fonts: rows } })),
      },
      {
        // Reading it must not wait for a writer: the window comes, in the system's theme. With the
        // default settings it docks into the screen's edge at once: no picture to look at.
        name: 'settings-pipe',
        shot: false,
        before: () => {
          const settings = path.join(shared, 'client.json');
          fs.rmSync(settings);
          execFileSync('mkfifo', [settings]);
        },
      },
    ];
    for (const c of cases) {
      c.before();
      const library = fs.existsSync(libFile) ? fs.readFileSync(libFile, 'utf8') : null;
      const seen = await start(x, sandbox, c.name, c.shot !== false, c.running);
      assert.equal(seen.booted, true, `${c.name}: boots (${seen.loadText})`);
      assert.ok(seen.rows > 5, `${c.name}: rows are painted`);
      assert.equal(seen.count, normal.count, c.name);
      assert.equal(seen.dialog, c.dialog || '', c.name);
      if (c.message) assert.match(seen.message, c.message, c.name);
      if (c.dialog) assert.equal(fs.readFileSync(libFile, 'utf8'), library, `${c.name}: nothing written`);
      if (c.after) await c.after();
    }
  } finally {
    x.stop();
    sandbox.remove();
  }
});
