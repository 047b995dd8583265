// Text answers through the real program's bridge: a file's content arrives exactly as written,
// whatever characters it holds and however long it is, beside answers of other kinds.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import test from 'node:test';

import { startProgram, startXvfb } from '../support/program.mjs';
import { makeSandbox } from '../support/sandbox.mjs';

const TRICKY = 'quote " backslash \\ slash / tab \t line\nreturn\r nul \u0000 del \u007f 字体：文件 \u2028 \ud83d\ude00 end';
const LONG = 3 * 1024 * 1024;

test('a text file of any characters and megabytes reads back exactly through the bridge', async () => {
  const x = await startXvfb();
  const sandbox = makeSandbox('bridge-text-');
  const file = path.join(sandbox.root, 'text.json');
  fs.writeFileSync(file, TRICKY + 'x'.repeat(LONG) + TRICKY);
  const probe = `(async () => {
    const call = (m, a) => window.__SHELL__.invoke('native', { m, a });
    const want = ${JSON.stringify(TRICKY)} + 'x'.repeat(${LONG}) + ${JSON.stringify(TRICKY)};
    const text = await call('readText', { path: ${JSON.stringify(file)} });
    let at = -1;
    for (let i = 0; i < Math.max(text.length, want.length); i++) if (text[i] !== want[i]) { at = i; break; }
    const info = await call('info', {});
    const missing = await call('readText', { path: ${JSON.stringify(path.join(sandbox.root, 'none'))} });
    const failed = await call('noSuchMethod', {}).then(() => 'answered', (error) => typeof error);
    console.log('REPLY ' + JSON.stringify({ type: typeof text, length: text.length, at, info: typeof info.home, missing, failed }));
  })();`;
  const program = startProgram({ display: x.display, env: sandbox.env, probe });
  try {
    const line = await program.waitForLine(/REPLY /, 60000);
    const got = JSON.parse(line.slice(line.indexOf('REPLY ') + 6));
    assert.deepEqual(got, { type: 'string', length: 2 * TRICKY.length + LONG, at: -1, info: 'string', missing: null, failed: 'string' });
  } finally {
    await program.stop();
    x.stop();
    sandbox.remove();
  }
});

test('a long message crosses in pieces: a small call sent meanwhile is answered before its last piece is sent, and the text arrives whole, pairs of surrogates cut by no piece', async () => {
  const x = await startXvfb();
  const sandbox = makeSandbox('bridge-pieces-');
  const files = ['even.txt', 'odd.txt'].map((name) => path.join(sandbox.root, name));
  // Surrogate pairs all through, once at each parity, so that some piece boundary falls on a pair.
  const texts = ['\ud83d\ude00'.repeat(LONG), 'a' + '\ud83d\ude00'.repeat(LONG)];
  const probe = `(async () => {
    const shell = window.webkit.messageHandlers.shell;
    const posted = [];
    const post = shell.postMessage;
    shell.postMessage = function (message) {
      posted.push(String(message)[0]);
      return post.call(this, message);
    };
    const call = (m, a) => window.__SHELL__.invoke('native', { m, a });
    const long = call('noSuchMethod', { t: 'x'.repeat(${30 * 1000 * 1000}) }).catch(String);
    await call('info', {});
    const lastSentBeforeInfo = posted.includes('>');
    const longAnswer = await long;
    const pieces = posted.filter((mark) => mark !== '{').length;
    const written = [];
    const texts = ['\\ud83d\\ude00'.repeat(${LONG}), 'a' + '\\ud83d\\ude00'.repeat(${LONG})];
    for (const [i, file] of ${JSON.stringify(files)}.entries()) written.push(await call('writeText', { path: file, text: texts[i] }));
    console.log('REPLY ' + JSON.stringify({ lastSentBeforeInfo, longAnswer, pieces, written }));
  })();`;
  const program = startProgram({ display: x.display, env: sandbox.env, probe });
  try {
    const line = await program.waitForLine(/REPLY /, 120000);
    const got = JSON.parse(line.slice(line.indexOf('REPLY ') + 6));
    assert.equal(got.lastSentBeforeInfo, false);
    assert.equal(got.longAnswer, '不支持的操作：noSuchMethod');
    assert.ok(got.pieces > 2, `${got.pieces} pieces`);
    assert.deepEqual(got.written, [true, true]);
    files.forEach((file, i) => assert.ok(fs.readFileSync(file, 'utf8') === texts[i], `${path.basename(file)} arrived whole`));
  } finally {
    await program.stop();
    x.stop();
    sandbox.remove();
  }
});

test('a text of any characters reaches the native side exactly; a long message of any kind is answered as a short one; arguments JSON cannot hold are refused in the page', async () => {
  const x = await startXvfb();
  const sandbox = makeSandbox('bridge-text-in-');
  const file = path.join(sandbox.root, 'written.txt');
  const probe = `(async () => {
    const call = (m, a) => window.__SHELL__.invoke('native', { m, a });
    const written = await call('writeText', { path: ${JSON.stringify(file)}, text: ${JSON.stringify(TRICKY)} + 'x'.repeat(${LONG}) });
    const cyclic = {};
    cyclic.self = cyclic;
    const refused = await call('writeText', { path: ${JSON.stringify(file)}, text: cyclic }).then(() => 'answered', (error) => typeof error);
    const long = 'x'.repeat(${LONG});
    const title = await window.__SHELL__.invoke('plugin:window|title', {});
    const longTitle = await window.__SHELL__.invoke('plugin:window|title', { long });
    const longUnknown = await call('noSuchMethod', { long }).then(() => 'answered', (error) => error);
    const junk = JSON.parse(await window.webkit.messageHandlers.shell.postMessage('{' + long));
    console.log('REPLY ' + JSON.stringify({ written, refused, sameTitle: typeof title === 'string' && longTitle === title, longUnknown, junk }));
  })();`;
  const program = startProgram({ display: x.display, env: sandbox.env, probe });
  try {
    const line = await program.waitForLine(/REPLY /, 60000);
    assert.deepEqual(JSON.parse(line.slice(line.indexOf('REPLY ') + 6)), {
      written: true,
      refused: 'string',
      sameTitle: true,
      longUnknown: '不支持的操作：noSuchMethod',
      junk: { ok: false, error: 'invalid command message' },
    });
    assert.equal(fs.readFileSync(file, 'utf8'), TRICKY + 'x'.repeat(LONG));
  } finally {
    await program.stop();
    x.stop();
    sandbox.remove();
  }
});
