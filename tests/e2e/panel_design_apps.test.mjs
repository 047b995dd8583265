// Applying and try-font mode all the way to a design application: the page in Chromium, the host
// layer, the driver's `jsx`, the script runner and the fake `osascript`, which hands each script
// to the test's lasting fake Photoshop, InDesign or Illustrator over a loopback socket.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import test from 'node:test';
import { isDeepStrictEqual } from 'node:util';

import { openPage, roundTrip } from '../support/page.mjs';
import { makeSandbox } from '../support/sandbox.mjs';
import { makeSyntheticCatalogue } from '../support/synthetic_catalogue.mjs';
import { designApps } from '../support/automation_fakes.mjs';
import { makeDocument, makePhotoshop } from '../support/scripts_fake_photoshop.mjs';
import { makeInDesign } from '../support/scripts_fake_indesign.mjs';
import { makeIllustrator } from '../support/scripts_fake_illustrator.mjs';
import { WAIT_MS, pace, until } from '../support/wait.mjs';

// The machine's DejaVu faces, so the fakes' fonts are families the catalogue lists.
const FONTS = execFileSync('fc-list', ['--format', '%{postscriptname}\t%{family[0]}\t%{style[0]}\n'], { encoding: 'utf8' })
  .split('\n').filter((line) => line.startsWith('DejaVu'))
  .map((line) => { const [ps, family, style] = line.split('\t'); return { ps, family, style }; });
const START = [['DejaVuSerif', 'DejaVuSerif-Bold'], ['DejaVuSansMono']];
const START_FAMILIES = ['DejaVu Sans Mono', 'DejaVu Serif'];

// Each fake with a document of two selected texts in `start`; `texts` reads their fonts, `trySteps`
// the try-font steps the document's history holds up to its current state beyond those it held at
// `markStart`, `unselect` makes the
// next apply fail and `reselect` undoes that.
const APPS = [
  {
    kind: 'ps',
    name: 'Photoshop',
    unit: '个文字图层',
    refusal: /^先在图层面板选中要改的文字图层。$/,
    make(start = START) {
      const doc = makeDocument({ id: 7, selected: [1, 2], layers: [
        { id: 1, text: true, fonts: start[0].slice() }, { id: 2, text: true, fonts: start[1].slice() }, { id: 3 },
      ] });
      const app = makePhotoshop({ fonts: FONTS.map((f) => ({ postScriptName: f.ps, family: f.family, style: f.style })), documents: [doc] });
      const layers = () => doc.layers.filter((l) => l.row.text).map((l) => l.row);
      const steps = () => doc.historyStates.slice(0, doc.historyStates.indexOf(doc.activeHistoryState) + 1)
        .filter((s) => s.name === 'Quillon：试字').length;
      let base = 0;
      return {
        app,
        texts: () => layers().map((row) => row.fonts),
        markStart: () => { base = steps(); },
        trySteps: () => steps() - base,
        unselect: () => { doc.selected = []; },
        reselect: () => { doc.selected = [1, 2]; },
      };
    },
  },
  {
    kind: 'id',
    name: 'InDesign',
    unit: '处文字',
    refusal: /^先选中文字框，或在文字里选中一段。$/,
    make(start = START) {
      const app = makeInDesign({ fonts: FONTS });
      const stories = start.map((fonts) => app.story(fonts));
      const doc = app.openDocument({ stories });
      app.selection = stories.map((story) => app.frame(story));
      const steps = () => doc.undoSteps.filter((step) => step.name === 'Quillon：试字').length;
      let base = 0;
      return {
        app,
        texts: () => stories.map((story) => app.fontsOf(story).split(',')),
        markStart: () => { base = steps(); },
        trySteps: () => steps() - base,
        unselect: () => { app.selection = []; },
        reselect: () => { app.selection = stories.map((story) => app.frame(story)); },
      };
    },
  },
  {
    kind: 'ai',
    name: 'Illustrator',
    unit: '个文字对象',
    refusal: /文字对象已锁定/,
    make(start = START) {
      const app = makeIllustrator({ fonts: FONTS.map((f) => ({ name: f.ps, family: f.family, style: f.style })) });
      const stories = start.map((fonts) => app.story(fonts));
      const frames = stories.map((story) => app.frame(story));
      app.openDocument({ frames });
      app.selection = frames;
      // Illustrator names no undo steps: a try-font step is one more than the stack held at the start.
      let base = 0;
      return {
        app,
        texts: () => stories.map((story) => app.fontsOf(story).split(',')),
        markStart: () => { base = app.undoStack.length; },
        trySteps: () => app.undoStack.length - base,
        // Trial applies reach the texts chosen at the start, so here the texts refuse instead.
        unselect: () => { for (const story of stories) story.refuse = '文字对象已锁定'; },
        reselect: () => { for (const story of stories) delete story.refuse; },
      };
    },
  },
];

