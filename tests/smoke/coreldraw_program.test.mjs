// The CorelDRAW driver through native-driver against the simulated CorelDRAW under Xvfb, openbox and
// a private session bus: the AT-SPI tree, XTest keys and window-manager activation are the real
// ones. The simulated program logs every edit, undo, key and activation, so the tests see what
// reached it, and its timed behaviours wait for the test to step its clock.
import assert from 'node:assert/strict';
import path from 'node:path';
import test from 'node:test';

import { startDriver } from '../support/driver.mjs';
import { makeSandbox } from '../support/sandbox.mjs';
import { until, WAIT_MS } from '../support/wait.mjs';
import {
  startCorelDrawDriver,
  startDesktop,
  startSimulatedCorelDraw,
  writeWorkspace,
} from '../support/simulated_coreldraw/session.mjs';

const NO_SELECTION = '先在 CorelDRAW 里选中文字对象，或用文字工具选中一段文字。';
const NO_TRIAL_SELECTION = '先在 CorelDRAW 里选中要试字的文字对象。';
const NOT_IN_FRONT = '没能把 CorelDRAW 切到前面，请先点一下 CorelDRAW 的窗口再试。';
const FAMILIES = ['文泉驿微米黑', 'WenQuanYi Micro Hei', 'DejaVu Sans'];
const OK = { count: 1, unit: '处文字' };

// Starts a simulated CorelDRAW with `config`, points the driver's workspace at it and waits until
// its accessibility tree answers (a try-font start finds the font box; ended again, keeping all).
async function openCorelDraw(t, desktop, config) {
  const sim = await startSimulatedCorelDraw({ env: desktop.env, dir: desktop.sandbox.tmp, config });
  t.after(() => sim.stop());
  const workspace = path.join(desktop.sandbox.tmp, `workspace-${sim.pid}.json`);
  writeWorkspace(workspace, sim.pid);
  const driver = startCorelDrawDriver(desktop, workspace);
  t.after(() => driver.close());
  const cdr = (action, payload = {}) => driver.request('cdr', { action, payload });
  let answer;
  if (!(await until(async () => (answer = await cdr('trialStart')).ok, WAIT_MS, 200))) {
    throw new Error(`the simulated CorelDRAW never answered: ${answer.error}`);
  }
  await cdr('trialEnd', { keep: true });
  return { sim, driver, cdr, state: () => sim.command('state') };
}

const events = (sim, ev) => sim.log().filter((line) => line.ev === ev);

