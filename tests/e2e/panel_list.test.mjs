// The font list in Chromium against the real host layer: hostile family, face, alias and tag texts
// stay text (no element, no script, no request, no colour but #rrggbb), every preview (style lines of
// an expanded family included) shows its own face's image drawn by native-driver, and is drawn
// again when the device pixel ratio changes, the empty-list messages, the collapsed style group's note of
// hidden choices, and the filter area redrawn after a width change only. The virtual list at scale
// is tests/e2e/panel_scale.test.mjs.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import test from 'node:test';
import { isDeepStrictEqual } from 'node:util';

import { ORIGIN } from '../support/page.mjs';
import { openPanel } from '../support/panel_session.mjs';
import { makeSandbox } from '../support/sandbox.mjs';
import { makeSyntheticCatalogue } from '../support/synthetic_catalogue.mjs';
import { pace, until } from '../support/wait.mjs';

const EVIL = {
  family: 'Evil"></div><img src=x onerror="window.__owned=1">',
  zh: "恶意');background:url(http://evil.test/zh);x:('",
  ps: 'Evil")}@import url(http://evil.test/ps);x{a:(',
  style: '<script>window.__owned=2</script>',
  lines: 'Evil Lines\n}</style><img src=x onerror="window.__owned=3">',
  alias: '<img src=x onerror="window.__owned=4">别名',
  tagId: 'h"1><img src=x onerror=window.__owned=5>',
  tagName: '<b>标</b>',
  tagColour: 'red;background:url(http://evil.test/tag)',
};
const BOLD_ONLY = 'Evil Bold Only';

// A small catalogue whose first made-up families carry hostile names, and a library with a hostile
// alias and tag. The scan takes the names from its cache, as from fonts read earlier.
async function catalogue(sandbox) {
  const made = await makeSyntheticCatalogue(sandbox, { count: 40, library: false });
  const cache = JSON.parse(fs.readFileSync(made.cacheFile, 'utf8'));
  // The first has several faces, so that it can show style lines.
  const others = made.families.filter((f) => !f.id.startsWith('ST'));
  const several = others.find((f) => f.n > 2);
  const picked = [several, ...others.filter((f) => f !== several).slice(0, 2)];
  const rename = [
    (face, i) => Object.assign(face, { family: EVIL.family, familyZh: EVIL.zh, ps: EVIL.ps + i, style: EVIL.style, styleZh: EVIL.style }),
    (face) => Object.assign(face, { family: EVIL.lines, familyZh: '' }),
    (face) => Object.assign(face, { family: BOLD_ONLY, familyZh: '', weight: 700, italic: true }),
  ];
  picked.forEach((f, k) => {
    const entry = cache.files[f.file];
    if (k === 2) entry.faces = entry.faces.slice(0, 1);
    entry.faces.forEach((face, i) => rename[k](face, i));
  });
  fs.writeFileSync(made.cacheFile, JSON.stringify(cache));
  fs.writeFileSync(made.libraryFile, JSON.stringify({
    tags: [{ id: EVIL.tagId, name: EVIL.tagName, c: EVIL.tagColour }, { id: 't2', name: '好', c: '#00ff00' }],
    fonts: { [EVIL.family]: { alias: EVIL.alias, tags: [EVIL.tagId, 't2'] } },
  }));
}

async function withPanel(body) {
  const sandbox = makeSandbox('panel-list-');
  await catalogue(sandbox);
  const session = await openPanel({ env: sandbox.env });
  try {
    await body(session);
    assert.deepEqual(session.pageErrors(), []);
  } finally {
    await session.close();
    sandbox.remove();
  }
}

// Types a search; it applies after a short pause in typing, which the count line shows (every
// search here changes it).
async function search(page, text) {
  const count = await page.textContent('#count');
  await page.fill('#q', text);
  await page.waitForFunction((before) => document.getElementById('count').textContent !== before, count);
}

// In the page: the list's empty message, line by line, and the count line.
function emptyState() {
  const empty = document.querySelector('#list .empty');
  return {
    lines: empty ? empty.innerHTML.split('<br>') : null,
    count: document.getElementById('count').textContent,
    clear: Boolean(document.getElementById('clr')),
  };
}

// In the page: every preview of the list and the style grid asks for the ratio in force and has
// its image.
function previewsReady() {
  return [...document.querySelectorAll('#list .pv, #list .styles .sv, #styles .g.pi')]
    .every((el) => !el.classList.contains('pn') && Number(new URLSearchParams(el.dataset.pv || '').get('r')) === devicePixelRatio);
}

