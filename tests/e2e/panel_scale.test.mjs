// The panel at 10,000 families in Chromium, against the real host layer and native methods: the
// virtual list keeps only the rows near the view in the page, leaves the page alone for a scroll
// inside its margin and keeps the top row in place through scrolls, a size change and a preview
// text change; search finds 华文楷体 by its initials; boot sends one `init`, follows the scan's
// progress and, when the start fails, says so and does not try again.
import assert from 'node:assert/strict';
import test from 'node:test';

import { scrollList } from '../support/list_scroll.mjs';
import { tapNativeHost } from '../support/host_tap.mjs';
import { openPage } from '../support/page.mjs';
import { makeSandbox } from '../support/sandbox.mjs';
import { KAITI, makeSyntheticCatalogue } from '../support/synthetic_catalogue.mjs';
import { WAIT_MS, pace } from '../support/wait.mjs';

const FAMILIES = 10000;
// The program's window at its narrowest, where long info lines wrap and rows differ in height.
const VIEWPORT = { width: 320, height: 780 };
const LOG_LINE = /字体：文件 \d+ 个（新解析 (\d+)），家族 (\d+) 个/;

// Runs in the page before its scripts: counts `init` requests on their way to the host layer and,
// after each `progress` event has been handled, notes what the loading overlay shows.
function watchHost() {
  const seen = { init: 0, progress: [], deliver: null };
  window.__hostWatch = seen;
  return {
    listen(deliver, receive) {
      seen.deliver = receive;
    },
    receive(message, deliver) {
      deliver(message);
      if (message && message.kind === 'event' && message.name === 'progress') seen.progress.push(message.data);
    },
    post(message) {
      if (message && message.kind === 'request' && message.method === 'init') seen.init++;
    },
  };
}

async function open(sandbox, options = {}) {
  const session = await openPage({ env: sandbox.env, beforeLoad: (context) => tapNativeHost(context, watchHost), ...options });
  await session.page.setViewportSize(VIEWPORT);
  // Chromium moves the scroll offset itself when content above the view changes height; the
  // program's web view does not, so the page's own re-anchoring is what is tested here.
  await session.page.addStyleTag({ content: '#list { overflow-anchor: none; }' });
  return session;
}

// In the page: where the list stands. `top` is the first row that reaches into the view, with its
// offset from the view's top edge; `gap` tells whether the painted rows leave part of the view empty.
function listState() {
  const list = document.getElementById('list');
  const box = list.getBoundingClientRect();
  const viewTop = box.top + list.clientTop;
  const viewBottom = viewTop + list.clientHeight;
  const rows = [...list.querySelectorAll('.row')];
  const inView = rows.filter((row) => {
    const r = row.getBoundingClientRect();
    return r.bottom > viewTop && r.top < viewBottom;
  });
  const first = inView[0];
  const last = inView[inView.length - 1];
  const atEnd = list.scrollTop + list.clientHeight >= list.scrollHeight - 1;
  const heights = rows.map((row) => row.getBoundingClientRect().height);
  return {
    rows: rows.length,
    // Rows that fit in the view at the smallest painted height, plus the one cut at each edge.
    fit: Math.ceil(list.clientHeight / Math.min(...heights)) + 1,
    inView: inView.length,
    gap: !first || first.getBoundingClientRect().top > viewTop + 0.5 ||
      (!atEnd && last.getBoundingClientRect().bottom < viewBottom - 0.5),
    top: first && { id: first.dataset.id, offset: first.getBoundingClientRect().top - viewTop },
    scrollTop: list.scrollTop,
    scrollHeight: list.scrollHeight,
    clientHeight: list.clientHeight,
    heights: [...new Set(heights.map((h) => Math.round(h)))],
  };
}

// Types into a field or moves the slider, then waits for the redraw its handler schedules: a
// preview of the list asks for the new value as `param`; then two frames.
async function changeInput(page, id, value, param) {
  await page.evaluate(([field, typed]) => {
    const el = document.getElementById(field);
    el.value = typed;
    el.dispatchEvent(new Event('input', { bubbles: true }));
  }, [id, value]);
  await page.waitForFunction(([key, wanted]) => [...document.querySelectorAll('#list .pv')]
    .some((el) => new URLSearchParams(el.dataset.pv || '').get(key) === wanted), [param, value]);
  await page.evaluate(async () => {
    for (let i = 0; i < 2; i++) await new Promise(requestAnimationFrame);
  });
}