const toastText = (page) => page.evaluate(() => document.getElementById('toast').textContent);
const waitToast = (page, pattern) => page.waitForFunction((source) => {
  const el = document.getElementById('toast');
  return el.classList.contains('show') && new RegExp(source).test(el.textContent);
}, pattern.source);
const barShown = (page) => page.evaluate(() => document.getElementById('trialbar').classList.contains('show'));
const selectedRow = (page) => page.evaluate(() => document.querySelector('#list .row.sel')?.dataset.id ?? null);
const rowIds = (page) => page.evaluate(() => [...document.querySelectorAll('#list .row')].map((el) => el.dataset.id));

function usedCounts(sandbox) {
  const file = path.join(sandbox.dataHome, 'Quillon', 'library.json');
  const stored = fs.existsSync(file) ? JSON.parse(fs.readFileSync(file, 'utf8')) : {};
  return Object.fromEntries(Object.entries(stored.fonts || {}).filter(([, rec]) => rec.used).map(([id, rec]) => [id, rec.used]));
}

// Waits until "library.json" holds `used` as the use counts.
async function usesSaved(sandbox, used) {
  await until(() => isDeepStrictEqual(usedCounts(sandbox), used));
  assert.deepEqual(usedCounts(sandbox), used);
}

// Arrow keys at a person's pace.
async function stepDown(page, times) {
  for (let i = 0; i < times; i++) {
    if (i) await pace(150);
    await page.keyboard.press('ArrowDown');
  }
}

// Waits for the list, then closes the tour a first start opens over it.
async function ready(page) {
  await page.waitForFunction(() => document.getElementById('loading').classList.contains('hide') &&
    document.querySelector('#list .row'), null, { timeout: WAIT_MS });
  await page.waitForSelector('#tour.show');
  await page.click('#tourSkip');
  await page.waitForFunction(() => !document.getElementById('tour').classList.contains('show'));
}

async function withDesignApp(designApp, body) {
  const sandbox = makeSandbox('panel-design-');
  await makeSyntheticCatalogue(sandbox, { count: 5, library: false });
  const fake = designApp.make();
  const apps = await designApps(sandbox, { [designApp.kind]: fake.app });
  const session = await openPage({ env: apps.env });
  try {
    const { page } = session;
    await page.setViewportSize({ width: 400, height: 780 });
    await ready(page);
    await body({ ...session, sandbox, apps, fake });
    assert.deepEqual(session.console.filter((line) => /pageerror|Uncaught/.test(line)), []);
  } finally {
    await session.close();
    await apps.close();
    sandbox.remove();
  }
}

// Where the page's native calls and the scripts that reached the application stand now.
const markOf = (calls, apps) => ({ calls: calls.length, scripts: apps.scripts.length });

// Every `jsx` call the page made since `mark` has reached the application: a native call of the
// page's own comes after them, and then a script has come for each.
async function allReached(page, calls, apps, mark) {
  await roundTrip(page);
  const made = calls.slice(mark.calls).filter((call) => call.m === 'jsx').length;
  assert.ok(await until(() => apps.scripts.length - mark.scripts >= made), 'a script did not reach the application');
}

// Clicks 试字 and waits until the mode is on and its first preview has reached the application.
async function startTrying(page, apps) {
  const from = apps.scripts.length;
  await page.click('#trialBtn');
  await page.waitForFunction(() => document.getElementById('trialbar').classList.contains('show'), null, { timeout: WAIT_MS });
  assert.ok(await until(() => entries(apps, from).some(([entry]) => entry === 'apply')), 'the first preview did not come');
}

