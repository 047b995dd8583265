// The library watch in Chromium against the real native methods: a rewrite of "library.json" by
// another process raises exactly one `library` event; the panel's own save and a broken file none.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import test from 'node:test';

import { openPage } from '../support/page.mjs';
import { makeSandbox } from '../support/sandbox.mjs';

test('one event per outside rewrite, none for saveLibrary, none for a broken file', async () => {
  const sandbox = makeSandbox();
  const file = path.join(sandbox.dataHome, 'Quillon', 'library.json');
  fs.mkdirSync(path.dirname(file), { recursive: true });
  fs.writeFileSync(file, '{"v":1,"tags":[],"fonts":{}}');
  const session = await openPage({ env: sandbox.env });
  const { page } = session;
  const received = () => page.evaluate(() => window.__libraries.slice());
  try {
    await page.evaluate(async () => {
      window.__libraries = [];
      Host.on('library', (library) => window.__libraries.push(library));
      // `init` reads the library, which starts the watch.
      await Host.call('init').catch(() => {});
    });
    // The panel's own start saves the library once; the outside write comes after that.
    await page.waitForSelector('#loading.hide', { state: 'attached' });
    await page.waitForTimeout(1000);

    fs.writeFileSync(file, '{"v":1,"tags":[{"id":"t1","name":"外部"}],"fonts":{}}');
    const started = Date.now();
    while ((await received()).length === 0 && Date.now() - started < 5000) await page.waitForTimeout(50);
    await page.waitForTimeout(2500);
    assert.deepEqual(await received(), [{ v: 1, tags: [{ id: 't1', name: '外部' }], fonts: {} }]);

    const saved = { v: 1, tags: [], fonts: { 'Noto Sans': { fav: true } } };
    assert.equal(await page.evaluate((library) => Host.call('saveLibrary', library), saved), true);
    assert.equal(fs.readFileSync(file, 'utf8'), JSON.stringify(saved));
    await page.waitForTimeout(4500);
    assert.equal((await received()).length, 1, 'the panel\'s own save raised an event');

    fs.writeFileSync(file, '{"v":1,"tags":[');
    await page.waitForTimeout(4500);
    assert.equal((await received()).length, 1, 'a broken file raised an event');
    assert.deepEqual(session.console.filter((line) => /pageerror|REJ|Uncaught|error/i.test(line)), []);
  } finally {
    await session.close();
    sandbox.remove();
  }
});
