// Library export and import in Chromium against the real host layer, the native dialogs answered by
// the test: the export file, merging it back, replace through both dialogs, cancelling, refused
// files, hostile tag names, an existing file never replaced and a huge file never read.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import test from 'node:test';

import { librarySaveEnd } from '../support/page.mjs';
import { openPanel } from '../support/panel_session.mjs';
import { makeSandbox } from '../support/sandbox.mjs';
import { makeSyntheticCatalogue } from '../support/synthetic_catalogue.mjs';
import { pace, until } from '../support/wait.mjs';

const NOT_EXPORT = '不是Glyphary导出的文件';
const EVIL = '<img src=x onerror="window.__owned=1">标';

async function moreItem(page, action) {
  await page.click('#moreBtn');
  await page.click(`#more [data-a="${action}"]`);
}

// Runs `action` and resolves with the toast it shows.
async function toastOf(page, action) {
  await page.evaluate(() => {
    document.getElementById('toast').textContent = '';
  });
  await action();
  await page.waitForFunction(() => document.getElementById('toast').textContent !== '');
  return page.textContent('#toast');
}

test('export and import through the host layer', async (t) => {
  const sandbox = makeSandbox('panel-transfer-');
  const made = await makeSyntheticCatalogue(sandbox, { count: 30, library: false });
  const families = made.families.filter((f) => !f.id.startsWith('ST'));
  const [a, b] = families;
  fs.writeFileSync(made.libraryFile, JSON.stringify({
    v: 1,
    tags: [{ id: 'ta', name: '标一', c: '#112233' }, { id: 'tb', name: '标二', c: '#445566' }],
    fonts: { [a.id]: { fav: true, tags: ['ta'], used: 4 }, [b.id]: { alias: '别名', tags: ['tb'] } },
    // Not a first run, so no welcome tour covers the panel.
    first: { [a.id]: 1 },
    settings: { fs: 26 },
    keep: [1],
  }));
  const dir = path.join(sandbox.root, 'out');
  fs.mkdirSync(dir, { mode: 0o700 });
  let saveAs = null;
  let openAs = null;
  const intercept = { saveDialog: async () => saveAs, openDialog: async () => openAs };
  const session = await openPanel({ env: sandbox.env, intercept });
  const { page } = session;
  const read = () => fs.readFileSync(made.libraryFile, 'utf8');
  // A save of the panel's written since native call number `mark`.
  const savedSince = async (mark) => assert.ok(await until(() => librarySaveEnd(session.calls, made.libraryFile, mark) >= 0), 'the panel saved');
  // Nothing shows that no save is coming: a save goes out after a pause of the page's own, which
  // this one outlasts, taken once the page has shown how the import ended.
  const noSave = () => pace(700);
  // Answers the import dialogs in turn (true: confirm) and resolves with the toast shown, if any.
  const importFile = async (file, answers, quiet = false) => {
    openAs = file;
    const mark = session.calls.length;
    const run = async () => {
      await moreItem(page, 'import');
      for (const yes of answers) {
        await page.waitForSelector('#dialog.show');
        await page.click(yes ? '#dlgOk' : '#dlgNo');
      }
    };
    if (quiet) {
      await page.evaluate(() => {
        document.getElementById('toast').textContent = '';
      });
      await run();
      await page.waitForSelector('#dialog:not(.show)', { state: 'attached' });
      await noSave();
      return page.textContent('#toast');
    }
    const shown = await toastOf(page, run);
    if (shown === '已导入') await savedSince(mark);
    else await noSave();
    return shown;
  };
  try {
    // The boot saves the library once (first-seen times) before anything here.
    await savedSince(0);
    const before = read();
    const exported = path.join(dir, '备份.json');

    await t.test('export writes the members in order with a one-space indent and toasts the name', async () => {
      saveAs = path.join(dir, '备份');
      assert.equal(await toastOf(page, () => moreItem(page, 'export')), '已导出 备份.json');
      const text = fs.readFileSync(exported, 'utf8');
      const data = JSON.parse(text);
      assert.deepEqual(Object.keys(data), ['app', 'type', 'exported', 'library']);
      assert.deepEqual([data.app, data.type], ['Glyphary', 'library']);
      assert.match(data.exported, /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/);
      assert.equal(text, JSON.stringify(data, null, 1));
      assert.deepEqual(data.library, JSON.parse(before));
      // The same typed name again: the appended ".json" names a file that exists.
      const again = await toastOf(page, () => moreItem(page, 'export'));
      assert.match(again, /备份\.json/);
      assert.notEqual(again, '已导出 备份.json');
      assert.equal(fs.readFileSync(exported, 'utf8'), text);
    });

    await t.test('merging the export back changes the library only by used 0', async () => {
      assert.equal(await importFile(exported, [true]), '已导入');
      const want = JSON.parse(before);
      want.fonts[b.id].used = 0;
      assert.deepEqual(JSON.parse(read()), want);
    });

    await t.test('cancelling both choices changes nothing; refused files say why', async () => {
      const now = read();
      assert.equal(await importFile(exported, [false, false], true), '');
      const cases = [
        ['bom.json', '\uFEFF' + JSON.stringify({ library: { tags: [], fonts: {} } })],
        ['null.json', JSON.stringify({ library: { tags: [], fonts: null } })],
        ['text.json', 'not json'],
      ];
      for (const [name, text] of cases) {
        const file = path.join(dir, name);
        fs.writeFileSync(file, text);
        assert.equal(await importFile(file, []), NOT_EXPORT, name);
      }
      assert.equal(read(), now);
    });

    await t.test('a file above 64 MB is refused without being read', async () => {
      const huge = path.join(dir, 'huge.json');
      const fd = fs.openSync(huge, 'w');
      fs.ftruncateSync(fd, 100 * 1024 * 1024);
      fs.closeSync(fd);
      const seen = session.calls.length;
      assert.match(await importFile(huge, []), /64 MB/);
      assert.equal(session.calls.slice(seen).some((c) => c.m === 'readText' && c.a && c.a.path === huge), false);
    });

    await t.test('replace passes both dialogs, keeps first-seen times and settings, and shows names as text', async () => {
      const old = JSON.parse(read());
      const incoming = { tags: [{ id: 'tx', name: EVIL, c: '#000000' }], fonts: { [a.id]: { tags: ['tx'], fav: true } }, first: {}, com: { at: 1 } };
      const file = path.join(dir, 'replace.json');
      fs.writeFileSync(file, JSON.stringify({ library: incoming }));
      assert.equal(await importFile(file, [false, true]), '已导入');
      assert.deepEqual(JSON.parse(read()), { v: 1, tags: incoming.tags, fonts: incoming.fonts, first: old.first, settings: old.settings });
      const seen = await page.evaluate(() => ({
        owned: window.__owned,
        imgs: document.querySelectorAll('img').length,
        shown: document.body.textContent.includes('<img src=x onerror="window.__owned=1">标'),
      }));
      assert.deepEqual(seen, { owned: undefined, imgs: 0, shown: true });
    });
    assert.deepEqual(session.pageErrors(), []);
  } finally {
    await session.close();
    sandbox.remove();
  }
});
