// The page log of the real program under Xvfb: "web.log" in <private tmp>/quillon-client gets
// "页面载入" soon after start, and a burst of 1,000 console lines leaves exactly the latest 400.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import test from 'node:test';

import { startProgram, startXvfb } from '../support/program.mjs';
import { makeSandbox } from '../support/sandbox.mjs';
import { pace, WAIT_MS } from '../support/wait.mjs';

async function waitForFile(file, re, ms = WAIT_MS) {
  const deadline = Date.now() + ms;
  for (;;) {
    const text = fs.existsSync(file) ? fs.readFileSync(file, 'utf8') : '';
    if (re.test(text)) return text;
    if (Date.now() > deadline) throw new Error(`${file} never matched ${re}; it holds:\n${text.slice(-2000)}`);
    await pace(50);
  }
}

// The burst starts once the start-up write has reached the file, read back through the page's own
// native methods, and the panel has booted.
const PROBE = `
(async () => {
  const native = (m, a) => window.__SHELL__.invoke('native', { m, a });
  const info = await native('info', {});
  const file = String(info.tmp).replace(/\\/$/, '') + '/quillon-client/web.log';
  for (;;) {
    const text = await native('readText', { path: file });
    if (text && text.includes('页面载入')) break;
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  // The panel's own start logs too: the burst comes after it, so its lines are the last ones.
  while (!document.getElementById('loading').classList.contains('hide')) await new Promise((resolve) => setTimeout(resolve, 50));
  await new Promise((resolve) => setTimeout(resolve, 500));
  for (let i = 0; i < 1000; i++) console.log('burst ' + i);
})();
`;

test('the program writes web.log with "页面载入" and keeps exactly the latest 400 of a 1,000-line burst', async () => {
  const x = await startXvfb();
  const sandbox = makeSandbox();
  const file = path.join(sandbox.runtimeDir, 'quillon-client', 'web.log');
  const program = startProgram({ display: x.display, env: sandbox.env, probe: PROBE });
  try {
    const first = await waitForFile(file, /页面载入/);
    assert.match(first.split('\n')[0], /^\d\d:\d\d:\d\d log 页面载入$/);

    const text = await waitForFile(file, /burst 999$/);
    const lines = text.split('\n');
    assert.equal(lines.length, 400);
    lines.forEach((line, i) => assert.match(line, new RegExp(`^\\d\\d:\\d\\d:\\d\\d log burst ${600 + i}$`)));
    assert.deepEqual(fs.readdirSync(path.dirname(file)), ['web.log']);
  } finally {
    await program.stop();
    x.stop();
    sandbox.remove();
  }
});
