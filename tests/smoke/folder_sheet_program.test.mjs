// The folder sheet in the real program under Xvfb: a folder chosen in the real GTK folder dialog
// (answered with xdotool) is listed after 完成 with its families, and gone again after 移除 + 完成.
// Leaves a picture of the sheet in build/screenshots/.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import test from 'node:test';

import { answerChooser } from '../support/file_chooser.mjs';
import { pageSteps, startProgram, startXvfb, stepProbe, waitForNamedWindow, windowShot } from '../support/program.mjs';
import { makeSandbox } from '../support/sandbox.mjs';
import { makeFonts } from '../support/catalogue_fonts.mjs';

const PICKER_TITLE = '选择字体文件夹（可多选）';

function probe(goDir) {
  return stepProbe(goDir, `
    const toastText = () => ($('#cToast') && $('#cToast').classList.contains('show') ? $('#cToast').textContent : '');
    // The toasts on screen, the host layer's and the panel's.
    const toasts = () => ['#cToast', '#toast'].map($).filter((t) => t && t.classList.contains('show')).map((t) => t.textContent);
    const rows = () => [...document.querySelectorAll('#cFlist .frow2')].map((row) => row.textContent);
    const sheetShown = () => $('#cSettings').classList.contains('show');
    const fams = [];
    // The library has seen families before: no welcome tour covers the panel.
    if (!(await until(() => $('#loading').classList.contains('hide') && document.querySelector('#list .row')))) throw new Error('no rows');
    Host.on('fams', (data) => fams.push(data.fams.map((f) => f.id)));

    $('#more [data-a="clientSettings"]').click();
    if (!(await until(sheetShown))) throw new Error('the sheet did not open');
    $('#cFAdd').click();
    console.log('PICKER-UP');
    if (!(await until(() => rows().length === 1))) throw new Error('no folder was added');
    await step('added', { rows: rows(), toast: toastText() });

    $('#cFDone').click();
    await until(() => fams.length === 1 && toasts().some((t) => t.startsWith('扫描完成')));
    $('#q').value = 'Program Alpha';
    $('#q').dispatchEvent(new Event('input', { bubbles: true }));
    const listed = await until(() => document.querySelector('#list .row[data-id="Program Alpha"]'));
    await step('scanned', { fams: fams[0] || [], listed, toasts: toasts() });

    $('#more [data-a="clientSettings"]').click();
    await until(() => sheetShown() && rows().length === 1);
    await step('sheet', { shown: sheetShown(), rows: rows() });

    $('#cFlist .fdel').click();
    await until(() => $('#cFlist .fempty'));
    $('#cFDone').click();
    await until(() => fams.length === 2);
    await step('removed', { fams: fams[1] || [], empty: $('#cFlist').textContent });
`);
}

test('a folder chosen in the real dialog is listed after 完成 and gone after 移除 + 完成', async () => {
  const x = await startXvfb();
  const sandbox = makeSandbox('folder-sheet-program-');
  const folder = path.join(sandbox.root, 'program fonts');
  makeFonts([{ file: path.join(folder, 'Alpha.ttf'), family: 'Program Alpha' }]);
  const { shared } = sandbox;
  fs.mkdirSync(shared, { recursive: true, mode: 0o700 });
  fs.writeFileSync(path.join(shared, 'library.json'), JSON.stringify({ first: { earlier: 1 } }));
  // The window opens at the screen's edge: kept out of edge docking, so the picture shows the sheet.
  sandbox.writeSettings({ dock: false });
  const goDir = sandbox.goFolder();
  // Settings in memory: the chooser stores its own state, and there is no session bus here.
  const program = startProgram({ display: x.display, env: { ...sandbox.env, GSETTINGS_BACKEND: 'memory' }, probe: probe(goDir) });
  const steps = pageSteps(program, goDir, 180000);
  const seen = {};
  try {
    await program.waitForLine(/PICKER-UP/, 120000);
    const picker = await waitForNamedWindow(x.display, PICKER_TITLE);
    // The chooser opens on its recent files, where a typed path chooses nothing: Alt+Home goes to a
    // folder first. Then the location field (Ctrl+L) takes the whole path and Return chooses it.
    await answerChooser(x.display, picker, { keys: ['alt+Home', 'ctrl+l'], text: folder, done: (ms) => program.waitForLine(/STEP added /, ms) });
    for (let name = ''; name !== 'removed';) {
      let data;
      [name, data] = await steps.next();
      seen[name] = data;
      if (name === 'sheet') data.shot = windowShot(x.display, 'folder-sheet');
      steps.answer(name);
    }
  } finally {
    await program.stop();
    x.stop();
  }
  try {
    const stored = JSON.parse(fs.readFileSync(path.join(shared, 'client.json'), 'utf8'));
    assert.deepEqual(seen.added.rows, ['program fonts' + folder + '0 个字体，已临时启用 0 个打开移除']);
    assert.equal(seen.added.toast, '点「完成」后开始扫描');
    assert.ok(seen.scanned.fams.includes('Program Alpha'), 'the new folder was not scanned');
    assert.ok(seen.scanned.listed, 'the family is not in the list');
    assert.equal(seen.scanned.toasts.length, 1, 'one toast tells the scan is done');
    assert.equal(seen.scanned.toasts[0], '扫描完成：新增 1 个字体家族，已标「新」');
    assert.equal(seen.sheet.shown, true);
    assert.deepEqual(seen.sheet.rows, ['program fonts' + folder + '1 个字体，已临时启用 0 个全部启用打开移除']);
    assert.ok(fs.existsSync(seen.sheet.shot));
    assert.ok(!seen.removed.fams.includes('Program Alpha'), 'the removed folder is still listed');
    assert.equal(seen.removed.empty, '还没有添加。点上面的按钮选一个放字体的文件夹。');
    assert.deepEqual(stored.folders, []);
  } finally {
    sandbox.remove();
  }
});