test('10,000 families: a bounded, steady list; one boot that shows its progress; search by initials', async (t) => {
  const sandbox = makeSandbox('panel-scale-');
  // Files the cache does not know make the scan report progress while the panel boots.
  await makeSyntheticCatalogue(sandbox, { count: FAMILIES, fresh: 60 });
  const session = await open(sandbox);
  const { page } = session;
  const state = () => page.evaluate(listState);
  const scroll = async (to) => {
    await page.evaluate(scrollList, to);
    return state();
  };
  try {
    await page.waitForFunction(() => document.getElementById('loading').classList.contains('hide') &&
      document.querySelector('#list .row'), null, { timeout: WAIT_MS });
    const logged = session.console.find((line) => LOG_LINE.test(line));
    assert.ok(logged, session.console.join('\n'));
    const [parsed, total] = logged.match(LOG_LINE).slice(1).map(Number);
    assert.equal(parsed, 60, 'only the files the cache does not know are parsed');
    assert.ok(total > FAMILIES, `${total} families`);
    assert.equal(await page.textContent('#count'), `${total} 个字体家族`);

    await t.test('the loading bar follows the scan\'s progress', async () => {
      const shown = () => page.evaluate(() => [document.getElementById('loadText').textContent, document.getElementById('loadBar').style.width]);
      const seen = await page.evaluate(() => window.__hostWatch.progress);
      assert.equal(seen.length, 2, 'one event after every 25 parsed files');
      const last = seen[1];
      assert.deepEqual(await shown(), [last.text, Math.round((last.i / last.n) * 100) + '%']);
      // Events after boot change only the hidden overlay; one without `n` leaves the bar. Each
      // is delivered alone, and again right after another, which it replaces.
      const cases = [
        [{ i: 3, n: 4, text: '正在读取字体文件 3 / 4' }, '正在读取字体文件 3 / 4', '75%'],
        [{ text: '正在读取字符表…' }, '正在读取字符表…', '75%'],
        [{ i: 1, n: 3, text: '' }, '正在读取字体…', '33%'],
      ];
      const deliver = (list) => page.evaluate((payloads) => {
        for (const data of payloads) window.__hostWatch.deliver({ kind: 'event', name: 'progress', data });
      }, list);
      for (const [data, text, bar] of cases) {
        for (const [list, want] of [[[data], bar], [[{ i: 1, n: 10, text: 'before' }, data], data.n ? bar : '10%']]) {
          await deliver(list);
          await page.waitForFunction(([t, w]) => document.getElementById('loadText').textContent === t && document.getElementById('loadBar').style.width === w, [text, want], { timeout: WAIT_MS });
        }
      }
      // A burst of 600 events, as a cold scan sends, paints the line a handful of times and ends
      // on the last count.
      // The events come in runs of 25 with a short gap, as a scan sends them.
      await page.evaluate(async () => {
        const burst = (window.__burst = { count: 0 });
        burst.watch = new MutationObserver(() => burst.count++);
        burst.watch.observe(document.getElementById('loadText'), { childList: true, characterData: true, subtree: true });
        const started = performance.now();
        for (let i = 1; i <= 600; i++) {
          window.__hostWatch.deliver({ kind: 'event', name: 'progress', data: { i: i * 25, n: 15000, text: '正在读取字体文件 ' + i * 25 + ' / 15000' } });
          if (i % 25 === 0) await new Promise((resolve) => setTimeout(resolve, 10));
        }
        burst.spent = performance.now() - started;
      });
      await page.waitForFunction(() => document.getElementById('loadText').textContent === '正在读取字体文件 15000 / 15000');
      const changes = await page.evaluate(() => {
        window.__burst.watch.disconnect();
        return { count: window.__burst.count, spent: window.__burst.spent };
      });
      assert.ok(changes.count <= Math.ceil(changes.spent / 100) + 2, JSON.stringify(changes));
      assert.deepEqual(await shown(), ['正在读取字体文件 15000 / 15000', '100%']);
    });

    await t.test('only the rows near the view are in the page, and they cover it', async () => {
      let s = await state();
      const positions = [0, s.scrollHeight / 3, s.scrollHeight / 2, s.scrollHeight, 0];
      for (const to of positions) {
        s = await scroll(to);
        assert.ok(s.rows <= s.fit + 50, `${s.rows} rows painted, ${s.fit} fit in the view (at ${to})`);
        assert.ok(s.rows >= s.inView && !s.gap, `the view is covered at ${to}: ${JSON.stringify(s)}`);
      }
    });

    await t.test('a scroll inside the painted margin changes nothing in the page', async () => {
      const s = await scroll((await state()).scrollHeight / 2);
      const rowHeight = Math.max(...s.heights);
      // The painted rows' preview images arrive on their own time; only the scroll is watched.
      await page.waitForFunction(() => !document.querySelector('#list .pn'), null, { timeout: WAIT_MS });
      const changes = await page.evaluate(async ([from, by]) => {
        const list = document.getElementById('list');
        const records = [];
        const observer = new MutationObserver((batch) => records.push(...batch));
        observer.observe(list, { childList: true, subtree: true, attributes: true, characterData: true });
        const scrolled = [];
        for (const to of [from + by, from + 2 * by, from + by, from - by, from]) {
          list.scrollTop = to;
          for (let i = 0; i < 2; i++) await new Promise(requestAnimationFrame);
          scrolled.push(list.scrollTop);
        }
        observer.disconnect();
        return { records: records.length, scrolled };
      }, [s.scrollTop, 2 * rowHeight]);
      assert.ok(new Set(changes.scrolled).size > 1, 'the list scrolled');
      assert.equal(changes.records, 0);
    });

    await t.test('the top row stays in place through a preview text change, a size change and scrolls', async () => {
      let s = await scroll((await state()).scrollHeight / 2 + 17);
      const held = s.top;
      // Each input is followed by the redraw its handler schedules, which draws the previews anew.
      const changes = [['the preview text', 'pt', '永和九年 Aa', 't'], ['the size slider', 'fs', '26', 's']];
      for (const [what, id, value, param] of changes) {
        await changeInput(page, id, value, param);
        s = await state();
        assert.equal(s.top.id, held.id, `${what}: another row came to the top`);
        assert.ok(Math.abs(s.top.offset - held.offset) <= 1, `${what}: the top row moved from ${held.offset} to ${s.top.offset}`);
        assert.ok(s.rows <= s.fit + 50 && !s.gap, `${what}: ${JSON.stringify(s)}`);
      }

      // From the end, where every height above is still an estimate, up in steps of most of a view.
      // The preview text makes some rows wrap, so repaints correct the spacer above; the rows in
      // view must not move for it.
      s = await scroll(s.scrollHeight);
      const step = Math.round(s.clientHeight * 0.6);
      let corrected = 0;
      for (let i = 0; i < 20; i++) {
        const before = s;
        // The re-anchoring may move the scroll offset by far more than the step; what the view
        // shows must move by the step alone.
        s = await scroll(before.scrollTop - step);
        if (s.scrollHeight !== before.scrollHeight) corrected++;
        const now = await page.evaluate((id) => {
          const list = document.getElementById('list');
          const row = [...list.querySelectorAll('.row')].find((el) => el.dataset.id === id);
          return row ? row.getBoundingClientRect().top - list.getBoundingClientRect().top - list.clientTop : null;
        }, before.top.id);
        assert.ok(now !== null, `row ${before.top.id} is still painted after a step up`);
        assert.ok(Math.abs(now - (before.top.offset + step)) <= 1,
          `step ${i}: ${before.top.id} moved from ${before.top.offset} to ${now} for a scroll of ${step}`);
      }
      assert.ok(corrected > 0, 'no repaint corrected an estimate: the rows are all alike');
    });

    await t.test('"hwkt" finds 华文楷体 among them', async () => {
      await page.fill('#q', 'hwkt');
      await page.waitForFunction((all) => !document.getElementById('count').textContent.startsWith(all + ' '), total);
      const found = await page.evaluate(() => ({
        count: document.getElementById('count').textContent,
        ids: [...document.querySelectorAll('#list .row')].map((row) => row.dataset.id),
      }));
      assert.ok(found.ids.includes(KAITI.id), JSON.stringify(found));
      assert.match(found.count, new RegExp(`^${found.ids.length} 个字体家族`));
      assert.ok(found.ids.length < 5, JSON.stringify(found));
      await page.fill('#q', '');
      await page.waitForFunction((all) => document.getElementById('count').textContent.startsWith(all + ' '), total);
    });

    assert.equal(await page.evaluate(() => window.__hostWatch.init), 1, 'boot sent one init');
    assert.deepEqual(session.console.filter((line) => /pageerror|Uncaught/.test(line)), []);
  } finally {
    await session.close();
    sandbox.remove();
  }
});

test('a start that fails shows why on the loading overlay and does not try again', async () => {
  const sandbox = makeSandbox('panel-scale-');
  const session = await open(sandbox, { intercept: { info: () => { throw new Error('起始信息读不出来'); } } });
  const { page } = session;
  try {
    await page.waitForFunction(() => document.getElementById('loadText').textContent.startsWith('读取字体失败：'), null, { timeout: WAIT_MS });
    // A second try would be one more init; nothing marks that none is coming, so this short pause
    // after the failure is shown stands for it.
    await pace(3000);
    const shown = await page.evaluate(() => ({
      text: document.getElementById('loadText').textContent,
      hidden: document.getElementById('loading').classList.contains('hide'),
      rows: document.querySelectorAll('#list .row').length,
      init: window.__hostWatch.init,
    }));
    assert.match(shown.text, /^读取字体失败：.*起始信息读不出来/);
    assert.deepEqual([shown.hidden, shown.rows, shown.init], [false, 0, 1]);
  } finally {
    await session.close();
    sandbox.remove();
  }
});
