// Self-update in the real program under Xvfb: the test program runs from a throw-away
// Glyphary.app, a loopback service offers a signed update whose archive's executable only leaves a
// note. A family starred just before 立即更新 is in "library.json" although the program ends right
// after the install; the note proves the new bundle was started, and nothing of the install is left.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import crypto from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';
import test from 'node:test';

import { binDir } from '../support/paths.mjs';
import { startLoopbackService } from '../support/loopback_service.mjs';
import { startProgram, startXvfb, windowShot } from '../support/program.mjs';
import { makeSandbox } from '../support/sandbox.mjs';
import { signed } from '../support/update_signing.mjs';
import { WAIT_MS, until } from '../support/wait.mjs';

const EXECUTABLE = 'glyphary-test';

// The "new version": says which file was started.
const relaunched = '#!/bin/sh\necho "relaunched from $0" > "$GLYPHARY_TEST_RELAUNCH_NOTE"\n';

function zipOf(dir, files) {
  const staging = fs.mkdtempSync(path.join(dir, 'staging-'));
  for (const [name, text] of Object.entries(files)) {
    const file = path.join(staging, name);
    fs.mkdirSync(path.dirname(file), { recursive: true });
    fs.writeFileSync(file, text, { mode: name.includes('/MacOS/') ? 0o755 : 0o644 });
  }
  const zip = `${staging}.zip`;
  execFileSync('zip', ['-qr', zip, '.'], { cwd: staging });
  return fs.readFileSync(zip);
}

// Stars the first row, and at once (inside the save's delay) takes the offer with 立即更新.
const probe = (libraryFile) => `
(async () => {
  const $ = (selector) => document.querySelector(selector);
  const until = async (test, ms = ${WAIT_MS}) => {
    const end = Date.now() + ms;
    while (!(await test())) {
      if (Date.now() > end) return false;
      await new Promise((resolve) => setTimeout(resolve, 50));
    }
    return true;
  };
  const shown = (selector) => Boolean($(selector) && $(selector).classList.contains('show'));
  // The families this start saw, once its own save has written them next to the one seen before.
  const startSaved = async () => {
    const text = await window.__SHELL__.invoke('native', { m: 'readText', a: { path: ${JSON.stringify(libraryFile)} } });
    try {
      return Object.keys(JSON.parse(text).first).length > 1;
    } catch {
      return false;
    }
  };
  try {
    if (!(await until(() => $('#loading').classList.contains('hide') && $('#list .row [data-fav]')))) throw new Error('no rows');
    if (!(await until(() => shown('#upbar')))) throw new Error('no update bar');
    // Past the start's own save, so the one save waiting is the star's.
    if (!(await until(startSaved))) throw new Error('the start never saved the families it saw');
    // The offer opens at once, so the update starts well inside the star's save delay.
    const row = $('#list .row');
    row.querySelector('[data-fav]').click();
    $('#upBtn').click();
    const offer = { shown: shown('#dialog'), title: $('#dlgTitle').textContent, ok: $('#dlgOk').textContent };
    $('#dlgOk').click();
    console.log('UPDATING ' + JSON.stringify({ id: row.dataset.id, offer }));
    // Only a failed install comes back with a dialog; a good one ends the program.
    await until(() => shown('#dialog') && $('#dlgTitle').textContent === '没能自动更新');
    console.log('UPDATE-FAILED ' + JSON.stringify($('#dlgTitle').textContent + ' ' + $('#dlgMsg').textContent));
  } catch (error) {
    console.log('UPDATE-FAILED ' + JSON.stringify(String(error)));
  }
})();
`;

// The shell creates the note before it writes the line, so the note counts once its line is whole.
async function waitForFile(file) {
  let text = '';
  if (await until(() => (text = fs.existsSync(file) ? fs.readFileSync(file, 'utf8') : '').endsWith('\n'), undefined, 100)) return text;
  throw new Error(`${file} never held a whole line: ${JSON.stringify(text)}`);
}

test('立即更新 keeps a change made just before, replaces the bundle and starts the new one', async () => {
  const x = await startXvfb();
  const sandbox = makeSandbox('self-update-');
  const service = await startLoopbackService();
  const { shared } = sandbox;
  sandbox.writeSettings({ theme: 'light' });
  const libraryFile = path.join(shared, 'library.json');
  // Seen before, so no tour covers the panel.
  fs.writeFileSync(libraryFile, JSON.stringify({ v: 1, tags: [], fonts: {}, first: { Inter: 1 } }));

  const apps = path.join(sandbox.root, 'Applications');
  const bundle = path.join(apps, 'Glyphary.app');
  const executable = path.join(bundle, 'Contents', 'MacOS', EXECUTABLE);
  fs.mkdirSync(path.dirname(executable), { recursive: true });
  fs.copyFileSync(path.join(binDir, EXECUTABLE), executable);
  fs.chmodSync(executable, 0o755);
  fs.mkdirSync(path.join(bundle, 'Contents', 'Resources'));
  fs.writeFileSync(path.join(bundle, 'Contents', 'Resources', 'version'), 'old');

  const archive = zipOf(sandbox.root, {
    [`Glyphary.app/Contents/MacOS/${EXECUTABLE}`]: relaunched,
    'Glyphary.app/Contents/Resources/version': 'new',
  });
  service.serve('/Glyphary-9.9.9.zip', archive);
  service.serve('/v1/update', { ok: true, update: signed({
    type: 'update', product: 'quillon-app', platform: 'mac', version: '9.9.9', url: 'https://site.example/download',
    package: { url: `${service.address}/Glyphary-9.9.9.zip`, sha256: crypto.createHash('sha256').update(archive).digest('hex'), size: archive.length },
  }) });
  const note = path.join(sandbox.root, 'relaunched.txt');
  const env = { ...service.env(sandbox.env), GLYPHARY_TEST_RELAUNCH_NOTE: note };

  const program = startProgram({ display: x.display, env, probe: probe(libraryFile), executable });
  try {
    const line = await program.waitForLine(/UPDATING |UPDATE-FAILED /);
    assert.doesNotMatch(line, /UPDATE-FAILED/);
    const { id, offer } = JSON.parse(line.slice(line.indexOf('UPDATING ') + 9));
    assert.deepEqual(offer, { shown: true, title: 'Glyphary 9.9.9', ok: '立即更新' });
    // The program ends by itself soon after the install answered.
    assert.deepEqual(await program.ended() ?? 'still running', { code: 0, signal: null }, program.lines.join('\n'));
    assert.equal(await waitForFile(note), `relaunched from ${executable}\n`);

    const library = JSON.parse(fs.readFileSync(libraryFile, 'utf8'));
    assert.equal(library.fonts[id]?.fav, true, 'the star made just before the update was saved');
    assert.deepEqual(fs.readdirSync(apps), ['Glyphary.app'], 'no backup is left');
    assert.equal(fs.readFileSync(path.join(bundle, 'Contents', 'Resources', 'version'), 'utf8'), 'new');
    assert.deepEqual(fs.readdirSync(sandbox.tmp).filter((name) => name.startsWith('quillon-client-update')), [], 'no work folder is left');
    assert.deepEqual(service.requests('/Glyphary-9.9.9.zip'), ['GET']);
  } catch (error) {
    try {
      windowShot(x.display, 'self-update-failed');
    } catch {}
    throw error;
  } finally {
    await program.stop();
    await service.close();
    x.stop();
    sandbox.remove();
  }
});
