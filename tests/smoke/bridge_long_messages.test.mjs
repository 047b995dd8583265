// Long messages through the real program's bridge go one after another, yet none waits for the
// command of the one before it: a command that never ends holds no later long message. A message
// whose piece the web view does not post leaves nothing of it on the native side.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import test from 'node:test';

import { startProgram, startXvfb } from '../support/program.mjs';
import { makeSandbox } from '../support/sandbox.mjs';
import { until } from '../support/wait.mjs';

const LONG = 3 * 1024 * 1024;

async function withProgram(prefix, prepare, body) {
  const x = await startXvfb();
  const sandbox = makeSandbox(prefix);
  const { probe, ...rest } = prepare(sandbox);
  const program = startProgram({ display: x.display, env: sandbox.env, probe });
  try {
    await body({ program, sandbox, ...rest });
  } finally {
    await program.stop();
    x.stop();
    sandbox.remove();
  }
}

const replyOf = (line, word) => JSON.parse(line.slice(line.indexOf(word + ' ') + word.length + 1));

test('a long save is answered while the long copy before it still waits for its command', async () => {
  await withProgram('bridge-lane-', (sandbox) => {
    // The clipboard command takes the text, then waits until the test opens its gate.
    const gate = path.join(sandbox.root, 'gate');
    const file = path.join(sandbox.root, 'saved.txt');
    execFileSync('mkfifo', ['-m', '600', gate]);
    sandbox.fakeCommand('xclip', `#!/bin/sh\ncat > /dev/null\nexec cat ${JSON.stringify(gate)} > /dev/null\n`);
    const probe = `(async () => {
      const call = (m, a) => window.__SHELL__.invoke('native', { m, a });
      const text = 'x'.repeat(${LONG});
      const copied = call('copy', { text }).then(String, (e) => 'failed ' + e);
      const written = await call('writeText', { path: ${JSON.stringify(file)}, text: text + 'y' });
      console.log('WRITTEN ' + JSON.stringify(written));
      console.log('COPIED ' + JSON.stringify(await copied));
    })();`;
    return { probe, gate, file };
  }, async ({ program, gate, file }) => {
    assert.equal(replyOf(await program.waitForLine(/WRITTEN /), 'WRITTEN'), true);
    assert.equal(fs.readFileSync(file, 'utf8'), 'x'.repeat(LONG) + 'y');
    assert.ok(!program.lines.some((line) => /COPIED /.test(line)), 'the copy was answered before its command ended');
    // Opening the gate ends the clipboard command, and with it the copy.
    let opened = -1;
    assert.ok(await until(() => {
      try {
        opened = fs.openSync(gate, fs.constants.O_WRONLY | fs.constants.O_NONBLOCK);
        return true;
      } catch {
        return false;
      }
    }), 'the clipboard command never waited at its gate');
    fs.closeSync(opened);
    assert.equal(replyOf(await program.waitForLine(/COPIED /), 'COPIED'), 'true');
  });
});

test('a piece the web view does not post ends its message on both sides', async () => {
  await withProgram('bridge-refused-post-', () => {
    const probe = `(async () => {
      const shell = window.webkit.messageHandlers.shell;
      const post = shell.postMessage;
      const reply = (text) => (typeof text === 'string' ? JSON.parse(text) : text);
      let id = null;
      shell.postMessage = function (message) {
        const text = String(message);
        // The second piece of the first long message is not posted.
        if (id === null && text[0] === '+') {
          id = text.slice(1, text.indexOf(';'));
          return Promise.reject(new Error('not posted'));
        }
        return post.call(this, message);
      };
      const failed = await window.__SHELL__.invoke('native', { m: 'noSuchMethod', a: { t: 'x'.repeat(${LONG}) } })
        .then(() => 'answered', String);
      // A further piece of that message is taken only while the native side still holds it.
      const further = reply(await post.call(shell, '+' + id + ';x'));
      const after = await window.__SHELL__.invoke('native', { m: 'noSuchMethod', a: { t: 'x'.repeat(${LONG}) } })
        .then(() => 'answered', String);
      console.log('REPLY ' + JSON.stringify({ failed, further, after }));
    })();`;
    return { probe };
  }, async ({ program }) => {
    assert.deepEqual(replyOf(await program.waitForLine(/REPLY /), 'REPLY'), {
      failed: 'Error: not posted',
      further: { ok: false, error: 'invalid command message' },
      after: '不支持的操作：noSuchMethod',
    });
  });
});
