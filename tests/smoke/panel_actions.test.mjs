// The panel acting on the design application in the real program under Xvfb, where none runs: a
// row click and 试字 each say so, count no use and leave the mode off; Ctrl+F from the keyboard
// reaches the search field. Leaves screenshots in build/screenshots/: the context menu from a real
// right-click (with no menu of WebKit's over it), the "⋯" menu, the tag manager with a palette
// open, the rename dialog, the batch sheet with its report and the try-font bar.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import test from 'node:test';

import { mainWindow, pageSteps, startProgram, startXvfb, stepProbe, windowShot, xdotool } from '../support/program.mjs';
import { makeSandbox } from '../support/sandbox.mjs';
import { until } from '../support/wait.mjs';

const NO_APP = '没有找到正在运行的 Photoshop、Illustrator 或 InDesign。';

// The page reports what it shows and waits, step by step, for the test: the test answers a step by
// creating the file go-<step> in the temporary folder.
function probe(goDir) {
  return stepProbe(goDir, `
    const shown = (selector) => Boolean($(selector) && $(selector).classList.contains('show'));
    const rows = () => [...document.querySelectorAll('#list .row')];
    const toastText = () => (shown('#toast') ? $('#toast').textContent : '');
    const key = (name) => document.dispatchEvent(new KeyboardEvent('keydown', { key: name, bubbles: true, cancelable: true }));
    const active = () => (document.activeElement && document.activeElement.id) || (document.activeElement || {}).tagName || '';
    if (!(await until(() => $('#loading').classList.contains('hide') && rows().length > 2))) throw new Error('no rows');
    await document.fonts.ready;
    // A first start shows the welcome tour over the panel.
    if (await until(() => shown('#tour'))) $('#tourSkip').click();
    await until(() => !shown('#tour'));

    // A row click, then 试字: each toasts that no design application runs.
    const clicked = rows()[1];
    clicked.click();
    await until(() => toastText());
    const clickToast = toastText();
    const selected = clicked.classList.contains('sel');
    await until(() => !shown('#toast'));
    $('#trialBtn').click();
    await until(() => toastText());
    // The toast comes with the start's answer, which alone would turn the mode on.
    const trialToast = toastText();
    const trial = { bar: shown('#trialbar'), button: $('#trialBtn').classList.contains('on') };
    const viewOn = (key) => $('#views [data-v="' + key + '"]').classList.contains('on');
    $('#views [data-v="recent"]').click();
    await until(() => viewOn('recent'));
    const recent = { rows: rows().length, text: $('#list').textContent.trim().slice(0, 200) };
    $('#views [data-v="all"]').click();
    await until(() => viewOn('all') && rows().length > 2);
    await step('acted', { clickToast, selected, trialToast, trial, recent });

    // A real right-click on a row, from the test (again when a busy machine lost it); the pictures
    // wait for the last toast to go.
    await until(() => !shown('#toast'));
    const target = rows()[2];
    const spot = { name: target.querySelector('.pv').textContent, box: rect(target), dpr: window.devicePixelRatio };
    await step('rightclick', spot);
    for (let attempt = 1; attempt <= 3 && !(await until(() => shown('#ctx'), 3000)); attempt++) await step('again' + attempt, spot);
    const ctx = $('#ctx');
    await step('ctx', {
      shown: shown('#ctx'),
      box: rect(ctx),
      title: ctx.firstElementChild ? ctx.firstElementChild.textContent : '',
      items: [...ctx.querySelectorAll('[data-c]')].map((el) => el.dataset.c),
      selected: target.classList.contains('sel'),
    });

    // Off the rows, WebKit's own menu shows: the test sees that it would have seen one.
    key('Escape');
    await step('control', { box: rect($('#count')), dpr: window.devicePixelRatio });

    // Ctrl+F from the keyboard, with the search field not focused.
    $('#q').blur();
    $('#list').focus();
    await step('keys', { ctx: shown('#ctx'), active: active() });
    await until(() => document.activeElement === $('#q'));
    await step('ctrlf', { active: active() });
    $('#q').blur();

    $('#moreBtn').click();
    await until(() => shown('#more'));
    await step('more', { shown: shown('#more'), box: rect($('#more')) });

    $('#more [data-a="tags"]').click();
    await until(() => shown('#sheetTags') && $('#tlist [data-sw]'));
    const swatch = $('#tlist [data-sw]');
    const palette = swatch && swatch.closest('.trow').nextElementSibling;
    if (swatch) swatch.click();
    await until(() => palette && palette.classList.contains('show'));
    await step('tags', {
      sheet: shown('#sheetTags'),
      rows: document.querySelectorAll('#tlist .trow').length,
      palette: Boolean(palette && palette.classList.contains('show')),
      more: shown('#more'),
    });
    $('#sheetTags [data-close]').click();
    await until(() => !shown('#sheetTags'));

    const renamed = rows()[0];
    const box = renamed.getBoundingClientRect();
    renamed.dispatchEvent(new MouseEvent('contextmenu', { bubbles: true, cancelable: true, clientX: box.left + 40, clientY: box.top + 10 }));
    await until(() => shown('#ctx'));
    $('#ctx [data-c="rename"]').click();
    await until(() => shown('#dialog'));
    await step('rename', { dialog: shown('#dialog'), title: $('#dlgTitle').textContent, msg: $('#dlgMsg').textContent, ctx: shown('#ctx') });
    $('#dlgNo').click();
    await until(() => !shown('#dialog'));

    $('#moreBtn').click();
    await until(() => shown('#more'));
    $('#more [data-a="txt"]').click();
    await until(() => shown('#sheetTxt'));
    const names = rows().slice(0, 3).map((row) => row.dataset.id);
    $('#txt').value = '【常用】\\n' + names.join('\\n') + '\\n没有这个字体\\n\\n【手写】\\n' + names[0].toLowerCase().replace(/ /g, '-') + '\\n';
    $('#txtCheck').click();
    await until(() => $('#txtres').textContent);
    await step('batch', { sheet: shown('#sheetTxt'), names, report: $('#txtres').textContent });
    $('#sheetTxt [data-close]').click();
    await until(() => !shown('#sheetTxt'));

    // The try-font bar: with no design application, the channel to the native side answers \`jsx\`
    // here as a script that worked would.
    const handler = window.webkit.messageHandlers.shell;
    const proto = Object.getPrototypeOf(handler);
    const real = proto.postMessage;
    let jsx = 0;
    proto.postMessage = function (message) {
      const sent = typeof message === 'string' ? JSON.parse(message) : message;
      if (sent && sent.cmd === 'native' && sent.args && sent.args.m === 'jsx') {
        jsx++;
        return Promise.resolve(JSON.stringify({ ok: true, value: { kind: 'ps', text: JSON.stringify({ ok: true, data: { count: 1 } }) } }));
      }
      return real.call(this, message);
    };
    $('#list').focus();
    $('#trialBtn').click();
    await until(() => shown('#trialbar'));
    key('ArrowDown');
    await pace(150);
    key('ArrowDown');
    await until(() => jsx >= 2);
    await step('trial', { bar: shown('#trialbar'), button: $('#trialBtn').classList.contains('on'), jsx, toast: toastText() });
`);
}

