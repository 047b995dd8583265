// Menus, the context menu, the tag manager and batch tagging in Chromium against the real host
// layer: hostile library texts and colours stay literal and load nothing, where menus go, the
// clipboard gets the family's own name, new tags, colours, drag and drop, deleting tags, an
// abandoned dialog never answered by a later one, and lists read from files.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import test from 'node:test';

import { openPanel } from '../support/panel_session.mjs';
import { makeSandbox } from '../support/sandbox.mjs';
import { makeSyntheticCatalogue } from '../support/synthetic_catalogue.mjs';
import { WAIT_MS, until } from '../support/wait.mjs';

const BAD = {
  tagName: '<img src=x onerror="window.__owned=1">标',
  tagId: 't"><b>x</b>',
  colour: 'red;background:url(http://bad.test/p)',
  alias: '<script>window.__owned=2</script>别名',
};

// Has the panel save once more, for a sort change of its own, and waits for that save: saves go
// out in turn and each writes the whole library, so the file then holds it as the page does, with
// any change that was still waiting out the save's pause.
async function saved(page, read) {
  const sort = read().settings?.sort === 'n' ? 's' : 'n';
  await page.evaluate((key) => {
    const select = document.getElementById('sort');
    select.value = key;
    select.dispatchEvent(new Event('change'));
  }, sort);
  assert.ok(await until(() => {
    try {
      return read().settings?.sort === sort;
    } catch {
      return false;
    }
  }), 'the panel saved');
}

// Types a search; it applies after a short pause in typing, when the count line offers 清除筛选
// (no other filter is on where this is used).
async function search(page, text) {
  await page.fill('#q', text);
  await page.waitForSelector('#clr', { state: 'attached' });
}

async function withPanel(library, body, { intercept } = {}) {
  const sandbox = makeSandbox('panel-menus-');
  const made = await makeSyntheticCatalogue(sandbox, { count: 30, library: false });
  const families = made.families.filter((f) => !f.id.startsWith('ST'));
  if (library) fs.writeFileSync(made.libraryFile, JSON.stringify(library(families)));
  const clip = path.join(sandbox.root, 'clip.txt');
  sandbox.fakeCommand('xclip', `#!/bin/sh\ncat > '${clip}'\n`);
  const session = await openPanel({ env: sandbox.env, intercept });
  try {
    const read = () => JSON.parse(fs.readFileSync(made.libraryFile, 'utf8'));
    const libraryFile = () => made.libraryFile;
    await body({ ...session, families, sandbox, clip, read, libraryFile });
    assert.deepEqual(session.pageErrors(), []);
    assert.deepEqual(session.requests.filter((url) => /bad\.test/.test(url)), []);
  } finally {
    await session.close();
    sandbox.remove();
  }
}

async function moreItem(page, action) {
  await page.click('#moreBtn');
  await page.click(`#more [data-a="${action}"]`);
}

// The family's row after a search for its id, right-clicked: its context menu opens.
async function rightClick(page, id) {
  await search(page, id);
  await page.locator(`#list .row[data-id="${id}"]`).click({ button: 'right' });
  await page.waitForSelector('#ctx.show');
}

function tagRows() {
  return [...document.querySelectorAll('#tlist .trow')].map((row) => ({
    id: row.dataset.id,
    name: row.querySelector('[data-name]').value,
    swatch: getComputedStyle(row.querySelector('[data-sw]')).backgroundColor,
    hex: row.nextElementSibling.querySelector('[data-hex]').value,
    count: row.children[3].textContent,
  }));
}