// In the page, once `previewsReady`: what each preview shows.
async function shownPreviews() {
  const all = () => [...document.querySelectorAll('#list .pv, #list .styles .sv, #styles .g.pi')];
  const fs = Number(getComputedStyle(document.body).getPropertyValue('--fs').replace('px', ''));
  return Promise.all(all().map(async (el) => {
    const mask = getComputedStyle(el).webkitMaskImage || getComputedStyle(el).maskImage;
    const url = (mask.match(/url\("?([^")]*)"?\)/) || [])[1] || '';
    const img = new Image();
    img.src = url;
    await img.decode().catch(() => {});
    const q = new URLSearchParams(el.dataset.pv || '');
    return {
      cls: el.className, url, natural: img.naturalHeight, box: el.getBoundingClientRect().height, color: getComputedStyle(el).color,
      s: Number(q.get('s')), r: Number(q.get('r')), p: q.get('p'), text: el.textContent, t: q.get('t'), fs, dpr: devicePixelRatio,
    };
  }));
}

// What each preview shows once all are ready. A redraw may begin between the page being ready and
// the look at it (a ratio change is told more than once), so the two are taken again until the
// look finds every preview still with its image.
async function readyPreviews(page) {
  let previews;
  await until(async () => {
    await page.waitForFunction(previewsReady);
    previews = await page.evaluate(shownPreviews);
    return previews.every((p) => !p.cls.split(' ').includes('pn'));
  });
  return previews;
}

// Each preview shows its own image, drawn for the ratio in force, in a box exactly as high.
function checkPreviews(previews) {
  assert.ok(previews.length > 10, `${previews.length} previews`);
  for (const p of previews) {
    assert.match(p.url, /^blob:/, JSON.stringify(p));
    assert.equal(p.natural, Math.round(p.s * 1.3 * p.dpr), JSON.stringify(p));
    assert.equal(p.r, p.dpr);
    assert.ok(Math.abs(p.box - p.s * 1.3) < 1, `the box is 1.3 × the size before the image: ${JSON.stringify(p)}`);
    assert.equal(p.box * p.dpr, p.natural, `and exactly as high as the image in device pixels, neither scaled nor blurred: ${JSON.stringify(p)}`);
    assert.equal(p.t, p.text, 'the text stays in the element');
    assert.equal(p.color, 'rgba(0, 0, 0, 0)', 'and is not drawn');
  }
}

