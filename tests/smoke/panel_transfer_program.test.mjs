// Library import and export in the real program under Xvfb, through the real GTK open and save
// dialogs answered with xdotool: a merged file's tags and records reach "library.json", and the
// export writes the library into the file named in the save dialog (".json" added to a bare name).
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import test from 'node:test';

import { answerChooser, windowSettles } from '../support/file_chooser.mjs';
import { mainWindow, pageSteps, screenshot, startProgram, startXvfb, stepProbe, waitForNamedWindow, windowShot, xdotool } from '../support/program.mjs';
import { makeSandbox } from '../support/sandbox.mjs';
import { until } from '../support/wait.mjs';

function probe(goDir) {
  return stepProbe(goDir, `
    const shown = (selector) => Boolean($(selector) && $(selector).classList.contains('show'));
    const menu = async (action) => {
      $('#moreBtn').click();
      await until(() => shown('#more'));
      $('#more [data-a="' + action + '"]').click();
    };
    if (!(await until(() => $('#loading').classList.contains('hide')))) throw new Error('the panel never booted');
    await menu('import');
    console.log('DIALOG-UP import');
    if (!(await until(() => shown('#dialog')))) throw new Error('no import dialog');
    await step('merge', { title: $('#dlgTitle').textContent, msg: $('#dlgMsg').textContent, ok: $('#dlgOk').textContent });
    $('#dlgOk').click();
    await until(() => $('#toast').textContent === '已导入' && shown('#toast'));
    const imported = $('#toast').textContent;
    // The toast of the import gone, the export's own can be told from it.
    await until(() => !shown('#toast'));
    await menu('export');
    console.log('DIALOG-UP export');
    await until(() => shown('#toast') && $('#toast').textContent.startsWith('已导出'), 120000);
    await step('end', { imported, exported: $('#toast').textContent });
`);
}

// Window main's left edge on the screen and its width.
function mainPlace(display) {
  const geometry = xdotool(display, ['getwindowgeometry', mainWindow(display).id]);
  return { left: Number(geometry.match(/Position: (-?\d+),/)[1]), width: Number(geometry.match(/Geometry: (\d+)x/)[1]) };
}

// True once window main is out of the edge it slid into (most of it on the screen) and has come to
// rest there: the same place at two looks in a row.
function backFromEdge(display) {
  let last = null;
  return () => {
    const { left, width } = mainPlace(display);
    const rest = left === last && left > -width / 2;
    last = left;
    return rest;
  };
}

test('import merges a file chosen in the real open dialog, export writes the file named in the save dialog', async () => {
  const x = await startXvfb();
  const sandbox = makeSandbox('panel-transfer-');
  const { shared } = sandbox;
  sandbox.writeSettings({ theme: 'light' });
  const libraryFile = path.join(shared, 'library.json');
  // Seen before, so no tour covers the panel.
  fs.writeFileSync(libraryFile, JSON.stringify({
    v: 1,
    tags: [{ id: 'ta', name: '正文', c: '#3e8ed0' }],
    fonts: { Inter: { tags: ['ta'], alias: '我的 Inter' } },
    first: { Inter: 1 },
  }));
  const importFile = path.join(sandbox.root, 'backup-in.json');
  fs.writeFileSync(importFile, JSON.stringify({
    app: 'Glyphary', type: 'library', exported: '2026-01-01T00:00:00.000Z',
    library: {
      v: 1,
      tags: [{ id: 'tx', name: '手写', c: '#e5484d' }, { id: 'ty', name: '正文', c: '#000000' }],
      fonts: { 'DejaVu Sans': { tags: ['tx', 'ty'], fav: true, used: 2 }, Inter: { alias: '别的名字', tags: ['tx'] } },
      first: {}, settings: {},
    },
  }, null, 1));
  const exportBase = path.join(sandbox.root, 'out', 'backup-out');
  fs.mkdirSync(path.dirname(exportBase), { mode: 0o700 });
  const goDir = sandbox.goFolder();
  // Settings in memory: the chooser stores its own state, and there is no session bus here.
  const program = startProgram({ display: x.display, env: { ...sandbox.env, GSETTINGS_BACKEND: 'memory' }, probe: probe(goDir) });
  const steps = pageSteps(program, goDir);
  try {
    await program.waitForLine(/DIALOG-UP import/, 120000);
    const open = await waitForNamedWindow(x.display, '导入Glyphary资料库');
    screenshot(x.display, 'panel-transfer-open-dialog');
    // The open chooser's location field (Ctrl+L) takes a whole path.
    await answerChooser(x.display, open, { keys: ['ctrl+l'], text: importFile, done: (ms) => program.waitForLine(/STEP merge /, ms) });
    const [name, merge] = await steps.next();
    assert.equal(name, 'merge');
    assert.deepEqual(merge, { title: '导入资料库', ok: '合并',
      msg: '文件里有 2 个标签、2 个字体的记录。「合并」：保留现有内容，补上文件里的标签和记录。「替换」：用文件内容替换现有资料库。' });
    // Left at the screen's edge with the mouse gone to the chooser, the window slid into the edge:
    // the mouse at the strip brings it back for the picture.
    xdotool(x.display, ['mousemove', '3', '400']);
    assert.ok(await until(backFromEdge(x.display)), 'the window did not come back from the edge');
    await windowSettles(x.display, mainWindow(x.display).id);
    windowShot(x.display, 'panel-transfer-merge');
    steps.answer('merge');

    await program.waitForLine(/DIALOG-UP export/, 30000);
    const save = await waitForNamedWindow(x.display, '导出Glyphary资料库');
    screenshot(x.display, 'panel-transfer-save-dialog');
    // The save chooser's name field has the focus and takes a whole path too.
    await answerChooser(x.display, save, { keys: [], text: exportBase, done: (ms) => program.waitForLine(/STEP end /, ms) });
    const [, end] = await steps.next();
    assert.deepEqual(end, { imported: '已导入', exported: '已导出 backup-out.json' });
    steps.answer('end');
  } finally {
    await program.stop();
    x.stop();
  }
  try {
    const library = JSON.parse(fs.readFileSync(libraryFile, 'utf8'));
    assert.deepEqual(library.tags, [{ id: 'ta', name: '正文', c: '#3e8ed0' }, { id: 'tx', name: '手写', c: '#e5484d' }]);
    assert.deepEqual(library.fonts['DejaVu Sans'], { tags: ['tx', 'ta'], fav: true, used: 2 });
    assert.deepEqual(library.fonts.Inter, { tags: ['ta', 'tx'], alias: '我的 Inter', used: 0 });

    const exported = JSON.parse(fs.readFileSync(exportBase + '.json', 'utf8'));
    assert.deepEqual(Object.keys(exported), ['app', 'type', 'exported', 'library']);
    assert.deepEqual([exported.app, exported.type], ['Glyphary', 'library']);
    assert.deepEqual(exported.library.tags, library.tags);
    assert.deepEqual(exported.library.fonts, library.fonts);
    assert.equal(fs.existsSync(exportBase), false);
  } finally {
    sandbox.remove();
  }
});