test('menus and tags with a hostile library', async (t) => {
  const library = (families) => ({
    tags: [{ id: BAD.tagId, name: BAD.tagName, c: BAD.colour }, { id: 'ok', name: '好', c: '#00FF00' }],
    fonts: { [families[0].id]: { alias: BAD.alias, tags: [BAD.tagId, 'ok'] } },
  });
  const saveDialogs = [];
  const intercept = { saveDialog: async (a) => (saveDialogs.push(a), null) };
  await withPanel(library, async ({ page, families, clip, read }) => {
    await t.test('the tag manager shows names literally and draws only #rrggbb', async () => {
      await moreItem(page, 'tags');
      const rows = await page.evaluate(tagRows);
      assert.deepEqual(rows, [
        { id: BAD.tagId, name: BAD.tagName, swatch: 'rgb(229, 72, 77)', hex: '#e5484d', count: '1 个' },
        { id: 'ok', name: '好', swatch: 'rgb(0, 255, 0)', hex: '#00FF00', count: '1 个' },
      ]);
      assert.equal(await page.evaluate(() => document.querySelectorAll('#tlist img, #tlist b, #tlist script').length), 0);
      await page.click('#sheetTags .btns [data-close]');
      assert.equal(await page.evaluate(() => document.querySelectorAll('.sheet.show').length), 0);
    });

    await t.test('menus keep 6 px from the edges', async () => {
      const cases = [
        { size: [400, 780], want: (box, vw) => box.right <= vw - 6 && box.top > 6 },
        { size: [180, 150], want: (box) => box.left === 6 && box.top === 6 },
      ];
      for (const c of cases) {
        await page.setViewportSize({ width: c.size[0], height: c.size[1] });
        await page.click('#moreBtn');
        const box = await page.evaluate(() => document.getElementById('more').getBoundingClientRect().toJSON());
        assert.ok(c.want(box, c.size[0]), JSON.stringify({ size: c.size, box }));
        // In the small window the menu covers the button.
        await page.evaluate(() => document.getElementById('moreBtn').click());
        assert.equal(await page.evaluate(() => document.getElementById('more').classList.contains('show')), false,
          'a second click closes it');
      }
      await page.setViewportSize({ width: 400, height: 780 });
      await page.click('#moreBtn');
      await page.mouse.click(200, 500);
      assert.equal(await page.evaluate(() => document.querySelectorAll('.menu.show').length), 0, 'a press elsewhere closes it');
    });

    await t.test('export offers the save dialog, about shows the version', async () => {
      await moreItem(page, 'export');
      assert.ok(await until(() => saveDialogs.length > 0), 'the save dialog is asked for');
      // A second ask would go out before a later call through the same channel comes back.
      await page.evaluate(() => Host.call('uiResult'));
      assert.deepEqual(saveDialogs.map((a) => a.title), ['导出Glyphary资料库']);
      await moreItem(page, 'about');
      const about = await page.evaluate(() => [document.getElementById('dlgTitle').textContent, document.getElementById('ver').textContent]);
      assert.ok(about[1] && about[0] === 'Glyphary ' + about[1], JSON.stringify(about));
      await page.click('#dlgOk');
    });

    await t.test('the context menu shows texts literally and copies the own name', async () => {
      const id = families[0].id;
      await rightClick(page, id);
      const seen = await page.evaluate(() => {
        const ctx = document.getElementById('ctx');
        return {
          header: ctx.firstElementChild.textContent,
          chips: [...ctx.querySelectorAll('[data-ctag]')].map((c) => [c.textContent, c.className, getComputedStyle(c).getPropertyValue('--c').trim()]),
          injected: ctx.querySelectorAll('img, script').length + [...ctx.querySelectorAll('b')].filter((b) => b.textContent !== '✓').length,
          own: window.__owned,
        };
      });
      assert.equal(seen.header, BAD.alias);
      assert.deepEqual(seen.chips, [[BAD.tagName, 'on', '#e5484d'], ['好', 'on', '#00FF00']]);
      assert.equal(seen.injected, 0);
      assert.equal(seen.own, undefined);
      const name = (await page.textContent(`#list .row[data-id="${id}"] .old`)).replace(/^原名 /, '');
      await page.click('#ctx [data-c="copy"]');
      await page.waitForFunction(() => /^已复制：/.test(document.getElementById('toast').textContent));
      assert.equal(fs.readFileSync(clip, 'utf8'), name);
      assert.equal(await page.textContent('#toast'), '已复制：' + name);
    });

    await t.test('context menu chips stay open; items close it first', async () => {
      const id = families[0].id;
      await rightClick(page, id);
      await page.click('#ctx [data-ctag="ok"]');
      assert.equal(await page.evaluate(() => document.getElementById('ctx').classList.contains('show')), true);
      assert.equal(await page.getAttribute('#ctx [data-ctag="ok"]', 'class'), null);
      await page.click('#ctx [data-c="newtag"]');
      assert.equal(await page.evaluate(() => document.querySelectorAll('.menu.show').length), 0);
      assert.equal(await page.textContent('#dlgTitle'), `给「${BAD.alias}」加标签`);
      await page.fill('#dlgInput', '  好  ');
      await page.click('#dlgOk');
      assert.equal(await page.textContent('#toast'), '已加上「好」');
      await rightClick(page, id);
      await page.click('#ctx [data-c="rename"]');
      assert.equal(await page.inputValue('#dlgInput'), BAD.alias);
      await page.fill('#dlgInput', '   ');
      await page.click('#dlgOk');
      await saved(page, read);
      const rec = read().fonts[id];
      assert.deepEqual([rec.alias, rec.tags], [undefined, [BAD.tagId, 'ok']]);
      assert.equal(read().tags[0].c, BAD.colour, 'the stored colour stays as it was');
    });
  }, { intercept });
});