const entries = (apps, from = 0) => apps.scripts.slice(from).map(({ entry, args }) =>
  (entry === 'apply' ? [entry, args[0], args[1]] : entry === 'trialEnd' ? [entry, args[0]] : [entry]));

for (const designApp of APPS) {
  test(`${designApp.name}: 本文档, apply, try-font restore and keep, a failing preview`, async () => {
    await withDesignApp(designApp, async ({ page, calls, sandbox, apps, fake }) => {
      // 本文档 lists the families the document uses.
      await page.click('[data-v="doc"]');
      await page.waitForFunction((n) => document.querySelectorAll('#list .row').length === n, START_FAMILIES.length);
      assert.deepEqual((await rowIds(page)).sort(), START_FAMILIES);
      await page.click('[data-v="all"]');
      await page.fill('#q', 'DejaVu');
      await page.waitForFunction(() => [...document.querySelectorAll('#list .row')].every((el) => /^DejaVu/.test(el.dataset.id)));
      const ids = await rowIds(page);
      assert.ok(ids.includes('DejaVu Sans') && ids.length >= 4, ids.join());

      // A row click applies the representative face to the selection and counts one use.
      await page.click('#list .row[data-id="DejaVu Sans"] .pv');
      await waitToast(page, new RegExp(`^已应用「DejaVu Sans」到 2 ${designApp.unit}，可撤销$`));
      assert.deepEqual(fake.texts(), [['DejaVuSans', 'DejaVuSans'], ['DejaVuSans']]);
      assert.deepEqual(entries(apps).filter(([entry]) => entry === 'apply'), [['apply', 'DejaVuSans', false]]);
      await usesSaved(sandbox, { 'DejaVu Sans': 1 });

      // 试字 twice while the start is held: one start. ↓↓↓ Esc: every text back in its first font.
      const before = fake.texts();
      fake.markStart();
      let from = apps.scripts.length;
      let mark = markOf(calls, apps);
      apps.hold();
      await page.click('#trialBtn');
      await page.click('#trialBtn');
      await apps.release();
      await page.waitForFunction(() => document.getElementById('trialbar').classList.contains('show'));
      await stepDown(page, 3);
      // The previews reached the document before it is restored.
      await until(() => !isDeepStrictEqual(fake.texts(), before));
      assert.notDeepEqual(fake.texts(), before);
      await page.keyboard.press('Escape');
      await waitToast(page, /^已还原$/);
      await allReached(page, calls, apps, mark);
      const restored = entries(apps, from);
      assert.deepEqual(restored.filter(([entry]) => entry === 'trialStart').length, 1);
      assert.deepEqual(restored.at(-1), ['trialEnd', false]);
      assert.ok(restored.filter(([entry]) => entry === 'apply').every(([, , trial]) => trial === true));
      assert.deepEqual(fake.texts(), before);
      assert.equal(fake.trySteps(), 0);
      assert.equal(await barShown(page), false);

      // 试字 ↓↓ Enter keeps the family and counts it once.
      fake.markStart();
      from = apps.scripts.length;
      mark = markOf(calls, apps);
      await page.click('#trialBtn');
      await page.waitForFunction(() => document.getElementById('trialbar').classList.contains('show'));
      await stepDown(page, 2);
      const kept = await selectedRow(page);
      await page.keyboard.press('Enter');
      await waitToast(page, new RegExp(`^已确定「${kept}」$`));
      await allReached(page, calls, apps, mark);
      const keptFace = entries(apps, from).filter(([entry]) => entry === 'apply').at(-1)[1];
      assert.ok(FONTS.some((f) => f.ps === keptFace && f.family === kept), keptFace);
      assert.deepEqual(entries(apps, from).at(-1), ['trialEnd', true]);
      assert.deepEqual(fake.texts(), [[keptFace, keptFace], [keptFace]]);
      await usesSaved(sandbox, kept === 'DejaVu Sans' ? { [kept]: 2 } : { 'DejaVu Sans': 1, [kept]: 1 });

      // Esc with a preview held in flight and another step waiting: the document is as it started
      // and no apply follows the end.
      const start = fake.texts();
      fake.markStart();
      await startTrying(page, apps);
      from = apps.scripts.length;
      mark = markOf(calls, apps);
      apps.hold();
      await stepDown(page, 2);
      await page.keyboard.press('Escape');
      assert.equal(await barShown(page), false, 'the bar hides at once');
      await apps.release();
      await waitToast(page, /^已还原$/);
      await allReached(page, calls, apps, mark);
      assert.deepEqual(entries(apps, from).map(([entry, , trial]) => [entry, trial]), [['apply', true], ['trialEnd', undefined]]);
      assert.deepEqual(entries(apps, from).at(-1), ['trialEnd', false]);
      assert.deepEqual(fake.texts(), start);
      assert.equal(fake.trySteps(), 0);

      // A failing preview, with another step waiting behind it: the refusal is shown for 3000 ms,
      // the mode is left and the waiting step is dropped.
      from = apps.scripts.length;
      await page.click('#trialBtn');
      await page.waitForFunction(() => document.getElementById('trialbar').classList.contains('show'));
      fake.unselect();
      apps.hold();
      await stepDown(page, 2);
      await apps.release();
      await waitToast(page, designApp.refusal);
      const shownAt = Date.now();
      await page.waitForFunction(() => !document.getElementById('trialbar').classList.contains('show'));
      await page.waitForFunction(() => !document.getElementById('toast').classList.contains('show'), null, { timeout: WAIT_MS });
      assert.ok(Date.now() - shownAt > 2500, 'shown for about 3000 ms');
      const failed = entries(apps, from);
      assert.equal(failed.filter(([entry]) => entry === 'apply').length, 1, JSON.stringify(failed));
      assert.equal(apps.held.length, 0);
      assert.equal(await toastText(page) !== '', true);
      assert.deepEqual(fake.texts(), [[keptFace, keptFace], [keptFace]]);

      // The application quits during the mode: the bar hides and nothing more is asked of it.
      fake.reselect();
      await startTrying(page, apps);
      const callsBefore = calls.length;
      await apps.kill(designApp.kind);
      await page.waitForFunction(() => !document.getElementById('trialbar').classList.contains('show'), null, { timeout: WAIT_MS });
      // Any call the page made on the way out has reached the test by the time a later one has.
      await roundTrip(page);
      assert.deepEqual(calls.slice(callsBefore).filter((call) => call.m === 'jsx'), []);
    });
  });
}

