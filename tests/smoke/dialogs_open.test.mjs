// The real program's file dialogs: a real GTK dialog on window main, answered with xdotool.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import test from 'node:test';

import { screenshot, startProgram, startXvfb, waitForNamedWindow as waitForWindow, xdotool } from '../support/program.mjs';
import { makeSandbox } from '../support/sandbox.mjs';
import { sleep } from '../support/wait.mjs';

const PROBE = `
(async () => {
  const shell = window.__SHELL__;
  const ask = (m, a) => shell.invoke('native', { m, a }).then((value) => ({ value }), (error) => ({ error: String(error) }));
  console.log('DIALOG-UP open');
  const open = await ask('openDialog', { title: '选择库文件', types: ['json'] });
  console.log('DIALOG-UP folders');
  const folders = await ask('pickFolders', { title: '选择字体文件夹' });
  console.log('DIALOGS ' + JSON.stringify({ open, folders }));
})();
`;

test('openDialog and pickFolders show real dialogs, starting in the home folder, and answer the choice or the cancel', async () => {
  const x = await startXvfb();
  const sandbox = makeSandbox();
  // In the home folder, chosen by its bare name: the dialog must start there, not in the
  // program's working folder.
  const chosen = path.join(sandbox.home, 'library.json');
  fs.writeFileSync(chosen, '{}');
  // Settings in memory: the chooser stores its own state, and there is no session bus here.
  const program = startProgram({ display: x.display, env: { ...sandbox.env, GSETTINGS_BACKEND: 'memory' }, probe: PROBE });
  try {
    await program.waitForLine(/DIALOG-UP open/, 30000);
    const open = await waitForWindow(x.display, '选择库文件');
    // The chooser maps its window before its widgets take keys: give it a moment.
    await sleep(700);
    screenshot(x.display, 'dialog-open');
    // The chooser's location field (Ctrl+L) takes a whole path; Return chooses the file. A busy
    // machine may drop keys while the field appears, so the entry is tried again if needed.
    for (let attempt = 0; attempt < 4; attempt++) {
      xdotool(x.display, ['windowfocus', '--sync', open]);
      xdotool(x.display, ['key', 'ctrl+l']);
      await sleep(400);
      xdotool(x.display, ['key', 'ctrl+a']);
      xdotool(x.display, ['type', '--delay', '30', path.basename(chosen)]);
      await sleep(600);
      xdotool(x.display, ['key', 'Return']);
      try {
        await program.waitForLine(/DIALOG-UP folders/, 4000);
        break;
      } catch (e) {
        if (attempt === 3) throw e;
      }
    }
    await program.waitForLine(/DIALOG-UP folders/, 15000);
    const folders = await waitForWindow(x.display, '选择字体文件夹');
    await sleep(700);
    xdotool(x.display, ['windowfocus', '--sync', folders]);
    xdotool(x.display, ['key', 'Escape']);

    const line = await program.waitForLine(/DIALOGS /, 15000);
    const report = JSON.parse(line.slice(line.indexOf('DIALOGS ') + 8));
    assert.deepEqual(report.open, { value: chosen });
    assert.deepEqual(report.folders, { value: [] });
  } finally {
    await program.stop();
    x.stop();
    sandbox.remove();
  }
});
