// The real program's file dialogs: a real GTK dialog on window main, answered with xdotool.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import test from 'node:test';

import { answerChooser, cancelChooser, windowSettles } from '../support/file_chooser.mjs';
import { screenshot, startProgram, startXvfb, waitForNamedWindow as waitForWindow } from '../support/program.mjs';
import { makeSandbox } from '../support/sandbox.mjs';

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
    await windowSettles(x.display, open);
    screenshot(x.display, 'dialog-open');
    // The chooser's location field (Ctrl+L) takes a whole path; Return chooses the file.
    await answerChooser(x.display, open, { keys: ['ctrl+l'], text: path.basename(chosen), done: (ms) => program.waitForLine(/DIALOG-UP folders/, ms) });
    const folders = await waitForWindow(x.display, '选择字体文件夹');
    await cancelChooser(x.display, folders);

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
