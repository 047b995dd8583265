// Preview lines tell the native side their width in Chromium: each row's line and each style line
// asks for its image with the width it has before the buttons (or the style name), in device
// pixels, rounded down to a step of 16 CSS pixels; a resize that keeps every line in its step asks
// for nothing, and one that moves the lines to another step shows the old images until the new
// ones arrive.
import assert from 'node:assert/strict';
import test from 'node:test';

import { openPanel } from '../support/panel_session.mjs';
import { makeSandbox } from '../support/sandbox.mjs';
import { makeSyntheticCatalogue } from '../support/synthetic_catalogue.mjs';
import { WAIT_MS } from '../support/wait.mjs';

const STEP = 16;

// In the page: every preview line in the list, with the width its query tells and the width its
// content box has, both in device pixels.
function lines() {
  return [...document.querySelectorAll('#list .pv, #list .sv')].map((el) => {
    const style = getComputedStyle(el);
    const content = el.getBoundingClientRect().width - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight);
    return {
      cls: el.classList.contains('sv') ? 'sv' : 'pv',
      w: Number(new URLSearchParams(el.dataset.pv).get('w')),
      content: content * devicePixelRatio,
      dpr: devicePixelRatio,
      pi: el.dataset.pi,
      waiting: el.classList.contains('pn'),
      shown: el.classList.contains('pm'),
      row: el.closest('.row').dataset.id,
    };
  });
}

async function until(page, fn, arg) {
  await page.waitForFunction(fn, arg, { timeout: WAIT_MS });
}

const allDrawn = () => [...document.querySelectorAll('#list .pv, #list .sv')].every((el) => !el.classList.contains('pn'));

// Every line, rows' and style lines', asks for the width it has, rounded down to a step.
async function checkWidths(page, ratio) {
  const seen = await page.evaluate(lines);
  assert.ok(seen.some((l) => l.cls === 'sv') && seen.some((l) => l.cls === 'pv'), JSON.stringify(seen));
  for (const line of seen) {
    const at = `${ratio}×: ${JSON.stringify(line)}`;
    assert.ok(Number.isInteger(line.w) && line.w > 0, `a width in whole device pixels: ${at}`);
    assert.equal(line.w % (STEP * ratio), 0, `in steps of ${STEP} CSS pixels: ${at}`);
    assert.ok(line.w <= line.content, `never wider than the line: ${at}`);
    // Within one step, and the list's scroll bar counted whether it shows or not.
    assert.ok(line.w > line.content - (STEP + 8) * ratio, `no step narrower than the line: ${at}`);
  }
}

test('preview lines ask for their width in steps, and keep their image through a resize', async () => {
  const sandbox = makeSandbox('panel-preview-width-');
  await makeSyntheticCatalogue(sandbox, { count: 40 });
  const { page, requests, close, pageErrors } = await openPanel({ env: sandbox.env });
  // Preview requests whose width is in `held` wait until released.
  const held = new Set();
  const waiting = [];
  await page.route('**/preview?*', (route) => {
    const w = Number(new URL(route.request().url()).searchParams.get('w'));
    if (held.has(w)) waiting.push(route);
    else route.fallback();
  });
  const previewRequests = () => requests.filter((url) => url.includes('/preview?') && new URL(url).searchParams.has('w'));
  try {
    // A family with several faces, expanded: its style lines, beside names of differing widths.
    await page.evaluate(() => document.querySelector('#list [data-open]').click());
    await until(page, allDrawn);

    await checkWidths(page, 1);

    // Collapsed again: a style line's step lies elsewhere than its row's.
    await page.evaluate(() => document.querySelector('#list [data-open]').click());
    await until(page, allDrawn);
    const before = await page.evaluate(lines);
    const w = before[0].w;
    assert.ok(before.every((l) => l.w === w), 'every row line has the same width');
    // How far the window may narrow with the rows' lines in their step (their width is the list's
    // less its scroll bar, the row's padding and the buttons' 46 px); one pixel more goes a step down.
    const slack = (await page.evaluate(() => document.getElementById('list').offsetWidth)) - 76 - w;
    assert.ok(slack >= 0 && slack < STEP, `slack ${slack}`);
    const asked = previewRequests().length;
    // The page's answers to a width change end with the filter area drawn again for the new width,
    // 120 ms after the resize, and the frames at rest painting again the rows the list took out
    // while it measured the rows in view: once both happened, the resize has been handled.
    await page.evaluate(() => {
      window.__headDrawn = false;
      new MutationObserver(() => { window.__headDrawn = true; }).observe(document.getElementById('ghs'), { childList: true, subtree: true });
    });
    await page.setViewportSize({ width: 400 - slack, height: 780 });
    await until(page, (rows) => {
      const painted = new Set([...document.querySelectorAll('#list .row')].map((row) => row.dataset.id));
      return window.__headDrawn && rows.every((row) => painted.has(row));
    }, before.map((l) => l.row));
    assert.equal(previewRequests().length, asked, 'a resize within the step asks for nothing');
    // The lines there before keep their width and image (the list may paint more rows meanwhile:
    // they come from the cache, as nothing was asked for).
    const kept = await page.evaluate(lines);
    assert.deepEqual(kept.slice(0, before.length).map((l) => [l.row, l.w, l.pi, l.waiting]),
      before.map((l) => [l.row, l.w, l.pi, false]));
    assert.deepEqual(kept.filter((l) => l.waiting), []);

    held.add(w - STEP);
    await page.setViewportSize({ width: 400 - slack - 1, height: 780 });
    await until(page, (want) => [...document.querySelectorAll('#list .pv')].every((el) => el.dataset.pv.includes('&w=' + want + '&')), w - STEP);
    await until(page, () => document.querySelectorAll('#list .pn').length > 0);
    const meanwhile = await page.evaluate(lines);
    const byRow = new Map(before.map((l) => [l.row, l]));
    for (const line of meanwhile) {
      const old = byRow.get(line.row);
      if (!old) continue;
      assert.equal(line.w, w - STEP);
      // The old image stays, not a blank line, while the new one is on its way.
      assert.deepEqual([line.shown, line.pi], [true, old.pi], `the old image stays: ${JSON.stringify(line)}`);
    }
    assert.ok(waiting.length > 0, 'the new width was asked for');
    held.clear();
    for (const route of waiting.splice(0)) await route.fallback();
    await until(page, allDrawn);
    const after = await page.evaluate(lines);
    for (const line of after) {
      const old = byRow.get(line.row);
      if (old) assert.notEqual(line.pi, old.pi, `the new image replaced the old: ${JSON.stringify(line)}`);
    }

    // At 2×, expanded again, with the page's own emulation of the ratio (the last step: the
    // emulation ends with its session).
    await page.evaluate(() => document.querySelector('#list [data-open]').click());
    const cdp = await page.context().newCDPSession(page);
    await cdp.send('Emulation.setDeviceMetricsOverride', { width: 400, height: 779, deviceScaleFactor: 2, mobile: false });
    await until(page, () => devicePixelRatio === 2);
    await until(page, allDrawn);
    await checkWidths(page, 2);
    await cdp.detach();
    assert.deepEqual(pageErrors(), []);
  } finally {
    await close();
    sandbox.remove();
  }
});
