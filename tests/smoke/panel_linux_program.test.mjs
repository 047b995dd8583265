// What the panel shows in the real program (WebKitGTK under Xvfb) for a user on Linux: pinyin
// initials by the web view's own collation over all GB2312 characters and a search by them, fonts
// of a system font folder added as a user folder counted as installed, the 可商用 notice answering
// 知道了 after Escape in try-font mode, and the hotkey sheet in Linux words. Leaves pictures of each
// in <build>/screenshots/.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import test from 'node:test';

import { gb2312Hanzi, unexplainedInitials } from '../support/gb2312_pinyin.mjs';
import { repoDir } from '../support/paths.mjs';
import { pageSteps, startProgram, startXvfb, stepProbe, windowShot } from '../support/program.mjs';
import { makeSandbox } from '../support/sandbox.mjs';
import { makeFonts } from '../support/catalogue_fonts.mjs';

function probe(goDir, chars) {
  // The page's own pinyin source, run in the web view, whose collation decides the initials.
  const pinyinSource = fs.readFileSync(path.join(repoDir, 'web', 'app', 'pinyin.js'), 'utf8');
  return stepProbe(goDir, `
    const shown = (selector) => Boolean($(selector)) && $(selector).classList.contains('show');
    const rows = () => [...document.querySelectorAll('#list .row')];
    const rowOf = (id) => rows().find((row) => row.dataset.id === id);
    // The search field's text, then the list the search shows: \`shows()\` tells when it does.
    const search = async (q, shows) => {
      $('#q').value = q;
      $('#q').dispatchEvent(new Event('input', { bubbles: true }));
      await until(shows);
    };
    const escape = () => (document.activeElement || document.body).dispatchEvent(
      new KeyboardEvent('keydown', { key: 'Escape', code: 'Escape', bubbles: true, cancelable: true }));
    if (!(await until(() => $('#loading').classList.contains('hide') && document.querySelector('#list .row')))) throw new Error('no rows');
    // A tour would open with the boot's end, before the rows were seen.
    if (shown('#tour')) $('#tourSkip').click();

    const initials = (function () {
${pinyinSource}
      return initials;
    })();
    const chars = ${JSON.stringify(chars.join(''))};
    await step('pinyin', { got: [...chars].map((ch) => initials(ch)) });

    // The folder's family carries its not-enabled mark once the folders' marks are known.
    await search('lsmc', () => $('#clr') && rowOf('Ling Su Ming') && rowOf('Ling Su Ming').querySelector('.ext'));
    await step('search', { rows: [...document.querySelectorAll('#list .row')].map((row) => row.dataset.id) });

    await search('DejaVu Sans', () => rowOf('DejaVu Sans'));
    const marks = [...document.querySelectorAll('#list .row')].map((row) => [row.dataset.id, Boolean(row.querySelector('.ext'))]);
    $('#more [data-a="clientSettings"]').click();
    await until(() => document.querySelector('#cFlist .frow2'));
    await step('installed', { marks, rows: [...document.querySelectorAll('#cFlist .frow2')].map((row) => [...row.querySelectorAll('.s')].map((s) => s.textContent)) });
    $('#cFDone').click();
    await search('', () => !$('#clr'));

    // Try-font mode with no design application: the channel answers \`jsx\` as a script that worked.
    const handler = window.webkit.messageHandlers.shell;
    const proto = Object.getPrototypeOf(handler);
    const real = proto.postMessage;
    proto.postMessage = function (message) {
      const sent = typeof message === 'string' ? JSON.parse(message) : message;
      if (sent && sent.cmd === 'native' && sent.args && sent.args.m === 'jsx')
        return Promise.resolve(JSON.stringify({ ok: true, value: { kind: 'ps', text: JSON.stringify({ ok: true, data: { count: 1 } }) } }));
      return real.call(this, message);
    };
    $('#trialBtn').click();
    if (!(await until(() => shown('#trialbar')))) throw new Error('no try-font mode');
    $('[data-ft="com"]').click();
    if (!(await until(() => shown('#dialog')))) throw new Error('no notice');
    escape();
    // Escape is handled once it has taken down one of the two.
    await until(() => !shown('#trialbar') || !shown('#dialog'));
    await step('escaped', { trial: shown('#trialbar'), notice: shown('#dialog') && $('#dlgTitle').textContent });
    $('#dlgOk').click();
    await until(() => !shown('#dialog') && $('[data-ft="com"]').classList.contains('on') && !$('#comnote').hidden);
    await step('confirmed', { notice: shown('#dialog'), com: $('[data-ft="com"]').classList.contains('on'), note: !$('#comnote').hidden });

    $('#more [data-a="clientWin"]').click();
    await until(() => shown('#cWinSet'));
    await step('hotkey', {
      button: $('#hkBtn').textContent,
      item: $('#cWinMi').textContent,
      text: $('#cWinSet').textContent,
    });
`);
}