test('the font list in the page', async (t) => {
  await withPanel(async ({ page, requests }) => {
    await t.test('hostile names, aliases and tags stay text and load nothing', async () => {
      await search(page, 'evil');
      await page.evaluate((family) => {
        const row = [...document.querySelectorAll('#list .row')].find((r) => r.dataset.id === family);
        row.querySelector('[data-open]').click();
      }, EVIL.family);
      await page.waitForFunction((family) => [...document.querySelectorAll('#list .row')]
        .find((r) => r.dataset.id === family).querySelector('.styles > [data-face]'), EVIL.family);
      const seen = await page.evaluate(([evil, boldOnly]) => {
        const rows = [...document.querySelectorAll('#list .row')];
        const row = rows.find((r) => r.dataset.id === evil.family);
        const chip = [...document.querySelectorAll('#tags [data-tag]')];
        const rules = [...document.styleSheets].flatMap((sheet) => [...sheet.cssRules]);
        return {
          owned: window.__owned,
          ids: rows.map((r) => r.dataset.id).sort(),
          injected: document.querySelectorAll('#panel img, #panel script, #list b, #tags b').length,
          imports: rules.filter((r) => r instanceof CSSImportRule).length,
          pv: row.querySelector('.pv').textContent,
          styleLines: [...row.querySelectorAll('.styles > [data-face]')].map((line) => [...line.children].map((c) => c.textContent)),
          old: row.querySelector('.old').textContent,
          dots: [...row.querySelectorAll('.dots > *')].map((dot) => [dot.title, getComputedStyle(dot).getPropertyValue('--c').trim()]),
          chips: chip.map((c) => [c.dataset.tag, c.textContent, getComputedStyle(c).getPropertyValue('--c').trim()]),
          bold: new URLSearchParams(rows.find((r) => r.dataset.id === boldOnly).querySelector('.pv').dataset.pv).get('p'),
        };
      }, [EVIL, BOLD_ONLY]);
      assert.equal(seen.owned, undefined);
      assert.deepEqual(seen.ids, [BOLD_ONLY, EVIL.family, EVIL.lines].sort());
      assert.deepEqual([seen.injected, seen.imports], [0, 0]);
      assert.equal(seen.pv, EVIL.alias);
      assert.equal(seen.old, '原名 ' + EVIL.zh);
      assert.ok(seen.styleLines.length > 2, JSON.stringify(seen.styleLines));
      for (const line of seen.styleLines) assert.deepEqual(line, [EVIL.alias, EVIL.style]);
      // A colour that is no #rrggbb is never drawn: the palette colour of the tag's place is.
      assert.deepEqual(seen.dots, [[EVIL.tagName, '#e5484d'], ['好', '#00ff00']]);
      assert.deepEqual(seen.chips, [[EVIL.tagId, EVIL.tagName, '#e5484d'], ['t2', '好', '#00ff00']]);
      assert.match(seen.bold, /./, 'the bold italic face is named');
      // Every request stays on the page's own origin: the names went into preview queries as text.
      assert.deepEqual(requests.filter((url) => !url.startsWith(ORIGIN + '/') && !url.startsWith('blob:')), []);
      assert.ok(requests.some((url) => url.includes('/preview?') && url.includes(encodeURIComponent(EVIL.ps))), 'the hostile face is asked for by name');
    });

    await t.test('every preview shows the image of its own face, as high as the size says', async () => {
      const previews = await readyPreviews(page);
      checkPreviews(previews);
      assert.ok(previews.some((p) => p.cls.startsWith('pv') && p.s === p.fs));
      assert.ok(new Set(previews.map((p) => p.p)).size > 10, 'each row asks for its own face');
      await search(page, '');
    });

    await t.test('an empty list says why', async () => {
      const cases = [
        [() => page.click('#views [data-v="fav"]'), ['还没有收藏的字体', '点字体右边的 ☆ 收藏'], false],
        [() => search(page, 'zzqqxx'), ['没有符合条件的字体', '试试清除筛选'], true],
        [() => page.click('#clr'), ['还没有收藏的字体', '点字体右边的 ☆ 收藏'], false],
        [() => page.click('#views [data-v="recent"]'), ['还没有用过的字体'], false],
        [() => page.click('#views [data-v="all"]'), null, false],
      ];
      for (const [act, lines, clear] of cases) {
        await act();
        await until(async () => {
          const state = await page.evaluate(emptyState);
          return isDeepStrictEqual([state.lines, state.clear], [lines, clear]);
        });
        const state = await page.evaluate(emptyState);
        assert.deepEqual([state.lines, state.clear], [lines, clear], JSON.stringify(state));
        if (lines) assert.equal(state.count, '0 个字体家族' + (clear ? '清除筛选' : ''));
      }
      assert.equal(await page.inputValue('#q'), '', '清除筛选 empties the search');
    });

    await t.test('a collapsed style group names the chosen styles it hides', async () => {
      const head = () => page.evaluate(() => {
        const ghs = document.getElementById('ghs');
        const hid = ghs.querySelector('.hid');
        return {
          note: hid && [hid.textContent, hid.title],
          buttons: [...ghs.querySelectorAll('button')].map((b) => b.textContent),
          clip: document.getElementById('styles').classList.contains('clip'),
        };
      });
      assert.deepEqual(await head(), { note: null, buttons: ['更多'], clip: true });
      await page.click('[data-more="st"]');
      await page.click('[data-st="other"]');
      assert.deepEqual(await head(), { note: null, buttons: ['清除', '收起'], clip: false });
      await page.click('[data-more="st"]');
      assert.deepEqual(await head(), { note: ['已选 其他', '已选（被收起）'], buttons: ['清除', '更多'], clip: true });
      await page.click('[data-clr="st"]');
      assert.deepEqual(await head(), { note: null, buttons: ['更多'], clip: true });
    });

    await t.test('the filter area is drawn again after a width change only', async () => {
      // The page's time of the last resize and of the first change to the area after it.
      await page.evaluate(() => {
        window.__ghsChanges = 0;
        window.__resizes = 0;
        window.addEventListener('resize', () => {
          window.__resizes++;
          window.__resizedAt = performance.now();
        });
        new MutationObserver((batch) => {
          if (!window.__ghsChanges) window.__ghsChangedAt = performance.now();
          window.__ghsChanges += batch.length;
        }).observe(document.getElementById('ghs'), { childList: true, subtree: true });
      });
      const changes = () => page.evaluate(() => window.__ghsChanges);
      await page.setViewportSize({ width: 400, height: 640 });
      await page.waitForFunction(() => window.__resizes > 0);
      // The redraw is decided after a pause of the page's own that shows nothing either way: this
      // short pause outlasts it.
      await pace(400);
      assert.equal(await changes(), 0, 'a height change leaves it alone');
      await page.setViewportSize({ width: 340, height: 640 });
      await page.waitForFunction(() => window.__ghsChanges > 0);
      const waited = await page.evaluate(() => window.__ghsChangedAt - window.__resizedAt);
      assert.ok(waited >= 119, `not before 120 ms: redrawn after ${waited} ms`);
    });
  });
});

test('a change of the device pixel ratio draws every preview again for the new ratio', async () => {
  await withPanel(async ({ page }) => {
    const cdp = await page.context().newCDPSession(page);
    // Headless Chromium tells an emulated ratio's media query change only now and then; the page
    // looks at the ratio on a resize too, so each step also moves the height by a pixel. The last
    // step is the page's own 400 × 780 at 1 again.
    const step = (ratio, height) => cdp.send('Emulation.setDeviceMetricsOverride', { width: 400, height, deviceScaleFactor: ratio, mobile: false });
    try {
      for (const [ratio, height] of [[2, 779], [4, 778], [1, 780]]) {
        await step(ratio, height);
        await page.waitForFunction((r) => devicePixelRatio === r, ratio);
        const previews = await readyPreviews(page);
        assert.ok(previews.every((p) => p.dpr === ratio), `ratio ${ratio}`);
        checkPreviews(previews);
      }
    } finally {
      await step(1, 780);
      await cdp.detach();
    }
  });
});

