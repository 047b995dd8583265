// The page log of the real program under Xvfb: "web.log" in <private tmp>/quillon-client gets
// "页面载入" soon after start, and a burst of 1,000 console lines leaves exactly the latest 400.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import test from 'node:test';

import { startProgram, startXvfb } from '../support/program.mjs';
import { makeSandbox } from '../support/sandbox.mjs';
import { until } from '../support/wait.mjs';

async function waitForFile(file, re) {
  let text = '';
  if (!(await until(() => re.test(text = fs.existsSync(file) ? fs.readFileSync(file, 'utf8') : '')))) {
    throw new Error(`${file} never matched ${re}; it holds:\n${text.slice(-2000)}`);
  }
  return text;
}

// The burst starts once the panel has booted and its start-up lines have reached the file, read
// back through the page's own native methods: the page's load, then the font count the font load
// logs before the panel's list comes. So the burst's lines are the last ones.
const PROBE = `
(async () => {
  const native = (m, a) => window.__SHELL__.invoke('native', { m, a });
  const info = await native('info', {});
  const file = String(info.tmp).replace(/\\/$/, '') + '/quillon-client/web.log';
  const poll = () => new Promise((resolve) => setTimeout(resolve, 50));
  const logged = async (re) => {
    while (!re.test(await native('readText', { path: file }) || '')) await poll();
  };
  await logged(/页面载入/);
  while (!document.getElementById('loading').classList.contains('hide')) await poll();
  await logged(/ log 字体：文件 \\d+ 个/);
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
