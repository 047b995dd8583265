// Hostile messages through the real program's bridge: JSON nested a hundred thousand levels deep,
// short or long, is answered as an invalid message; long messages past the bound in flight are
// answered at once with an error while the others run. The program answers the next call and
// its window stays. The same holds for long messages sent in pieces. Screenshot in <build>/screenshots/bridge-hostile-message.png.
import assert from 'node:assert/strict';
import test from 'node:test';

import { mainWindow, startProgram, startXvfb, windowShot } from '../support/program.mjs';
import { makeSandbox } from '../support/sandbox.mjs';

test('nested and piled-up long messages are refused, and the program answers on with its window', async () => {
  const x = await startXvfb();
  const sandbox = makeSandbox('bridge-hostile-');
  const probe = `(async () => {
    const post = (message) => window.webkit.messageHandlers.shell.postMessage(message);
    const reply = (text) => (typeof text === 'string' ? JSON.parse(text) : text);
    const nested = (depth) => '{"cmd":"native","args":{"m":"info","a":' + '['.repeat(depth) + ']'.repeat(depth) + '}}';
    const info = () => window.__SHELL__.invoke('native', { m: 'info', a: {} }).then((v) => typeof v.home, String);
    const seen = {};
    // Parsed where it arrives (under 64 KiB), and on the long-message thread.
    seen.short = reply(await post(nested(30000)));
    seen.afterShort = await info();
    seen.long = reply(await post(nested(100000)));
    seen.afterLong = await info();
    // Twenty messages of 25 MB at once: more than the 256 MiB in flight while the first are parsed.
    const big = '{"cmd":"native","args":{"m":"noSuchMethod","a":{"t":"' + 'x'.repeat(25 * 1000 * 1000) + '"}}}';
    const errors = await Promise.all(Array.from({ length: 20 }, () => post(big).then((t) => reply(t).error)));
    seen.run = errors.filter((e) => e === '不支持的操作：noSuchMethod').length;
    seen.refused = [...new Set(errors.filter((e) => e !== '不支持的操作：noSuchMethod'))];
    seen.afterBig = await info();
    // The same through the framework object, which sends long messages in pieces: the pieces in
    // flight are held to the same bound, and a piece of no message under way is refused.
    const call = (a) => window.__SHELL__.invoke('native', { m: 'noSuchMethod', a }).then(() => 'answered', String);
    const pieced = await Promise.all(Array.from({ length: 16 }, () => call({ t: 'x'.repeat(25 * 1000 * 1000) })));
    seen.piecedRun = pieced.filter((e) => e === '不支持的操作：noSuchMethod').length;
    seen.piecedRefused = [...new Set(pieced.filter((e) => e !== '不支持的操作：noSuchMethod'))];
    seen.stray = reply(await post('+99;' + 'x'.repeat(100000)));
    seen.afterPieced = await call({ t: 'x'.repeat(3 * 1000 * 1000) });
    console.log('REPLY ' + JSON.stringify(seen));
  })();`;
  const program = startProgram({ display: x.display, env: sandbox.env, probe });
  try {
    const line = await program.waitForLine(/REPLY /, 180000);
    const seen = JSON.parse(line.slice(line.indexOf('REPLY ') + 6));
    const invalid = { ok: false, error: 'invalid command message' };
    assert.deepEqual(seen.short, invalid);
    assert.deepEqual(seen.long, invalid);
    assert.equal(seen.afterShort, 'string');
    assert.equal(seen.afterLong, 'string');
    assert.equal(seen.afterBig, 'string');
    assert.ok(seen.run >= 1 && seen.run < 20, `${seen.run} of 20 ran: ${JSON.stringify(seen.refused)}`);
    assert.deepEqual(seen.refused, ['too many long command messages at once (256 MiB)']);
    assert.ok(seen.piecedRun >= 1 && seen.piecedRun < 16, `${seen.piecedRun} of 16 ran: ${JSON.stringify(seen.piecedRefused)}`);
    assert.deepEqual(seen.piecedRefused, ['too many long command messages at once (256 MiB)']);
    assert.deepEqual(seen.stray, invalid);
    assert.equal(seen.afterPieced, '不支持的操作：noSuchMethod');
    const window = mainWindow(x.display);
    assert.ok(window && window.mapped, 'window main is shown');
    windowShot(x.display, 'bridge-hostile-message');
    assert.equal(program.child.exitCode, null);
  } finally {
    await program.stop();
    x.stop();
    sandbox.remove();
  }
});
