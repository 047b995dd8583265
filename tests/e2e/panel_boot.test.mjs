// The panel's start in Chromium against the real host layer and native-driver: first-seen times on
// the first and a later start, the rescan toasts and the 新 badge, library files that cannot be read
// (left untouched), stored members of the wrong type, hostile library texts, and a library another
// program writes while the first scan runs.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import test from 'node:test';

import { openPage } from '../support/page.mjs';
import { makeSandbox } from '../support/sandbox.mjs';
import { makeFonts } from '../support/catalogue_fonts.mjs';
import { WAIT_MS, until } from '../support/wait.mjs';

function libraryPath(sandbox) {
  return path.join(sandbox.dataHome, 'Quillon', 'library.json');
}

function writeLibrary(sandbox, text) {
  const file = libraryPath(sandbox);
  fs.mkdirSync(path.dirname(file), { recursive: true });
  if (text === null) fs.rmSync(file, { force: true });
  else fs.writeFileSync(file, text);
}

// Opens the page and waits until boot has hidden the loading overlay.
async function booted(sandbox, options = {}) {
  const session = await openPage({ env: sandbox.env, ...options });
  await session.page.waitForSelector('#loading.hide', { state: 'attached', timeout: WAIT_MS });
  return session;
}

// The session's writes of "library.json".
const libraryWrites = (session) => session.calls.filter((call) => call.m === 'writeText' && /\/Quillon\/library\.json$/.test(call.a.path));

// The library once the session's latest write of it has landed.
async function savedLibrary(session, sandbox) {
  let text = null;
  const landed = () => {
    const write = libraryWrites(session).at(-1);
    const file = libraryPath(sandbox);
    text = write && fs.existsSync(file) && fs.readFileSync(file, 'utf8') === write.a.text ? write.a.text : null;
    return text !== null;
  };
  assert.ok(await until(landed), 'library.json was not written');
  return JSON.parse(text);
}

// Brings one family's row into the list through the search field. The search runs once typing
// pauses; the count line offers 清除筛选 while a search (the only filter these tests set) is on.
async function search(page, text) {
  await page.fill('#q', text);
  await page.waitForFunction((on) => Boolean(document.getElementById('clr')) === on, text !== '', { timeout: WAIT_MS });
}

function pageErrors(session) {
  return session.console.filter((line) => /pageerror|^ERR|REJ|Uncaught/.test(line));
}

test('first-seen times: 1 on the first start, none new; a rescan names what it added and marks it 新', async () => {
  const sandbox = makeSandbox('panel-boot-');
  const fontDir = path.join(sandbox.home, '.local', 'share', 'fonts');
  let session;
  try {
    session = await booted(sandbox);
    const { page } = session;
    assert.match(await page.textContent('#count'), /^\d+ 个字体家族/);
    assert.ok(await page.locator('#list .row').count() > 0, 'rows are painted');
    const stored = await savedLibrary(session, sandbox);
    const seen = Object.values(stored.first);
    assert.ok(seen.length > 10 && seen.every((t) => t === 1), 'every family was there at the first run');
    assert.equal(await page.locator('#list .row .new').count(), 0);

    await page.evaluate(() => Host.call('rescan'));
    await page.waitForFunction(() => /扫描完成，共 \d+ 个字体家族/.test(document.getElementById('toast').textContent));

    makeFonts([{ file: path.join(fontDir, 'Boot Added.ttf'), family: 'Boot Added' }]);
    await page.evaluate(() => Host.call('rescan'));
    await page.waitForFunction(() => document.getElementById('toast').textContent === '扫描完成：新增 1 个字体家族，已标「新」');
    await search(page, 'Boot Added');
    assert.deepEqual(await page.locator('#list .row').evaluateAll((rows) => rows.map((r) => [r.dataset.id, Boolean(r.querySelector('.new'))])),
      [['Boot Added', true]]);
    assert.deepEqual(pageErrors(session), []);
    await session.close();
    session = null;

    // The next start has first-seen times: the added family stays new, nothing else becomes new.
    session = await booted(sandbox);
    await search(session.page, 'Boot Added');
    assert.equal(await session.page.locator('#list .row .new').count(), 1);
    await search(session.page, '');
    const again = await savedLibrary(session, sandbox);
    assert.ok(again.first['Boot Added'] > 1);
    assert.equal(Object.values(again.first).filter((t) => t !== 1).length, 1);
  } finally {
    await session?.close();
    sandbox.remove();
  }
});

