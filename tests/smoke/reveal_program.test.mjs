// 在文件管理器中显示 in the real program: with a file manager on the session bus the file itself is
// shown (ShowItems names it); with none there, the desktop's folder handler opens its folder; a web
// browser is never started. Leaves a picture of the row's menu in <build>/screenshots/.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import test from 'node:test';
import { pathToFileURL } from 'node:url';

import { makeFonts } from '../support/catalogue_fonts.mjs';
import { fakeDesktop, startFileManagerBus } from '../support/file_manager_fakes.mjs';
import { pageSteps, startProgram, startXvfb, stepProbe, windowShot } from '../support/program.mjs';
import { makeSandbox } from '../support/sandbox.mjs';

function probe(goDir) {
  return stepProbe(goDir, `
    if (!(await until(() => $('#loading').classList.contains('hide') && document.querySelector('#list .row')))) throw new Error('no rows');
    // The boot opens the tour in the same turn as it hides the overlay.
    if ($('#tour') && $('#tour').classList.contains('show')) $('#tourSkip').click();
    await type('#q', 'Ling Su Ming', 0);
    if (!(await until(() => document.querySelectorAll('#list .row').length === 1))) throw new Error('the family is not listed');
    const reveal = async () => {
      const row = $('#list .row');
      const r = row.getBoundingClientRect();
      row.dispatchEvent(new MouseEvent('contextmenu', { bubbles: true, cancelable: true, clientX: r.left + 40, clientY: r.top + 10 }));
      const item = await until(() => $('[data-c="reveal"]')) && $('[data-c="reveal"]');
      if (!item) throw new Error('no menu item');
      return item;
    };
    const item = await reveal();
    await step('menu', { item: item.textContent });
    item.click();
    await step('shown', {});
    (await reveal()).click();
    await step('opened', {});
`);
}

// Waits, with a bound a loaded machine does not reach, for what the program's child does.
async function until(check, what, ms = 60000) {
  const end = Date.now() + ms;
  while (!check()) {
    if (Date.now() > end) throw new Error(what);
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}

test('在文件管理器中显示 shows the file through the bus, else opens its folder, and never starts a browser', async () => {
  const x = await startXvfb();
  const sandbox = makeSandbox('reveal-');
  const folder = path.join(sandbox.root, 'folder fonts');
  const font = path.join(folder, 'Ling.ttf');
  makeFonts([{ file: font, family: 'Ling Su Ming', familyZh: '灵素明朝' }]);
  sandbox.writeSettings({ dock: false, theme: 'light', folders: [{ path: folder, on: true }] });
  fs.writeFileSync(path.join(sandbox.shared, 'library.json'), JSON.stringify({ v: 1, first: { earlier: 1 } }));
  const desktop = fakeDesktop(sandbox);
  const bus = await startFileManagerBus(sandbox, desktop.env);
  const goDir = sandbox.goFolder();
  const program = startProgram({
    display: x.display,
    env: { ...desktop.env, DBUS_SESSION_BUS_ADDRESS: bus.address },
    probe: probe(goDir),
  });
  const steps = pageSteps(program, goDir, 180000);
  const seen = {};
  let picture;
  try {
    let [name, data] = await steps.next();
    assert.equal(name, 'menu');
    assert.equal(data.item, '在文件管理器中显示');
    picture = windowShot(x.display, 'row-menu-reveal');
    steps.answer(name);

    [name] = await steps.next();
    await until(() => bus.shown().length > 0, 'ShowItems was not called');
    seen.shown = bus.shown();
    // The file manager leaves the bus: its folder opens with the folder handler.
    bus.leave();
    steps.answer(name);

    [name] = await steps.next();
    await until(() => desktop.opened().length > 0, 'the folder handler was not started');
    seen.opened = desktop.opened();
    steps.answer(name);
  } finally {
    bus.stop();
    await program.stop();
    x.stop();
  }
  try {
    assert.deepEqual(seen.shown, [`ShowItems ${pathToFileURL(font).href}`]);
    assert.deepEqual(seen.opened, [folder]);
    assert.deepEqual(desktop.browsed(), [], 'a web browser was started');
    assert.ok(fs.existsSync(picture));
  } finally {
    sandbox.remove();
  }
});