test('the CorelDRAW driver against the simulated program', { timeout: 240000 }, async (t) => {
  const desktop = await startDesktop();
  t.after(() => desktop.stop());

  await t.test('apply sets the selection’s family, Chinese name read back exactly, and its style', async (t) => {
    const { sim, cdr, state } = await openCorelDraw(t, desktop, { families: FAMILIES, familyField: true });

    assert.deepEqual((await cdr('apply', { ps: 'WenQuanYiMicroHei' })).value, OK);
    let now = await state();
    assert.equal(now.family, '文泉驿微米黑');
    assert.equal(now.familyField, '文泉驿微米黑');
    assert.equal(now.style, '常规');
    // The style shown already: the popup's menu was opened to look and closed again.
    assert.equal(now.styleMenuOpen, false);

    assert.equal((await cdr('apply', { ps: 'DejaVuSans-Bold' })).ok, true);
    now = await state();
    assert.deepEqual([now.family, now.style, now.text, now.styleMenuOpen], ['DejaVu Sans', '粗体', '文字一二', false]);
    // Not a try: nothing was undone, and every key that arrived came after an activation.
    assert.equal(events(sim, 'undo').length, 0);
    const log = sim.log();
    const firstKey = log.findIndex((line) => line.ev === 'key');
    assert.ok(log.findIndex((line) => line.ev === 'activate') < firstKey);
    assert.ok(log.filter((line) => line.ev === 'key').every((line) => line.key === 'Return'), JSON.stringify(log));

    // No text selected: no font box, so the wording of each action, and nothing reaches the program.
    await sim.command('select 0');
    const before = sim.log().length;
    assert.equal((await cdr('apply', { ps: 'WenQuanYiMicroHei' })).error, NO_SELECTION);
    assert.equal((await cdr('trialStart')).error, NO_TRIAL_SELECTION);
    assert.deepEqual(sim.log().slice(before), []);
  });

  await t.test('a try-font session ends where it began, the user’s edits intact', async (t) => {
    const { sim, cdr, state } = await openCorelDraw(t, desktop, { families: FAMILIES, familyField: false });
    const start = await state();
    assert.deepEqual([start.family, start.style, start.text, start.undo], ['Initial', '常规', '文字一二', 2]);

    assert.equal((await cdr('trialStart')).value, 1);
    assert.equal((await cdr('apply', { ps: 'DejaVuSans-Bold', trial: true })).ok, true);
    const tried = await state();
    assert.deepEqual([tried.family, tried.style], ['DejaVu Sans', '粗体']);
    assert.equal((await cdr('apply', { ps: 'WenQuanYiMicroHei', trial: true })).ok, true);
    const second = await state();
    assert.deepEqual([second.family, second.style], ['文泉驿微米黑', '常规']);
    // A name the program rejects (no family field: only the font box to read back) changes nothing
    // and counts nothing, so the end of the session undoes nothing of the user's.
    const rejected = await cdr('apply', { ps: 'UKaiCN', trial: true });
    assert.equal(rejected.ok, false);
    assert.match(rejected.error, /^CorelDRAW 的字体列表里没有「.+」。刚启用的字体要重启 CorelDRAW 才能用。$/);
    assert.equal((await cdr('trialEnd', { keep: false })).value, true);

    const end = await state();
    assert.deepEqual([end.family, end.style, end.text, end.undo], ['Initial', '常规', '文字一二', 2]);
    const undos = events(sim, 'undo');
    const edits = events(sim, 'edit');
    assert.ok(undos.length <= edits.length, `${undos.length} undos for ${edits.length} edits`);
    assert.ok(undos.every((line) => !line.empty));
    assert.equal(events(sim, 'user-edit').length, 2);
    const zKeys = events(sim, 'key').filter((line) => line.key === 'z');
    assert.ok(zKeys.every((line) => line.mods.includes('ctrl')));

    // Kept: the last family tried stays.
    assert.equal((await cdr('trialStart')).value, 1);
    assert.equal((await cdr('apply', { ps: 'DejaVuSans-Bold', trial: true })).ok, true);
    assert.equal((await cdr('trialEnd', { keep: true })).value, true);
    const kept = await state();
    assert.deepEqual([kept.family, kept.style, kept.text, kept.undo], ['DejaVu Sans', '粗体', '文字一二', 4]);

    // The user picks a family between two tries: the next try must not undo that in place of its own.
    assert.equal((await cdr('trialStart')).value, 1);
    assert.equal((await cdr('apply', { ps: 'WenQuanYiMicroHei', trial: true })).ok, true);
    await sim.command('user-font DejaVu Sans');
    assert.equal((await cdr('apply', { ps: 'WenQuanYiMicroHei', trial: true })).error, NOT_IN_FRONT);
    assert.equal((await cdr('trialEnd', { keep: false })).value, true);
    const after = await state();
    assert.deepEqual([after.family, after.text], ['DejaVu Sans', '文字一二']);
    assert.equal(events(sim, 'user-edit').at(-1).family, 'DejaVu Sans');
    assert.ok(events(sim, 'undo').length <= events(sim, 'edit').length);
  });

  await t.test('the user’s typing after a try is never undone: the Undo item names it, not the try', async (t) => {
    const { sim, cdr, state } = await openCorelDraw(t, desktop, { families: FAMILIES, familyField: false });
    assert.equal((await cdr('trialStart')).value, 1);
    assert.equal((await cdr('apply', { ps: 'DejaVuSans-Bold', trial: true })).ok, true);
    const tried = await state();
    assert.deepEqual([tried.family, tried.style, tried.undoItem], ['DejaVu Sans', '粗体', '撤销字体样式']);
    await sim.command('user-edit 三');
    assert.equal((await state()).undoItem, '撤销键入');
    // The font box, style and fields still show the try: only the Undo item tells the edit apart.
    assert.equal((await cdr('trialEnd', { keep: false })).error, NOT_IN_FRONT);
    const end = await state();
    assert.deepEqual([end.family, end.style, end.text, end.undoItem], ['DejaVu Sans', '粗体', '文字一二三', '撤销键入']);
    assert.equal(events(sim, 'undo').length, 0);
    assert.equal(events(sim, 'key').filter((line) => line.key === 'z').length, 0);
  });

  await t.test('the Text inspector opened through the menu, on the program’s clock', async (t) => {
    const { sim, cdr, state } = await openCorelDraw(t, desktop, {
      families: FAMILIES,
      popup: 'menu',
      inspectorDelay: 500,
    });
    const applying = cdr('apply', { ps: 'DejaVuSans-Bold' });
    // The inspector appears only once the test moves the program's clock past the delay, while the
    // driver still polls for it.
    await until(() => events(sim, 'menu').length);
    assert.equal(events(sim, 'menu').length, 1, 'the driver pressed 文本 › Text');
    assert.equal((await state()).inspector, false);
    await sim.command('step 500');
    assert.deepEqual((await applying).value, OK);
    const now = await state();
    assert.deepEqual([now.inspector, now.family, now.style], [true, 'DejaVu Sans', '粗体']);
  });

  await t.test('a Latin face on Chinese text: CorelDRAW shows a substitute, the weight is left to the user', async (t) => {
    const { sim, cdr, state } = await openCorelDraw(t, desktop, {
      families: FAMILIES,
      familyField: true,
      noHan: ['DejaVu Sans'],
      substitute: '文泉驿微米黑',
    });
    const answer = await cdr('apply', { ps: 'DejaVuSans-Bold' });
    assert.equal(
      answer.error,
      '已换成「DejaVu Sans」。这段文字里有这个字体没有的字（如中文），CorelDRAW 用别的字体代替显示，字重请在「文本」检查器里手动选。',
    );
    const now = await state();
    assert.deepEqual([now.family, now.familyField, now.style], ['DejaVu Sans', '文泉驿微米黑', '常规']);
    assert.equal(events(sim, 'edit').length, 1);
  });

  await t.test('no inspector at all: the family is changed and the style is left to the user', async (t) => {
    const { cdr, state } = await openCorelDraw(t, desktop, { families: FAMILIES, popup: 'none' });
    const answer = await cdr('apply', { ps: 'DejaVuSans-Bold' });
    assert.equal(answer.error, '字体族已换成「DejaVu Sans」，但没能打开「文本」检查器设置字重。');
    const now = await state();
    assert.deepEqual([now.family, now.style], ['DejaVu Sans', '常规']);
  });
});

