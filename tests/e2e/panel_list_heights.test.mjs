// Row heights the virtual list measured at one time go stale when a row changes while it is out of
// the page: the list grows narrower and re-wraps info lines, or a batch of tags puts dots on rows
// far above the view. Scrolling back up must still bring each row in exactly below the one before
// it: the rows in view move by the scroll alone, never by a stale height's error.
import assert from 'node:assert/strict';
import test from 'node:test';

import { scrollList } from '../support/list_scroll.mjs';
import { openPage } from '../support/page.mjs';
import { makeSandbox } from '../support/sandbox.mjs';
import { makeSyntheticCatalogue } from '../support/synthetic_catalogue.mjs';
import { WAIT_MS } from '../support/wait.mjs';

const WIDE = { width: 900, height: 780 };
// The program's window at its narrowest, where long info lines wrap.
const NARROW = { width: 320, height: 780 };
const TAGS = 12;
// With a preview text the info line names the family too: at the narrow width, long names wrap it.
const PREVIEW_TEXT = '永和九年 Aa';

// In the page: the row at the top of the view (its id and offset from the view's top edge), the
// scroll offset, and whether the painted rows leave part of the view empty.
function viewTop() {
  const list = document.getElementById('list');
  const viewTop = list.getBoundingClientRect().top + list.clientTop;
  const rows = [...list.querySelectorAll('.row')];
  const first = rows.find((row) => row.getBoundingClientRect().bottom > viewTop);
  return {
    id: first ? first.dataset.id : null,
    offset: first ? first.getBoundingClientRect().top - viewTop : 0,
    gap: !first || first.getBoundingClientRect().top > viewTop + 0.5,
    scrollTop: list.scrollTop,
    clientHeight: list.clientHeight,
  };
}

// In the page: the offset of the row `id` from the view's top edge, null when it is not painted.
function rowOffset(id) {
  const list = document.getElementById('list');
  const row = [...list.querySelectorAll('.row')].find((el) => el.dataset.id === id);
  return row ? row.getBoundingClientRect().top - list.getBoundingClientRect().top - list.clientTop : null;
}

// In the page: the display names of the painted rows.
function paintedNames() {
  return [...document.querySelectorAll('#list .row .nm')].map((el) => el.textContent);
}

async function resize(page, size) {
  await page.evaluate(() => { window.__resized = 0; });
  await page.setViewportSize(size);
  // The page's own resize handlers were bound first, so they have run when this one has.
  await page.waitForFunction((w) => window.__resized === w, size.width, { timeout: WAIT_MS });
  await page.evaluate(scrollList, await page.evaluate(() => document.getElementById('list').scrollTop));
}

// Scrolls down by most of a view at a time, `steps` times; returns the names of every row painted.
async function scrollDown(page, steps) {
  const names = new Set();
  for (let i = 0; i < steps; i++) {
    const at = await page.evaluate(viewTop);
    await page.evaluate(scrollList, at.scrollTop + Math.round(at.clientHeight * 0.6));
    for (const name of await page.evaluate(paintedNames)) names.add(name);
  }
  return names;
}

// Scrolls back to the top by most of a view at a time: the row at the top of the view before each
// step is where the step alone puts it.
async function scrollUpSteady(page, what) {
  let at = await page.evaluate(viewTop);
  const step = Math.round(at.clientHeight * 0.6);
  for (let i = 0; at.scrollTop > 0; i++) {
    assert.ok(i < 200, `${what}: the top was never reached`);
    const before = at;
    const by = Math.min(step, before.scrollTop);
    await page.evaluate(scrollList, before.scrollTop - by);
    at = await page.evaluate(viewTop);
    const now = await page.evaluate(rowOffset, before.id);
    assert.ok(now !== null, `${what}: row ${before.id} is still painted after a step up`);
    assert.ok(Math.abs(now - (before.offset + by)) <= 1,
      `${what}, step ${i}: ${before.id} moved from ${before.offset} to ${now} for a scroll of ${by}`);
    assert.ok(!at.gap, `${what}, step ${i}: the view is not covered: ${JSON.stringify(at)}`);
  }
}

test('rows changed while out of the page come back exactly below their neighbours', async (t) => {
  const sandbox = makeSandbox('panel-list-heights-');
  await makeSyntheticCatalogue(sandbox, { count: 400 });
  const session = await openPage({ env: sandbox.env });
  const { page } = session;
  try {
    await page.setViewportSize(WIDE);
    await page.evaluate(() => window.addEventListener('resize', () => { window.__resized = innerWidth; }));
    await page.waitForFunction(() => document.getElementById('loading').classList.contains('hide') &&
      document.querySelector('#list .row'), null, { timeout: WAIT_MS });
    if (await page.evaluate(() => document.getElementById('tour').classList.contains('show'))) await page.click('#tourSkip');
    await page.fill('#pt', PREVIEW_TEXT);
    await page.waitForFunction((text) => document.querySelector('#list .row .pv').textContent === text, PREVIEW_TEXT, { timeout: WAIT_MS });

    await t.test('the list grew narrower while the rows above the view were out of the page', async () => {
      // Every row down to here is measured at the wide width, where no info line wraps.
      await scrollDown(page, 25);
      await resize(page, NARROW);
      const heights = await page.evaluate(() => [...document.querySelectorAll('#list .row')].map((row) => row.getBoundingClientRect().height));
      assert.ok(new Set(heights.map(Math.round)).size > 1, `no info line wrapped: ${heights}`);
      await scrollUpSteady(page, 'narrower');
    });

    await t.test('a batch of tags put dots on rows far above the view', async () => {
      const above = [...await scrollDown(page, 25)].slice(0, 60);
      const before = await page.evaluate(viewTop);
      // Each of the rows gets every tag: a line of dots that makes its info line wrap.
      let text = '';
      for (let k = 1; k <= TAGS; k++) text += `【标签${k}】\n${above.join('\n')}\n`;
      await page.evaluate((list) => {
        document.getElementById('txt').value = list;
        document.getElementById('txtApply').click();
      }, text);
      await page.waitForFunction(() => document.getElementById('toast').textContent.startsWith('已给 '), null, { timeout: WAIT_MS });
      const after = await page.evaluate(viewTop);
      assert.equal(after.id, before.id, 'the tags moved the view');
      await scrollUpSteady(page, 'tagged');
      const tagged = await page.evaluate(() => [...document.querySelectorAll('#list .row .dots')].length);
      assert.ok(tagged > 0, 'no tagged row came into the page');
    });
  } finally {
    await session.close();
    sandbox.remove();
  }
});
