// The panel in the real program under Xvfb with the Debian fonts: it boots, paints rows, counts the
// families, and each style line of an expanded family draws its own face (an image the native side
// drew of that face). Leaves screenshots in build/screenshots/:
// the list in both colour schemes, an expanded family and a dialog.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import test from 'node:test';

import { pageSteps, startProgram, startXvfb, stepProbe, windowShot } from '../support/program.mjs';
import { makeSandbox } from '../support/sandbox.mjs';

// The page reports what it shows and waits, step by step, until the test has taken its picture:
// the test answers a step by creating the file go-<step> in the temporary folder.
function probe(goDir, shots, steps) {
  const first = shots.find((name) => name !== 'tour');
  return stepProbe(goDir, `
    if (!(await until(() => $('#loading').classList.contains('hide')))) throw new Error('the panel never booted');
    // Settled: the design application looked for, the rows in view drawn.
    await until(() => !/^正在查找/.test(($('#cTarget') || {}).textContent || '') && $('#list .row') && !$('#list .pn'));
    // A first start opens the welcome tour over the panel, with the boot's end.
    if ($('#tour').classList.contains('show')) {
      ${shots.includes('tour') ? "await step('tour', {});" : ''}
      $('#tourSkip').click();
      await until(() => !$('#tour').classList.contains('show'));
    }
    await step(${JSON.stringify(first)}, {
      count: $('#count').textContent,
      rows: document.querySelectorAll('#list .row').length,
      bar: ($('#cTarget') || {}).textContent || '',
      dialog: $('#dialog').classList.contains('show') ? $('#dlgTitle').textContent : '',
      scheme: document.documentElement.dataset.t,
      stack: getComputedStyle($('#list .row .pv')).fontFamily,
    });
    ${steps}
`);
}

// Expands one family found by search and reports each style line's preview box.
const EXPAND = `
    await type('#pt', 'Hamburgefonstiv');
    await until(() => $('#list .pv[data-pv*="&t=Hamburgefonstiv&"]'));
    // By name, a family comes before the longer names that begin with it.
    $('#sort').value = 'n';
    $('#sort').dispatchEvent(new Event('change', { bubbles: true }));
    const rowOf = (id) => [...document.querySelectorAll('#list .row')].find((r) => r.dataset.id === id);
    let searched = null;
    for (const family of ['Inter', 'Noto Sans CJK SC']) {
      await type('#q', family);
      // The search has narrowed the list once it shows the family and not the one searched before.
      await until(() => $('#clr') && rowOf(family) && !(searched && rowOf(searched)));
      searched = family;
      const row = rowOf(family);
      if (!row) throw new Error('no row for ' + family);
      row.querySelector('[data-open]').click();
      const styleLines = () => rowOf(family) ? rowOf(family).querySelectorAll('.styles > [data-face]') : [];
      await until(() => styleLines().length && !document.querySelector('#list .pn'));
      const expanded = rowOf(family);
      const lines = [...expanded.querySelectorAll('.styles > [data-face]')].map((line) => {
        const text = line.firstElementChild;
        // The line is the face's image: its slant is known from the style's name.
        const name = line.lastElementChild.textContent;
        return { name, italic: /italic|oblique|斜/i.test(name), box: rect(text) };
      });
      await step('expanded-' + family.replace(/ /g, '-'), { lines });
    }
`;

// How dark the box is on the light scheme's white, in a shot of window main: more ink, heavier
// strokes.
function ink(shot, [left, top, width, height]) {
  const box = `${Math.max(1, Math.round(width))}x${Math.max(1, Math.round(height))}+${Math.round(left)}+${Math.round(top)}`;
  return 1 - Number(execFileSync('convert', [shot, '-crop', box, '+repage', '-colorspace', 'Gray', '-format', '%[fx:mean]', 'info:']).toString());
}

async function run({ x, sandbox, scheme, steps, shots }) {
  const goDir = sandbox.goFolder();
  const program = startProgram({ display: x.display, env: sandbox.env, probe: probe(goDir, shots, steps) });
  const page = pageSteps(program, goDir);
  const seen = {};
  try {
    for (const expected of shots) {
      const [name, data] = await page.next();
      assert.equal(name, expected);
      seen[name] = { ...data, shot: windowShot(x.display, `panel-${scheme}-${name}`) };
      page.answer(name);
    }
  } finally {
    await program.stop();
  }
  return { seen, lines: program.lines };
}

test('the panel boots in the program, paints its rows and draws every style line in its own face', async () => {
  const x = await startXvfb();
  const sandbox = makeSandbox('panel-program-');
  const { shared } = sandbox;
  const webLog = path.join(sandbox.runtimeDir, 'quillon-client', 'web.log');
  try {
    sandbox.writeSettings({ theme: 'light', dock: false });
    const light = await run({ x, sandbox, scheme: 'light', steps: EXPAND, shots: ['tour', 'list', 'expanded-Inter', 'expanded-Noto-Sans-CJK-SC'] });
    const list = light.seen.list;
    assert.match(list.count, /^\d+ 个字体家族/);
    assert.ok(list.rows > 5, 'rows are painted');
    assert.match(list.bar, /^没有检测到 /);
    assert.equal(list.scheme, '4');
    assert.equal(list.dialog, '');
    // Rows lay out no font of their own: the preview is an image of the face.
    assert.doesNotMatch(list.stack, /qlf/);

    // Inter comes in nine upright weights: ink must grow with each one.
    const inter = light.seen['expanded-Inter'];
    const upright = inter.lines.filter((line) => !line.italic);
    assert.ok(upright.length >= 4, JSON.stringify(inter.lines));
    const inks = upright.map((line) => ink(inter.shot, line.box));
    for (let i = 1; i < inks.length; i++) {
      assert.ok(inks[i] > inks[i - 1], `${upright[i].name} draws no heavier than ${upright[i - 1].name}: ${inks.map((v) => v.toFixed(4))}`);
    }
    const cjk = light.seen['expanded-Noto-Sans-CJK-SC'];
    const cjkInks = cjk.lines.map((line) => ink(cjk.shot, line.box));
    assert.ok(cjk.lines.length >= 2 && cjkInks.at(-1) > cjkInks[0], JSON.stringify({ lines: cjk.lines, cjkInks }));

    const log = fs.readFileSync(webLog, 'utf8');
    assert.match(log, /log 字体：文件 \d+ 个/);
    assert.doesNotMatch(log, /^\d\d:\d\d:\d\d (ERR|REJ) /m);

    // The dark scheme, over a library file that cannot be read: the panel says so in a dialog.
    sandbox.writeSettings({ theme: 'dark', dock: false });
    fs.writeFileSync(path.join(shared, 'library.json'), '{"v":1,"tags":[');
    const dismiss = `$('#dlgOk').click(); await until(() => !$('#dialog').classList.contains('show')); await step('list', {});`;
    const dark = await run({ x, sandbox, scheme: 'dark', steps: dismiss, shots: ['dialog', 'list'] });
    assert.equal(dark.seen.dialog.scheme, '2');
    assert.equal(dark.seen.dialog.dialog, '资料库读不出来');
    assert.equal(fs.readFileSync(path.join(shared, 'library.json'), 'utf8'), '{"v":1,"tags":[');
  } finally {
    x.stop();
    sandbox.remove();
  }
});
