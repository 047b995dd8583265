// The confirm dialog and the real keyboard in the program under Xvfb: Return on a focused tag's
// delete button asks 删除标签「标题字」？ with the focus on 删除; Shift+Tab and Return cancel and
// give the focus back to the delete button; Return asks again and Return deletes. Leaves a picture
// of the dialog in build/screenshots/dialog-keys.png.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import test from 'node:test';

import { mainWindow, pageSteps, startProgram, startXvfb, stepProbe, windowShot, xdotool } from '../support/program.mjs';
import { makeSandbox } from '../support/sandbox.mjs';
import { until } from '../support/wait.mjs';

const TAG = { id: 'tk', name: '标题字', c: '#e5484d' };

// Each step waits for what the keys of the step before did, then reports it.
function probe(goDir) {
  return stepProbe(goDir, `
    const shown = (selector) => Boolean($(selector) && $(selector).classList.contains('show'));
    const focused = () => {
      const el = document.activeElement;
      return el.id || (el.matches('[data-del]') ? 'delete ' + el.closest('.trow').dataset.id : el.tagName);
    };
    const state = () => ({ dialog: shown('#dialog'), title: $('#dlgTitle').textContent, focused: focused(),
      tags: [...document.querySelectorAll('#tlist .trow')].map((row) => row.dataset.id), manager: shown('#sheetTags') });
    if (!(await until(() => $('#loading').classList.contains('hide') && $('#list .row')))) throw new Error('no rows');
    $('#moreBtn').click();
    $('#more [data-a="tags"]').click();
    $('#tlist .trow [data-del]').focus();
    await step('focused', state());
    await until(() => shown('#dialog'));
    await step('asked', state());
    await until(() => !shown('#dialog'));
    await step('cancelled', state());
    await until(() => shown('#dialog'));
    await step('again', state());
    await until(() => !shown('#dialog'));
    await step('answered', state());
`);
}

test('the delete dialog answers Return and Shift+Tab from the real keyboard and gives the focus back', async () => {
  const x = await startXvfb();
  const sandbox = makeSandbox('dialog-keys-');
  sandbox.writeSettings({ theme: 'light', dock: false });
  const libraryFile = path.join(sandbox.shared, 'library.json');
  fs.writeFileSync(libraryFile, JSON.stringify({ v: 1, tags: [TAG], fonts: { 'DejaVu Sans': { tags: [TAG.id] } }, first: { 'DejaVu Sans': 1 }, settings: {} }));
  const goDir = sandbox.goFolder();
  const program = startProgram({ display: x.display, env: sandbox.env, probe: probe(goDir) });
  const steps = pageSteps(program, goDir);
  const keys = (...names) => {
    xdotool(x.display, ['windowfocus', '--sync', mainWindow(x.display).id]);
    for (const name of names) xdotool(x.display, ['key', name]);
  };
  try {
    const focused = await steps.expect('focused');
    assert.deepEqual([focused.dialog, focused.focused, focused.tags], [false, 'delete ' + TAG.id, [TAG.id]]);
    keys('Return');
    steps.answer('focused');

    const asked = await steps.expect('asked');
    windowShot(x.display, 'dialog-keys');
    assert.deepEqual([asked.title, asked.focused], [`删除标签「${TAG.name}」？`, 'dlgOk'], 'the focus went into the dialog');
    keys('shift+Tab', 'Return');
    steps.answer('asked');

    const cancelled = await steps.expect('cancelled');
    assert.deepEqual([cancelled.focused, cancelled.tags, cancelled.manager], ['delete ' + TAG.id, [TAG.id], true],
      'cancelled: the tag stays and the focus is back on its delete button');
    keys('Return');
    steps.answer('cancelled');

    await steps.expect('again');
    keys('Return');
    steps.answer('again');

    const answered = await steps.expect('answered');
    assert.deepEqual([answered.tags, answered.manager], [[], true], 'Return deleted the tag');
    assert.ok(await until(() => JSON.parse(fs.readFileSync(libraryFile, 'utf8')).tags.length === 0), 'the library still holds the tag');
    steps.answer('answered');
  } finally {
    await program.stop();
    x.stop();
    sandbox.remove();
  }
});