test('without a display the driver reports no Accessibility while fonts and the stubs answer', async (t) => {
  const sandbox = makeSandbox('glyphary-cdr-nox-');
  t.after(() => sandbox.remove());
  const workspace = path.join(sandbox.tmp, 'workspace.json');
  // Any living process serves as the CorelDRAW target: nothing may reach it.
  writeWorkspace(workspace, process.pid);
  const env = { ...sandbox.env, GLYPHARY_TEST_WORKSPACE: workspace };
  for (const name of ['DISPLAY', 'WAYLAND_DISPLAY', 'DBUS_SESSION_BUS_ADDRESS', 'AT_SPI_BUS_ADDRESS']) delete env[name];
  const driver = startDriver({ env });
  t.after(() => driver.close());
  const cdr = (action, payload = {}) => driver.request('cdr', { action, payload });

  assert.equal((await cdr('apply', { ps: 'DejaVuSans-Bold' })).error, 'AXPERM:CorelDRAW');
  assert.equal((await cdr('trialStart')).error, 'AXPERM:CorelDRAW');
  const fonts = await cdr('fonts');
  assert.equal(typeof fonts.value, 'string');
  assert.match(`\n${fonts.value}`, /\nDejaVuSans-Bold\t\t(\n|$)/);
  assert.deepEqual(
    [(await cdr('docKey')).value, (await cdr('version')).value, (await cdr('docFonts')).value, (await cdr('trialEnd')).value],
    ['', '', [], true],
  );
});
