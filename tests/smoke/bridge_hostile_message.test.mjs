// Hostile messages through the real program's bridge: JSON nested a hundred thousand levels deep,
// short or long, is answered as an invalid message; long messages past the bound in flight are
// answered at once with an error while the others run. The program answers the next call and
// its window stays. Pieces of long messages are held to the same bound and dropped with the page
// that sent them; first pieces that never end cannot fill it; the framework object's long
// messages, sent one after another, all run. Screenshot in <build>/screenshots/bridge-hostile-message.png.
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
    if (sessionStorage.getItem('reloaded')) {
      const call = (a) => window.__SHELL__.invoke('native', { m: 'noSuchMethod', a }).then(() => 'answered', String);
      // Empty first pieces that never end, enough to fill the bound were each kept.
      const starts = await Promise.all(Array.from({ length: 65536 }, (_, i) => post('<' + (800000 + i) + ';').then(reply)));
      const startsTaken = starts.filter((r) => r.ok).length;
      // Thirty of 10 MB: more than the bound, were they in flight at once.
      const long = { t: 'x'.repeat(10 * 1000 * 1000) };
      const run = await Promise.all(Array.from({ length: 30 }, () => call(long)));
      console.log('AFTER ' + JSON.stringify({ startsTaken, run: [...new Set(run)] }));
      return;
    }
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
    // Long messages in pieces are held to the same bound: a message of 300 pieces of a megabyte
    // fills it and is refused, the pieces after that belong to no message under way.
    const piece = 'x'.repeat(1 << 20);
    const pieces = await Promise.all(Array.from({ length: 300 }, (_, i) => post((i ? '+' : '<') + '900000;' + piece).then(reply)));
    seen.piecesTaken = pieces.filter((r) => r.ok).length;
    seen.piecesRefused = [...new Set(pieces.filter((r) => !r.ok).map((r) => r.error))];
    seen.stray = reply(await post('+99;' + 'x'.repeat(100000)));
    // A message left unfinished holds its pieces until the page goes.
    await Promise.all(Array.from({ length: 200 }, (_, i) => post((i ? '+' : '<') + '900001;' + piece)));
    seen.whileHeld = await info();
    console.log('REPLY ' + JSON.stringify(seen));
    sessionStorage.setItem('reloaded', '1');
    location.reload();
  })();`;
  const program = startProgram({ display: x.display, env: sandbox.env, probe });
  try {
    const line = await program.waitForLine(/REPLY /, 180000);
    const seen = JSON.parse(line.slice(line.indexOf('REPLY ') + 6));
    const after = JSON.parse((await program.waitForLine(/AFTER /, 180000)).split('AFTER ')[1]);
    const invalid = { ok: false, error: 'invalid command message' };
    assert.deepEqual(seen.short, invalid);
    assert.deepEqual(seen.long, invalid);
    assert.equal(seen.afterShort, 'string');
    assert.equal(seen.afterLong, 'string');
    assert.equal(seen.afterBig, 'string');
    assert.ok(seen.run >= 1 && seen.run < 20, `${seen.run} of 20 ran: ${JSON.stringify(seen.refused)}`);
    assert.deepEqual(seen.refused, ['too many long command messages at once (256 MiB)']);
    assert.ok(seen.piecesTaken >= 200 && seen.piecesTaken < 300, `${seen.piecesTaken} of 300 pieces taken`);
    assert.deepEqual(seen.piecesRefused, ['too many long command messages at once (256 MiB)', 'invalid command message']);
    assert.deepEqual(seen.stray, invalid);
    assert.equal(seen.whileHeld, 'string');
    assert.deepEqual(after, { startsTaken: 65536, run: ['不支持的操作：noSuchMethod'] });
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
