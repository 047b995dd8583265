// The library watch in Chromium against the real native methods: a rewrite of "library.json" by
// another process raises exactly one `library` event; the panel's own save and a broken file none.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import test from 'node:test';

import { librarySaveEnd, openPage, roundTrip } from '../support/page.mjs';
import { makeSandbox } from '../support/sandbox.mjs';
import { until } from '../support/wait.mjs';

test('one event per outside rewrite, none for saveLibrary, none for a broken file', async () => {
  const sandbox = makeSandbox();
  const file = path.join(sandbox.dataHome, 'Quillon', 'library.json');
  fs.mkdirSync(path.dirname(file), { recursive: true });
  fs.writeFileSync(file, '{"v":1,"tags":[],"fonts":{}}');
  const session = await openPage({ env: sandbox.env });
  const { page } = session;
  const received = () => page.evaluate(() => window.__libraries.slice());
  const statOfLibrary = (call) => call.m === 'stat' && call.a && call.a.path === file;
  // The watch polls the library's stat: two passes begun after call number `mark` mean the first
  // of them has run out, and the round trip brings in what it raised.
  const watchedSince = async (mark) => {
    assert.ok(await until(() => session.calls.slice(mark).filter(statOfLibrary).length >= 2), 'the watch never looked');
    await roundTrip(page);
  };
  try {
    await page.evaluate(async () => {
      window.__libraries = [];
      Host.on('library', (library) => window.__libraries.push(library));
      // `init` reads the library, which starts the watch.
      await Host.call('init').catch(() => {});
    });
    // The panel's own start saves the library once; the outside write comes after that.
    await page.waitForSelector('#loading.hide', { state: 'attached' });
    // The save ends by taking the file's stamp, itself a stat.
    const saveEnd = () => librarySaveEnd(session.calls, file);
    assert.ok(await until(() => saveEnd() >= 0), 'the start saved no library');
    await watchedSince(saveEnd() + 1);

    fs.writeFileSync(file, '{"v":1,"tags":[{"id":"t1","name":"外部"}],"fonts":{}}');
    let mark = session.calls.length;
    assert.ok(await until(async () => (await received()).length > 0), 'no event for the outside rewrite');
    await watchedSince(mark);
    assert.deepEqual(await received(), [{ v: 1, tags: [{ id: 't1', name: '外部' }], fonts: {} }]);

    const saved = { v: 1, tags: [], fonts: { 'Noto Sans': { fav: true } } };
    assert.equal(await page.evaluate((library) => Host.call('saveLibrary', library), saved), true);
    mark = session.calls.length;
    assert.equal(fs.readFileSync(file, 'utf8'), JSON.stringify(saved));
    await watchedSince(mark);
    assert.equal((await received()).length, 1, 'the panel\'s own save raised an event');

    mark = session.calls.length;
    fs.writeFileSync(file, '{"v":1,"tags":[');
    await watchedSince(mark);
    assert.equal((await received()).length, 1, 'a broken file raised an event');
    assert.deepEqual(session.console.filter((line) => /pageerror|REJ|Uncaught|error/i.test(line)), []);
  } finally {
    await session.close();
    sandbox.remove();
  }
});