test('tags: new, colour, order, delete, and batch tagging from a file', async (t) => {
  let dialogAnswer = null;
  let chosen = 0;
  const intercept = {
    openDialog: async () => {
      chosen++;
      return dialogAnswer;
    },
  };
  await withPanel(null, async ({ page, read, sandbox, families, libraryFile }) => {
    await t.test('新建标签 twice numbers the tags and focuses the last name', async () => {
      await moreItem(page, 'tags');
      assert.match(await page.textContent('#tlist'), /还没有标签/);
      await page.click('#newTag');
      await page.click('#newTag');
      const rows = await page.evaluate(tagRows);
      assert.deepEqual(rows.map((r) => [r.name, r.hex]), [['新标签 1', '#e5484d'], ['新标签 2', '#f76b15']]);
      const focused = await page.evaluate(() => {
        const el = document.activeElement;
        return [el.value, el.selectionStart, el.selectionEnd];
      });
      assert.deepEqual(focused, ['新标签 2', 0, 5]);
      await page.click('#newTag');
      await page.click('#newTag');
      await saved(page, read);
      assert.deepEqual(read().tags.map((tag) => tag.name), ['新标签 1', '新标签 2', '新标签 3', '新标签 4']);
      assert.equal(new Set(read().tags.map((tag) => tag.id)).size, 4);
    });

    await t.test('the hex field takes six digits with or without #', async () => {
      const cases = [['#ABCDEF', '#ABCDEF'], ['abcdef', '#abcdef'], ['#abc', '#abcdef'], ['ggg000', '#abcdef']];
      await page.click('#tlist .trow [data-sw]');
      for (const [typed, stored] of cases) {
        await page.fill('#pal0 [data-hex]', typed);
        await saved(page, read);
        assert.equal(read().tags[0].c, stored, typed);
        const swatch = await page.evaluate(() => getComputedStyle(document.querySelector('#tlist [data-sw]')).backgroundColor);
        assert.equal(swatch, 'rgb(171, 205, 239)', typed);
      }
      await page.click('#pal0 [data-pc="#12a594"]');
      await saved(page, read);
      assert.equal(read().tags[0].c, '#12a594');
    });

    await t.test('drag and drop moves a tag; a drop without a drag changes nothing', async () => {
      const drag = (from, to, start = true) => page.evaluate(([a, b, s]) => {
        const rows = document.querySelectorAll('#tlist .trow');
        const data = new DataTransfer();
        const fire = (el, type) => el.dispatchEvent(new DragEvent(type, { bubbles: true, cancelable: true, dataTransfer: data }));
        if (s) fire(rows[a], 'dragstart');
        fire(rows[b], 'dragover');
        fire(rows[b], 'drop');
        if (s) fire(rows[a], 'dragend');
        return document.querySelectorAll('#tlist .drag, #tlist .over').length;
      }, [from, to, start]);
      const cases = [
        { name: 'down lands after the drop row', from: 0, to: 2, want: ['新标签 2', '新标签 3', '新标签 1', '新标签 4'] },
        { name: 'up lands before it', from: 3, to: 0, want: ['新标签 4', '新标签 2', '新标签 3', '新标签 1'] },
        { name: 'onto itself keeps the order', from: 1, to: 1, want: ['新标签 4', '新标签 2', '新标签 3', '新标签 1'] },
        { name: 'no drag started', from: 0, to: 3, start: false, want: ['新标签 4', '新标签 2', '新标签 3', '新标签 1'] },
      ];
      for (const c of cases) {
        assert.equal(await drag(c.from, c.to, c.start !== false), 0, `${c.name}: marks cleared`);
        await saved(page, read);
        assert.deepEqual(read().tags.map((tag) => tag.name), c.want, c.name);
        assert.deepEqual((await page.evaluate(tagRows)).map((r) => r.name), c.want, `${c.name}: rows`);
      }
    });

    await t.test('a library written meanwhile rebuilds the rows, which then edit its tags', async () => {
      const lib = read();
      lib.tags[1].name = '别处改的';
      fs.writeFileSync(libraryFile(), JSON.stringify(lib));
      await page.waitForFunction(() => [...document.querySelectorAll('#tlist [data-name]')].some((f) => f.value === '别处改的'), null,
        { timeout: WAIT_MS });
      await page.fill('#tlist .trow:nth-child(3) [data-name]', '再改');
      await saved(page, read);
      assert.deepEqual(read().tags.map((tag) => tag.name), ['新标签 4', '再改', '新标签 3', '新标签 1']);
    });

    await t.test('deleting a tag the filter uses clears it from the filter', async () => {
      await page.click('#sheetTags .x');
      await search(page, families[0].id);
      const rows = () => page.evaluate(() => document.querySelectorAll('#list .row').length);
      const all = await rows();
      assert.ok(all >= 1);
      const target = read().tags[0];
      await page.click(`#tags [data-tag="${target.id}"]`);
      await page.waitForFunction(() => !document.querySelector('#list .row'));
      assert.equal(await rows(), 0, 'no family carries the tag');
      await moreItem(page, 'tags');
      await page.click('#tlist .trow [data-del]');
      assert.equal(await page.textContent('#dlgTitle'), `删除标签「${target.name}」？`);
      assert.equal(await page.textContent('#dlgMsg'), '0 个字体会去掉这个标签，字体本身不受影响。');
      await page.click('#dlgOk');
      await saved(page, read);
      assert.equal(await rows(), all);
      assert.equal(read().tags.some((tag) => tag.id === target.id), false);
      assert.equal(await page.locator(`#tags [data-tag="${target.id}"]`).count(), 0);
    });

    await t.test('the delete dialog takes the keys: Enter confirms, or cancels on 取消, and the focus comes back', async () => {
      // The focused element: an id, or the delete button of a tag row.
      const focused = () => page.evaluate(() => {
        const el = document.activeElement;
        return el.id || (el.matches('[data-del]') ? 'delete ' + el.closest('.trow').dataset.id : el.tagName);
      });
      const shown = () => page.evaluate(() => document.getElementById('dialog').classList.contains('show'));
      const target = read().tags[0];
      await page.locator('#tlist .trow [data-del]').first().focus();
      await page.keyboard.press('Enter');
      assert.equal(await page.textContent('#dlgTitle'), `删除标签「${target.name}」？`);
      assert.equal(await focused(), 'dlgOk', 'the focus went into the dialog');
      await page.keyboard.press('Shift+Tab');
      assert.equal(await focused(), 'dlgNo');
      await page.keyboard.press('Enter');
      assert.deepEqual([await shown(), await focused()], [false, 'delete ' + target.id], 'cancelled, the focus is back on the button');
      await page.keyboard.press('Enter');
      assert.equal(await shown(), true);
      await page.keyboard.press('Enter');
      await page.waitForFunction((id) => !document.querySelector(`#tlist .trow[data-id="${id}"]`), target.id, { timeout: WAIT_MS });
      assert.equal(await shown(), false);
      assert.equal(await page.evaluate(() => document.getElementById('sheetTags').classList.contains('show')), true);
      await saved(page, read);
      assert.equal(read().tags.some((tag) => tag.id === target.id), false);
    });

    await t.test('a delete dismissed by Escape is never answered by a later dialog', async () => {
      const target = read().tags[0];
      await page.click('#tlist .trow [data-del]');
      await page.keyboard.press('Escape');
      assert.equal(await page.evaluate(() => document.querySelectorAll('.sheet.show').length), 0);
      await moreItem(page, 'about');
      await page.click('#dlgOk');
      const id = families[1].id;
      await rightClick(page, id);
      await page.click('#ctx [data-c="rename"]');
      await page.fill('#dlgInput', '新名字');
      await page.click('#dlgOk');
      await saved(page, read);
      assert.equal(read().tags[0].id, target.id);
      assert.equal(read().fonts[id].alias, '新名字');
    });

    await t.test('从文件读取… fills the list from a UTF-8 file with BOM and CRLF', async () => {
      const utf8 = path.join(sandbox.root, 'list.txt');
      fs.writeFileSync(utf8, '\uFEFF【手写】\r\n' + families[2].id + '\r\n不存在的字体\r\n');
      const gbk = path.join(sandbox.root, 'gbk.txt');
      fs.writeFileSync(gbk, Buffer.from([0xa1, 0xbe, 0xca, 0xd6, 0xd0, 0xb4, 0xa1, 0xbf, 0x0d, 0x0a, 0xba, 0xda]));
      await page.keyboard.press('Escape');
      await moreItem(page, 'txt');
      await page.fill('#txt', 'kept');
      dialogAnswer = null;
      await page.click('#txtFile');
      assert.ok(await until(() => chosen === 1), 'the chooser is opened');
      // What the answer leads to is done before a later call through the same channel comes back.
      await page.evaluate(() => Host.call('uiResult'));
      assert.deepEqual(await page.evaluate(() => [document.getElementById('txt').value, document.getElementById('txtres').innerHTML]), ['kept', ''],
        'a cancelled chooser does nothing');
      dialogAnswer = utf8;
      await page.click('#txtFile');
      await page.waitForFunction(() => document.getElementById('txtres').textContent !== '');
      assert.equal(await page.inputValue('#txt'), '【手写】\n' + families[2].id + '\n不存在的字体\n');
      assert.equal(await page.textContent('#txtres'), '1 个标签、2 行：精确匹配 1 个，模糊匹配 0 个找不到 1 个：不存在的字体');
      await page.click('#txtApply');
      await saved(page, read);
      assert.equal(await page.textContent('#toast'), '已给 1 个字体加上标签');
      assert.equal(await page.evaluate(() => document.querySelectorAll('.sheet.show').length), 0);
      const lib = read();
      const tag = lib.tags.find((x) => x.name === '手写');
      assert.deepEqual(lib.fonts[families[2].id].tags, [tag.id]);

      await moreItem(page, 'txt');
      assert.equal(await page.inputValue('#txt'), '【手写】\n' + families[2].id + '\n不存在的字体\n', 'the text stays');
      assert.equal(await page.innerHTML('#txtres'), '', 'the report is emptied');
      dialogAnswer = gbk;
      await page.click('#txtFile');
      await page.waitForFunction(() => document.getElementById('txtres').textContent !== '');
      assert.equal(await page.inputValue('#txt'), '');
      assert.equal(await page.textContent('#txtres'), '没有读到内容：请用【标签名】开头，下面每行一个字体名。');
    });
  }, { intercept });
});
