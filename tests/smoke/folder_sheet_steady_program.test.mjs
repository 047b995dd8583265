// The folder sheet holds still in the real program under Xvfb: after a real click on 移除 the list is
// a row shorter, yet 完成 stays where it was, so a click where it was closes the sheet. Leaves
// pictures before and after in build/screenshots/folder-sheet-steady-*.png.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import test from 'node:test';

import { clickPageBox, pageSteps, startProgram, startXvfb, stepProbe, windowShot } from '../support/program.mjs';
import { makeSandbox } from '../support/sandbox.mjs';

function probe(goDir) {
  return stepProbe(goDir, `
    const shown = (selector) => Boolean($(selector) && $(selector).classList.contains('show'));
    const rows = () => document.querySelectorAll('#cFlist .frow2').length;
    const risen = () => $('#cSettings .box').getAnimations().length === 0;
    // Counts the clicks that reach the page, so a step waits for the test's click itself.
    let clicks = 0;
    document.addEventListener('click', () => clicks++, true);
    if (!(await until(() => $('#loading').classList.contains('hide') && $('#list .row')))) throw new Error('no rows');
    $('#more [data-a="clientSettings"]').click();
    await until(() => shown('#cSettings') && rows() === 2 && risen());
    await step('open', { rows: rows(), remove: rect($('#cFlist .fdel')), done: rect($('#cFDone')) });
    await until(() => rows() === 1);
    const before = clicks;
    await step('removed', { rows: rows(), done: rect($('#cFDone')), shown: shown('#cSettings') });
    await until(() => clicks > before);
    await step('clicked', { shown: shown('#cSettings') });
`);
}

test('after 移除 the folder sheet keeps 完成 in place, and a click there closes it', async () => {
  const x = await startXvfb();
  const sandbox = makeSandbox('folder-sheet-steady-');
  const folders = ['甲', '乙'].map((name) => path.join(sandbox.root, name));
  for (const folder of folders) fs.mkdirSync(folder);
  // The window opens at the screen's edge: kept out of edge docking, so the pointer may leave it.
  sandbox.writeSettings({ theme: 'light', dock: false, folders: folders.map((folder) => ({ path: folder, on: true })) });
  fs.writeFileSync(path.join(sandbox.shared, 'library.json'), JSON.stringify({ first: { earlier: 1 } }));
  const goDir = sandbox.goFolder();
  const program = startProgram({ display: x.display, env: sandbox.env, probe: probe(goDir) });
  const steps = pageSteps(program, goDir);
  try {
    const open = await steps.expect('open');
    windowShot(x.display, 'folder-sheet-steady-before');
    assert.equal(open.rows, 2);
    clickPageBox(x.display, open.remove);
    steps.answer('open');

    const removed = await steps.expect('removed');
    windowShot(x.display, 'folder-sheet-steady-after');
    assert.deepEqual([removed.rows, removed.shown], [1, true]);
    assert.deepEqual(removed.done, open.done, '完成 moved when the list got shorter');
    clickPageBox(x.display, open.done);
    steps.answer('removed');

    const clicked = await steps.expect('clicked');
    assert.equal(clicked.shown, false, 'the click where 完成 was missed it');
    steps.answer('clicked');
  } finally {
    await program.stop();
    x.stop();
    sandbox.remove();
  }
});
