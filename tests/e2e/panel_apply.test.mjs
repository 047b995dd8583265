// Applying and try-font mode in Chromium against the real host layer. On Linux no design
// application runs, so `jsx` refuses: a row click and 试字 show that refusal and change nothing.
// With `jsx` intercepted, its answers are held and let go by the test: the applies, the try-font
// start and the end reach the application in the order the lane gives them.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import test from 'node:test';
import { isDeepStrictEqual } from 'node:util';

import { openPanel } from '../support/panel_session.mjs';
import { makeSandbox } from '../support/sandbox.mjs';
import { makeSyntheticCatalogue } from '../support/synthetic_catalogue.mjs';
import { WAIT_MS, until } from '../support/wait.mjs';

const NO_APP = '没有找到正在运行的 Photoshop、Illustrator 或 InDesign。';

// The entry a `jsx` call runs and its arguments, read from the program's last line.
function entryOf(a) {
  const m = /QLJ\.run\(QLH\.(\w+),(.*)\)$/s.exec(String(a && a.codes && a.codes.ps));
  return m ? [m[1], JSON.parse(m[2])] : [null, null];
}

async function withPanel(intercept, body) {
  const sandbox = makeSandbox('panel-apply-');
  await makeSyntheticCatalogue(sandbox, { count: 40, library: false });
  const session = await openPanel({ env: sandbox.env, intercept });
  try {
    await body({ ...session, sandbox });
    assert.deepEqual(session.pageErrors(), []);
  } finally {
    await session.close();
    sandbox.remove();
  }
}

const toastShown = (page) => page.evaluate(() => {
  const el = document.getElementById('toast');
  return el.classList.contains('show') ? el.textContent : null;
});

// "library.json" as it stands, or {} before the first save.
function storedLibrary(sandbox) {
  const file = path.join(sandbox.dataHome, 'Quillon', 'library.json');
  return fs.existsSync(file) ? JSON.parse(fs.readFileSync(file, 'utf8')) : {};
}

const usedCounts = (sandbox) =>
  Object.fromEntries(Object.entries(storedLibrary(sandbox).fonts || {}).filter(([, rec]) => rec.used).map(([id, rec]) => [id, rec.used]));

const emptyText = (page) => page.evaluate(() => document.querySelector('#list .empty')?.innerHTML ?? null);

test('without a design application: the refusal is shown for 3000 ms, nothing is counted, the mode stays off', async () => {
  await withPanel({}, async ({ page, sandbox }) => {
    await page.click('#list .row .pv');
    await page.waitForFunction((text) => document.getElementById('toast').textContent === text, NO_APP);
    const shownAt = Date.now();
    await page.waitForFunction(() => !document.getElementById('toast').classList.contains('show'), null, { timeout: WAIT_MS });
    assert.ok(Date.now() - shownAt > 2500, 'shown for about 3000 ms');

    await page.click('#trialBtn');
    await page.waitForFunction((text) => document.getElementById('toast').textContent === text &&
      document.getElementById('toast').classList.contains('show'), NO_APP);
    assert.deepEqual(await page.evaluate(() => [
      document.getElementById('trialbar').classList.contains('show'), document.getElementById('trialBtn').classList.contains('on'),
    ]), [false, false]);

    // ↓ with the mode off only moves the selection.
    await page.focus('#list');
    await page.keyboard.press('ArrowDown');
    assert.equal(await page.locator('#list .row.sel').count(), 1);

    await page.click('[data-v="recent"]');
    assert.equal(await emptyText(page), '还没有用过的字体');
    await page.click('[data-v="doc"]');
    await page.waitForFunction(() => document.querySelector('#list .empty')?.textContent === '没有符合条件的字体');

    await page.keyboard.press('Control+f');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'q');
    // Nothing was counted: a star given now is saved with the whole library, its uses too.
    await page.click('[data-v="all"]');
    const row = page.locator('#list .row').first();
    await row.hover();
    await row.locator('[data-fav]').click();
    const starred = () => Object.values(storedLibrary(sandbox).fonts || {}).some((rec) => rec.fav === true);
    assert.ok(await until(starred), 'the star was not saved');
    assert.deepEqual(usedCounts(sandbox), {});
  });
});