test('library files: unreadable ones are told and never written; wrong member types count as absent; texts stay text', async () => {
  const sandbox = makeSandbox('panel-library-');
  const hostile = '<img src=x onerror="window.__owned=1">"\'\\\n</style>';
  const cases = [
    { name: 'broken JSON', text: '{"v":1,"tags":[{"id":"t1"', unreadable: true },
    { name: 'an array', text: '[1,2,3]', unreadable: true },
    { name: 'a text', text: '"library"', unreadable: true },
    { name: 'a folder', folder: true, unreadable: true },
    {
      name: 'wrong member types',
      text: JSON.stringify({ v: 1, tags: 'x', fonts: [], first: 5, settings: { fs: 'big', pt: 123, sort: 'zz', fold: 'yes' } }),
      check: async (page) => {
        assert.deepEqual(await page.evaluate(() => [document.getElementById('fs').value, document.getElementById('pt').value,
          document.getElementById('sort').value, document.getElementById('filters').classList.contains('fold')]), ['22', '', 't', false]);
      },
    },
    {
      name: 'out-of-range settings',
      text: JSON.stringify({ settings: { fs: 480, pt: '长'.repeat(100), sort: 'n' } }),
      check: async (page) => {
        assert.deepEqual(await page.evaluate(() => [document.getElementById('fs').value, document.getElementById('pt').value.length,
          document.getElementById('sort').value]), ['48', 60, 'n']);
      },
    },
    {
      name: 'hostile tag and alias texts',
      text: JSON.stringify({
        tags: [{ id: 'h"1', name: hostile, c: 'red;background:url(http://evil.test/c)' }],
        fonts: { 'DejaVu Sans': { alias: hostile, tags: ['h"1'] } },
      }),
      check: async (page) => {
        await search(page, 'DejaVu Sans');
        const seen = await page.evaluate(() => ({
          owned: window.__owned,
          images: document.querySelectorAll('#panel img').length,
          chip: document.querySelector('#tags [data-tag]')?.textContent,
          preview: document.querySelector('#list .row .pv')?.textContent,
          styled: [...document.querySelectorAll('#tags [data-tag], #list .row .dots *')].map((el) => el.getAttribute('style') || '').join(' '),
        }));
        assert.equal(seen.owned, undefined);
        assert.equal(seen.images, 0);
        assert.ok(seen.chip.includes(hostile), 'the tag name shows as text');
        assert.ok(seen.preview.includes(hostile), 'the alias shows as text');
        assert.doesNotMatch(seen.styled, /evil|url\(/);
      },
    },
  ];
  try {
    for (const c of cases) {
      const file = libraryPath(sandbox);
      fs.rmSync(file, { recursive: true, force: true });
      if (c.folder) fs.mkdirSync(file, { recursive: true });
      else writeLibrary(sandbox, c.text);
      const requests = [];
      const session = await booted(sandbox);
      session.page.on('request', (request) => requests.push(request.url()));
      try {
        const { page } = session;
        assert.ok(await page.locator('#list .row').count() > 0, `${c.name}: the list is shown`);
        const dialog = await page.evaluate(() => document.getElementById('dialog').classList.contains('show')
          && document.getElementById('dlgTitle').textContent);
        if (c.unreadable) {
          assert.equal(dialog, '资料库读不出来', c.name);
          await page.click('#dlgOk');
          // A change that would be saved: the size slider.
          await page.evaluate(() => {
            const slider = document.getElementById('fs');
            slider.value = '30';
            slider.dispatchEvent(new Event('input', { bubbles: true }));
          });
          // A readable library would be saved a moment after the change: a page timer set now for
          // longer fires after that save would have asked for its write, and a native call after
          // it comes back after that write was asked for.
          await page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 1000)));
          await page.evaluate(() => window.__SHELL__.invoke('native', { m: 'info', a: {} }));
          assert.deepEqual(libraryWrites(session), [], `${c.name}: the change was written`);
          // Not a first run: no tour.
          assert.equal(await page.evaluate(() => document.getElementById('tour').classList.contains('show')), false, `${c.name}: no tour`);
          // No backup of the defaults standing in for the library.
          const exports = session.calls.length;
          await page.click('#moreBtn');
          await page.click('#more [data-a="export"]');
          await page.waitForFunction(() => document.getElementById('toast').textContent === '资料库读不出来，这次没有导出。');
          assert.deepEqual(session.calls.slice(exports).filter((call) => call.m === 'saveDialog' || call.m === 'writeText'), [], `${c.name}: nothing written`);
          if (c.folder) assert.ok(fs.statSync(file).isDirectory(), c.name);
          else assert.equal(fs.readFileSync(file, 'utf8'), c.text, `${c.name}: the file is left as it was`);
        } else {
          assert.equal(dialog, false, c.name);
          await c.check(page);
          await savedLibrary(session, sandbox);
        }
        assert.deepEqual(requests.filter((url) => /evil/.test(url)), [], c.name);
        assert.deepEqual(pageErrors(session), [], c.name);
      } finally {
        await session.close();
      }
    }
  } finally {
    sandbox.remove();
  }
});

test('a library another program writes while the first scan runs is the one the panel starts from', async () => {
  const sandbox = makeSandbox('panel-race-');
  writeLibrary(sandbox, JSON.stringify({ v: 1, tags: [], fonts: {} }));
  const theirs = { v: 1, tags: [{ id: 'tx', name: '外部标签', c: '#336699' }], fonts: { 'DejaVu Sans': { fav: true, tags: ['tx'] } }, theirs: 1 };
  let written = false;
  const intercept = {
    list: (a, forward) => {
      if (!written) {
        written = true;
        writeLibrary(sandbox, JSON.stringify(theirs));
      }
      return forward();
    },
  };
  const session = await booted(sandbox, { intercept });
  try {
    assert.ok(written);
    assert.equal(await session.page.textContent('#tags [data-tag="tx"]').then((t) => t.includes('外部标签'), () => false), true);
    const stored = await savedLibrary(session, sandbox);
    assert.deepEqual(stored.tags, theirs.tags);
    assert.deepEqual(stored.fonts['DejaVu Sans'], theirs.fonts['DejaVu Sans']);
    assert.equal(stored.theirs, 1);
  } finally {
    await session.close();
    sandbox.remove();
  }
});