test('pinyin, installed fonts, the 可商用 notice in try-font mode and the hotkey sheet, as a Linux user sees them', async () => {
  const x = await startXvfb();
  const sandbox = makeSandbox('panel-linux-');
  const { shared } = sandbox;
  fs.mkdirSync(shared, { recursive: true, mode: 0o700 });
  const folder = path.join(sandbox.root, 'folder fonts');
  makeFonts([{ file: path.join(folder, 'Ling.ttf'), family: 'Ling Su Ming', familyZh: '灵素明朝' }]);
  fs.writeFileSync(path.join(shared, 'library.json'), JSON.stringify({
    v: 1, first: { earlier: 1 }, com: { updated: '2026-01-01', at: Date.now(), fonts: [['DejaVu Sans', 'DejaVuSans', 'OFL']] },
  }));
  fs.writeFileSync(path.join(shared, 'client.json'), JSON.stringify({
    dock: false, theme: 'light', hotkey: 'Control+Alt+KeyG',
    folders: [{ path: '/usr/share/fonts', on: true }, { path: folder, on: true }],
  }));
  const goDir = sandbox.goFolder();
  const chars = gb2312Hanzi();
  const program = startProgram({ display: x.display, env: sandbox.env, probe: probe(goDir, chars) });
  const steps = pageSteps(program, goDir, 180000);
  const seen = {};
  const pictures = {};
  const shots = { search: 'search-pinyin-l', installed: 'folder-sheet-installed', escaped: 'com-notice-try-font-escape', hotkey: 'hotkey-sheet-linux' };
  try {
    for (let name = ''; name !== 'hotkey';) {
      let data;
      [name, data] = await steps.next();
      seen[name] = data;
      if (shots[name]) pictures[name] = windowShot(x.display, shots[name]);
      steps.answer(name);
    }
  } finally {
    await program.stop();
    x.stop();
    sandbox.remove();
  }

  assert.equal(seen.pinyin.got.length, chars.length);
  assert.deepEqual(unexplainedInitials(seen.pinyin.got), [], 'initials in the web view');
  assert.deepEqual(seen.search.rows, ['Ling Su Ming'], '"lsmc" finds 灵素明朝');

  assert.ok(seen.installed.marks.length > 0, 'DejaVu Sans is listed');
  assert.deepEqual(seen.installed.marks.filter(([, ext]) => ext), [], 'no installed family is marked as a folder font');
  const [system, own] = seen.installed.rows;
  assert.match(system[1], /^0 个字体，已临时启用 0 个；另有 \d+ 个系统已安装$/);
  assert.deepEqual(own, [folder, '1 个字体，已临时启用 0 个']);

  assert.deepEqual(seen.escaped, { trial: false, notice: '关于「可商用」标记' }, 'Escape leaves try-font mode, the notice stays');
  assert.deepEqual(seen.confirmed, { notice: false, com: true, note: true }, '知道了 switches the filter on');

  assert.equal(seen.hotkey.button, 'Ctrl+Alt+G');
  assert.equal(seen.hotkey.item, '快捷键与后台运行…Ctrl+Alt+G');
  assert.match(seen.hotkey.text, /在托盘里继续运行/);
  assert.match(seen.hotkey.text, /Ctrl\+Q/);
  assert.doesNotMatch(seen.hotkey.text, /[⌘⌥⌃⇧]|菜单栏|程序坞/);
  for (const name of Object.keys(shots)) assert.ok(fs.existsSync(pictures[name]), name);
});