// The top-level windows the X server shows now: a menu of WebKit's would be one more.
function viewableWindows(display) {
  const tree = execFileSync('xwininfo', ['-root', '-children', '-display', display]).toString();
  const ids = [...tree.matchAll(/^\s+(0x[0-9a-f]+)\s/gm)].map((m) => m[1]);
  return ids.filter((id) => {
    try {
      return /IsViewable/.test(execFileSync('xwininfo', ['-id', id, '-display', display]).toString());
    } catch {
      return false;
    }
  });
}

test('the panel acts on no design application, and its menus, sheets and bars show', async (t) => {
  const x = await startXvfb();
  const sandbox = makeSandbox('panel-actions-');
  const { shared } = sandbox;
  fs.mkdirSync(shared, { recursive: true, mode: 0o700 });
  const libraryFile = path.join(shared, 'library.json');
  const webLog = path.join(sandbox.runtimeDir, 'quillon-client', 'web.log');
  const goDir = sandbox.goFolder();
  sandbox.writeSettings({ theme: 'light', dock: false });
  fs.writeFileSync(libraryFile, JSON.stringify({
    v: 1,
    tags: [{ id: 'ta', name: '正文', c: '#3e8ed0' }, { id: 'tb', name: '标题', c: '#e5484d' }, { id: 'tc', name: '手写' }],
    fonts: { Inter: { tags: ['ta', 'tb'] }, 'DejaVu Sans': { tags: ['ta'] } },
  }));
  const program = startProgram({ display: x.display, env: sandbox.env, probe: probe(goDir) });
  const seen = {};
  const steps = pageSteps(program, goDir);
  const rightClick = (win, { box, dpr }) => {
    const [left, top, width, height] = box.map((v) => v * dpr);
    xdotool(x.display, ['mousemove', '--window', win.id, String(Math.round(left + Math.min(60, width / 2))), String(Math.round(top + height / 2))]);
    xdotool(x.display, ['click', '3']);
  };
  try {
    for (let name = ''; name !== 'trial';) {
      let data;
      [name, data] = await steps.next();
      seen[name] = data;
      const win = mainWindow(x.display);
      if (name === 'rightclick') {
        data.before = viewableWindows(x.display);
        rightClick(win, data);
      } else if (/^again\d$/.test(name)) {
        rightClick(win, data);
      } else if (name === 'control') {
        data.before = viewableWindows(x.display);
        rightClick(win, data);
        await until(() => viewableWindows(x.display).length > data.before.length);
        data.menu = viewableWindows(x.display);
        xdotool(x.display, ['key', 'Escape']);
        await until(() => viewableWindows(x.display).length <= data.before.length);
        data.after = viewableWindows(x.display);
      } else if (name === 'ctx') {
        data.windows = viewableWindows(x.display);
        data.shot = windowShot(x.display, 'panel-actions-ctx');
      } else if (name === 'keys') {
        xdotool(x.display, ['windowfocus', '--sync', win.id]);
        xdotool(x.display, ['key', 'ctrl+f']);
      } else if (!['acted', 'ctrlf'].includes(name)) {
        data.shot = windowShot(x.display, `panel-actions-${name}`);
      }
      steps.answer(name);
    }
  } finally {
    await program.stop();
  }
  try {
    const { acted, ctx, ctrlf, more, tags, rename, batch, trial } = seen;
    const lost = Object.keys(seen).filter((name) => /^again/.test(name)).length;
    if (lost) t.diagnostic(`the right-click was sent ${lost + 1} times`);
    assert.equal(acted.clickToast, NO_APP);
    assert.ok(acted.selected, 'the clicked row is selected');
    assert.equal(acted.trialToast, NO_APP);
    assert.deepEqual(acted.trial, { bar: false, button: false });
    assert.equal(acted.recent.rows, 0, acted.recent.text);
    const library = JSON.parse(fs.readFileSync(libraryFile, 'utf8'));
    for (const rec of Object.values(library.fonts || {})) assert.equal(rec.used, undefined);

    const { control } = seen;
    assert.ok(control.menu.length > control.before.length, 'WebKit\'s own menu shows off the rows');
    assert.deepEqual(control.after, control.before);
    assert.ok(ctx.shown, 'a real right-click opens the family menu');
    assert.ok(ctx.selected);
    assert.equal(ctx.title, seen.rightclick.name);
    assert.deepEqual(ctx.items.slice(0, 4), ['apply', 'fav', 'rename', 'copy']);
    assert.deepEqual(ctx.windows, seen.rightclick.before, 'no other menu is over the panel');
    assert.equal(ctrlf.active, 'q');
    assert.ok(more.shown);
    assert.deepEqual([tags.sheet, tags.rows, tags.palette, tags.more], [true, 3, true, false]);
    assert.deepEqual([rename.dialog, rename.title, rename.ctx], [true, '重命名', false]);
    assert.ok(batch.sheet);
    assert.match(batch.report, /没有这个字体/);
    assert.deepEqual([trial.bar, trial.button], [true, true]);
    assert.ok(trial.jsx >= 2, `${trial.jsx} calls of jsx`);

    const log = fs.readFileSync(webLog, 'utf8');
    assert.doesNotMatch(log, /^\d\d:\d\d:\d\d (ERR|REJ) /m);
  } finally {
    x.stop();
    sandbox.remove();
  }
});