test('本文档 follows a switch to another application, and applies go to the one in front', async () => {
  const sandbox = makeSandbox('panel-design-');
  await makeSyntheticCatalogue(sandbox, { count: 5, library: false });
  const [ps, id] = [APPS[0].make(), APPS[1].make([['DejaVuSans-Bold'], ['DejaVuSans-Bold']])];
  const apps = await designApps(sandbox, { ps: ps.app, id: id.app });
  const session = await openPage({ env: apps.env });
  const { page } = session;
  const docRows = (n) => page.waitForFunction((count) => document.querySelectorAll('#list .row').length === count, n);
  try {
    await ready(page);
    await page.click('[data-v="doc"]');
    await docRows(START_FAMILIES.length);
    assert.deepEqual((await rowIds(page)).sort(), START_FAMILIES);

    apps.front('id');
    await docRows(1);
    assert.deepEqual(await rowIds(page), ['DejaVu Sans']);
    assert.deepEqual(apps.scripts.filter(({ entry }) => entry === 'docFonts').map(({ kind }) => kind), ['ps', 'id']);

    await page.click('#list .row[data-id="DejaVu Sans"] .pv');
    await waitToast(page, /^已应用「DejaVu Sans」到 2 处文字，可撤销$/);
    assert.deepEqual(id.texts(), [['DejaVuSans'], ['DejaVuSans']]);
    assert.deepEqual(ps.texts(), START);
    assert.deepEqual(session.console.filter((line) => /pageerror|Uncaught/.test(line)), []);
  } finally {
    await session.close();
    await apps.close();
    sandbox.remove();
  }
});