test('held answers: applies, the try-font start and its end go out in order; Esc restores and no apply follows', async () => {
  const seen = [];
  const held = [];
  const intercept = {
    jsx: (a) => {
      const [entry, args] = entryOf(a);
      seen.push([entry, args[1] === true || args[0] === true]);
      const data = entry === 'apply' ? { count: 3, unit: '个文字图层' } : entry === 'trialStart' ? 1 : true;
      return new Promise((resolve) => held.push(() => resolve({ kind: 'ps', text: JSON.stringify({ ok: true, data }) })));
    },
  };
  const release = async () => {
    assert.ok(await until(() => held.length), 'no call is held');
    held.shift()();
  };
  await withPanel(intercept, async ({ page, sandbox }) => {
    // A normal apply: the success text, one use.
    const first = await page.locator('#list .row').first();
    const name = await first.evaluate((row) => row.dataset.id);
    await first.locator('.pv').click();
    await release();
    await page.waitForFunction(() => /^已应用「.*」到 3 个文字图层，可撤销$/.test(document.getElementById('toast').textContent));
    assert.equal(await page.evaluate(() => document.querySelector('#list .row.sel')?.dataset.id), name);

    // 试字 twice: one start; the first preview held, two steps waiting behind it, then Esc.
    await page.click('#trialBtn');
    await page.click('#trialBtn');
    await release();
    await page.waitForFunction(() => document.getElementById('trialbar').classList.contains('show'));
    await page.keyboard.press('ArrowDown');
    await page.keyboard.press('ArrowDown');
    await page.keyboard.press('Escape');
    assert.equal(await page.evaluate(() => document.getElementById('trialbar').classList.contains('show')), false);
    await release();
    await release();
    await page.waitForFunction(() => document.getElementById('toast').textContent === '已还原');
    // Any call the page made after the end has reached the test by the time a later one has.
    await page.evaluate(() => window.__SHELL__.invoke('native', { m: 'info', a: {} }));
    assert.deepEqual(seen, [['apply', false], ['trialStart', false], ['apply', true], ['trialEnd', false]]);
    assert.equal(held.length, 0, 'no apply after the end');

    // 试字 ↓ Enter keeps the family; it counts once.
    seen.length = 0;
    await page.click('#trialBtn');
    await release();
    await page.waitForFunction(() => document.getElementById('trialbar').classList.contains('show'));
    await release();
    await page.keyboard.press('ArrowDown');
    const kept = await page.evaluate(() => document.querySelector('#list .row.sel').dataset.id);
    await page.keyboard.press('Enter');
    await release();
    await release();
    await page.waitForFunction(() => /^已确定「.*」$/.test(document.getElementById('toast').textContent));
    assert.deepEqual(seen, [['trialStart', false], ['apply', true], ['apply', true], ['trialEnd', true]]);
    // The uses are counted before the toast and saved together a moment later.
    const counted = name === kept ? { [name]: 2 } : { [name]: 1, [kept]: 1 };
    await until(() => isDeepStrictEqual(usedCounts(sandbox), counted));
    assert.deepEqual(usedCounts(sandbox), counted);
  });
});

test('list clicks: star, style line, ⋯ and right-click', async () => {
  const applied = [];
  const intercept = {
    jsx: (a) => {
      const [entry, args] = entryOf(a);
      if (entry === 'apply') applied.push(args[0]);
      return { kind: 'ps', text: JSON.stringify({ ok: true, data: entry === 'apply' ? { count: 1 } : true }) };
    },
  };
  await withPanel(intercept, async ({ page }) => {
    // A family with several styles, expanded.
    const row = page.locator('#list .row:has([data-open])').first();
    const id = await row.evaluate((el) => el.dataset.id);
    const rowOf = `#list .row:nth-child(${await row.evaluate((el) => [...el.parentNode.children].indexOf(el) + 1)})`;
    // The row's buttons show while the pointer is over it.
    await page.hover(rowOf);
    await page.click(`${rowOf} [data-fav]`);
    await page.waitForFunction(() => document.getElementById('toast').textContent === '已收藏');
    assert.equal(await page.locator(`${rowOf} [data-fav].starred`).count(), 1);
    assert.deepEqual(applied, [], 'the star applies nothing');

    await page.click(`${rowOf} [data-open]`);
    const line = page.locator(`${rowOf} [data-face]`).nth(1);
    await line.click();
    await page.waitForFunction(() => /^已应用「.* .*」，可撤销$/.test(document.getElementById('toast').textContent));
    const state = await page.evaluate(() => ({
      sel: [...document.querySelectorAll('#list .row.sel')].map((el) => el.dataset.id),
      faces: [...document.querySelectorAll('#list [data-face].sel')].map((el) => el.dataset.face),
    }));
    assert.deepEqual(state, { sel: [id], faces: ['1'] });
    assert.equal(applied.length, 1);

    // A row's ⋯ selects without applying; a right-click selects, applies nothing and keeps the
    // system menu away.
    const other = page.locator('#list .row').nth(5);
    const otherId = await other.evaluate((el) => el.dataset.id);
    await other.hover();
    await other.locator('[data-menu]').click();
    assert.deepEqual(await page.evaluate(() => [...document.querySelectorAll('#list .row.sel')].map((el) => el.dataset.id)), [otherId]);
    const prevented = await page.evaluate(() => {
      const target = document.querySelectorAll('#list .row')[2];
      const event = new MouseEvent('contextmenu', { bubbles: true, cancelable: true, clientX: 50, clientY: 50 });
      target.querySelector('.pv').dispatchEvent(event);
      return [event.defaultPrevented, document.querySelector('#list .row.sel').dataset.id === target.dataset.id,
        document.querySelectorAll('#list [data-face].sel').length];
    });
    assert.deepEqual(prevented, [true, true, 0]);
    assert.equal(applied.length, 1);
  });
});
