// Edge docking on the real window: under Xvfb and openbox (work area starting 40 px from the left)
// window main dragged near an edge snaps to it and stays above, slides into the edge when the mouse
// leaves and out again at the strip or on activation; the page hears every change. Without a
// window manager the slid-in window leaves exactly 6 px on the screen.
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import test from 'node:test';

import { mainWindow, screenshot, startProgram, startXvfb, waitForNamedWindow } from '../support/program.mjs';
import { makeSandbox } from '../support/sandbox.mjs';
import { pace, until as waitUntil } from '../support/wait.mjs';

// Logs every `dock` event with the body's classes as the page left them, runs a native call once
// the test creates the file of that name in `goDir`, and prints PAINTED <k> once the page has drawn
// after the test created "paint-<k>".
function probe(goDir) {
  return `
(() => {
  const shell = window.__SHELL__;
  const pace = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
  const frame = () => new Promise((resolve) => requestAnimationFrame(() => resolve()));
  const created = async (name) => {
    for (;;) {
      try {
        if (await shell.invoke('native', { m: 'stat', a: { path: ${JSON.stringify(goDir)} + '/' + name } })) return;
      } catch {}
      await pace(100);
    }
  };
  shell.listen('quillon-native', (message) => {
    const p = (message && message.payload) || {};
    if (p.event !== 'dock') return;
    setTimeout(() => console.log('DOCK ' + JSON.stringify(p.data) + ' ' + JSON.stringify(document.body.className)), 0);
  });
  const when = async (name, m, a) => {
    await created(name);
    console.log('CALLING ' + name);
    const answer = await shell.invoke('native', { m, a }).then((value) => ({ value }), (error) => ({ error: String(error) }));
    console.log('CALLED ' + name + ' ' + JSON.stringify(answer));
  };
  when('pick', 'pickFolders', { title: '选择字体文件夹' });
  when('dock-off', 'dock', { on: false });
  when('pin', 'onTop', { on: true });
  (async () => {
    for (let k = 1; ; k++) {
      await created('paint-' + k);
      await frame();
      await frame();
      console.log('PAINTED ' + k);
    }
  })();
  console.log('PROBE READY ' + JSON.stringify({ width: innerWidth, height: innerHeight }));
})();
`;
}

function x11(display, command, args) {
  return execFileSync(command, args, { env: { ...process.env, DISPLAY: display } }).toString();
}

function geometry(display, id) {
  const out = x11(display, 'xdotool', ['getwindowgeometry', '--shell', id]);
  const value = (key) => Number(out.match(new RegExp(`^${key}=(-?\\d+)`, 'm'))[1]);
  return { x: value('X'), y: value('Y'), width: value('WIDTH'), height: value('HEIGHT') };
}

// The X window is larger than the page by GTK's frame around it, on the sides and at the bottom
// (the page's own bar is the window's top edge); docking places the page, so positions here are
// the page's: the X window's less the frame's side.
function framing(display, id, page) {
  const outer = geometry(display, id);
  const left = (outer.width - page.width) / 2, top = outer.height - page.height - left;
  return {
    where() {
      const g = geometry(display, id);
      return { x: g.x + left, y: g.y + top, width: page.width, height: page.height };
    },
    moveTo(x, y) {
      x11(display, 'xdotool', ['windowmove', '--sync', id, String(x - left), String(y - top)]);
    },
  };
}

function above(display, id) {
  return /_NET_WM_STATE_ABOVE/.test(x11(display, 'xprop', ['-id', id, '_NET_WM_STATE']));
}

// Waits until `test()` answers true; what it answered last goes into the failure.
async function until(what, test) {
  let last;
  if (await waitUntil(() => (last = test()) === true)) return;
  assert.fail(`${what}: ${JSON.stringify(last)}`);
}

// The program with its window found and the page's probe ready; `events()` lists the `dock`
// reports so far as {side, hidden, body}.
async function launch(display, sandbox) {
  const goDir = path.join(sandbox.root, 'go');
  fs.mkdirSync(goDir, { mode: 0o700 });
  const env = { ...sandbox.env, GSETTINGS_BACKEND: 'memory' };
  delete env.DBUS_SESSION_BUS_ADDRESS;
  const program = startProgram({ display, env, probe: probe(goDir) });
  const ready = await program.waitForLine(/PROBE READY/);
  const page = JSON.parse(ready.slice(ready.indexOf('PROBE READY ') + 12));
  let main;
  await waitUntil(() => (main = mainWindow(display))?.mapped);
  assert.ok(main?.mapped, 'window main is not on the screen');
  const events = () =>
    program.lines
      .filter((l) => l.includes('DOCK '))
      .map((l) => {
        const [, data, body] = l.match(/DOCK (\{.*\}) (".*")$/);
        return { ...JSON.parse(data), body: JSON.parse(body) };
      });
  let seen = 0;
  let paints = 0;
  return {
    program,
    id: main.id,
    ...framing(display, main.id, page),
    events,
    // Waits for the next `dock` report after those already taken and answers it.
    async next(what) {
      await until(`${what}: no further dock event`, () => events().length > seen || events().slice(seen));
      return events()[seen++];
    },
    // No `dock` report during `ms`. The docking thread decides on its own clock (a move settles
    // for 350 ms, a slide-in waits up to 1.2 s) and shows nothing of a round that changes nothing,
    // so after the test's positive wait only a pause longer than those tells that none is coming.
    async quiet(what, ms) {
      await pace(ms);
      assert.deepEqual(events().slice(seen), [], `${what}: unexpected dock events`);
    },
    go: (name) => fs.writeFileSync(path.join(goDir, name), ''),
    // Resolves once the page has drawn a frame after now.
    async painted() {
      const k = ++paints;
      fs.writeFileSync(path.join(goDir, `paint-${k}`), '');
      await program.waitForLine(new RegExp(` PAINTED ${k}$`));
    },
    // Without a window manager the window maps at 0,0, where it may dock and slide in while the
    // program starts: it is moved into the open under the mouse (a slid-in window first slides
    // out, so it is moved again), and the test begins once no dock report has come for a second,
    // the last of them (if any) saying it is undocked.
    async settle(x, y) {
      mouse(display, x + 50, y + 50);
      this.moveTo(x, y);
      let count = -1;
      let since = 0;
      await until('the start-up docking settled', () => {
        const list = events();
        if (list.length !== count) [count, since] = [list.length, Date.now()];
        if (Date.now() - since < 1000) return list;
        if (!list.length || list.at(-1).side === null) return true;
        this.moveTo(x, y);
        since = Date.now();
        return list;
      });
      seen = events().length;
    },
  };
}

// A `dock` report, and the page's strip class following it: dk-<side> only while slid in.
function expectDock(event, side, hidden) {
  assert.deepEqual({ side: event.side, hidden: event.hidden }, { side, hidden });
  const classes = event.body.split(/\s+/).filter((c) => c.startsWith('dk-'));
  assert.deepEqual(classes, hidden ? [`dk-${side}`] : [], `body classes "${event.body}"`);
}

const mouse = (display, x, y) => x11(display, 'xdotool', ['mousemove', '--sync', String(x), String(y)]);

test('under openbox the window docks at the work area edge, slides in and out, and leaves the edge', async () => {
  const sandbox = makeSandbox();
  const x = await startXvfb({ windowManager: 'openbox', margins: { left: 40 }, home: sandbox.home });
  // Another client to take the focus away from window main.
  const other = spawn('xev', ['-geometry', '200x200+1000+800', '-name', 'other'], { env: { ...process.env, DISPLAY: x.display }, stdio: 'ignore' });
  let app;
  try {
    app = await launch(x.display, sandbox);
    const { id } = app;
    const d = x.display;
    const where = app.where;
    const unfocus = () => x11(d, 'xdotool', ['search', '--name', '^other$', 'windowactivate', '--sync']);

    // Left edge: 5 px from the work area's edge (x = 40) snaps flush and on top.
    app.moveTo(100, 120);
    const { width } = where();
    mouse(d, 200, 400);
    app.moveTo(45, 120);
    expectDock(await app.next('snap left'), 'l', false);
    await until('docked at x = 40', () => where().x === 40 || where());
    assert.equal(where().y, 120);
    await until('ABOVE while docked', () => above(d, id));
    screenshot(d, 'edge-dock-left-docked');

    // The mouse leaves: slid in, the page shows its strip. openbox keeps a tenth of a window in
    // its work area, so the window goes only as far as it lets it (6 px are left without it).
    mouse(d, 900, 500);
    expectDock(await app.next('slide in'), 'l', true);
    await until('slid into the left edge', () => where().x < 40 - width / 2 || where());
    await app.painted();
    screenshot(d, 'edge-dock-left-strip');

    // The mouse at the strip: out again at the same height.
    mouse(d, where().x + width - 3, 500);
    expectDock(await app.next('slide out at the strip'), 'l', false);
    await until('back at 40, 120', () => (where().x === 40 && where().y === 120) || where());

    // Activated while slid in (and not focused when it slid in): out at once.
    unfocus();
    mouse(d, 900, 500);
    expectDock(await app.next('slide in again'), 'l', true);
    x11(d, 'xdotool', ['windowactivate', id]);
    expectDock(await app.next('slide out on activation'), 'l', false);
    await until('out on activation', () => where().x === 40 || where());

    // Dragged away: released, the on-top state goes with it.
    mouse(d, 600, 500);
    app.moveTo(300, 120);
    expectDock(await app.next('dragged away'), null, false);
    await until('ABOVE gone once released', () => !above(d, id));

    // The same at the right edge of the 1280 px screen.
    mouse(d, 1000, 500);
    app.moveTo(1280 - width - 5, 120);
    expectDock(await app.next('snap right'), 'r', false);
    await until('docked flush right', () => where().x === 1280 - width || where());
    unfocus();
    mouse(d, 300, 500);
    expectDock(await app.next('slide in right'), 'r', true);
    await until('slid into the right edge', () => where().x > 1280 - width / 2 || where());
    await app.painted();
    screenshot(d, 'edge-dock-right-strip');
    mouse(d, where().x + 3, 500);
    expectDock(await app.next('slide out right at the strip'), 'r', false);
    await until('back flush right at 120', () => (where().x === 1280 - width && where().y === 120) || where());
    unfocus();
    mouse(d, 300, 500);
    expectDock(await app.next('slide in right again'), 'r', true);
    x11(d, 'xdotool', ['windowactivate', id]);
    expectDock(await app.next('slide out right on activation'), 'r', false);

    // Pinned by the user: leaving the edge keeps it above.
    app.go('pin');
    await app.program.waitForLine(/CALLED pin \{"value":true\}/);
    mouse(d, 600, 500);
    app.moveTo(300, 120);
    expectDock(await app.next('dragged away pinned'), null, false);
    await app.quiet('free', 600);
    assert.ok(above(d, id), 'the pin is lost after leaving the edge');

    // Minimising a docked window releases it.
    mouse(d, 200, 400);
    app.moveTo(45, 120);
    expectDock(await app.next('snap left again'), 'l', false);
    x11(d, 'xdotool', ['windowminimize', '--sync', id]);
    expectDock(await app.next('minimised'), null, false);
    x11(d, 'xdotool', ['windowactivate', '--sync', id]);
    expectDock(await app.next('docks anew once back'), 'l', false);

    // An open folder dialog keeps the window out however long the mouse stays away.
    app.go('pick');
    const dialog = await waitForNamedWindow(d, '选择字体文件夹');
    mouse(d, 900, 900);
    await app.quiet('a dialog is open', 2500);
    assert.equal(where().x, 40);
    screenshot(d, 'edge-dock-dialog-open');
    x11(d, 'xdotool', ['windowactivate', '--sync', dialog]);
    await pace(500);
    x11(d, 'xdotool', ['key', 'Escape']);
    await app.program.waitForLine(/CALLED pick \{"value":\[\]\}/);
    expectDock(await app.next('slide in once the dialog is gone'), 'l', true);

    // Docking switched off while slid in: back where it stood, released.
    app.go('dock-off');
    expectDock(await app.next('docking off'), null, false);
    await until('back at (40, 120)', () => (where().x === 40 && where().y === 120) || where());
  } finally {
    await app?.program.stop();
    other.kill();
    x.stop();
    sandbox.remove();
  }
});

test('a maximised window never docks', async () => {
  const sandbox = makeSandbox();
  const x = await startXvfb({ windowManager: 'openbox', margins: { left: 40 }, home: sandbox.home });
  let app;
  try {
    app = await launch(x.display, sandbox);
    const { id } = app;
    const d = x.display;
    mouse(d, 900, 900);
    x11(d, 'wmctrl', ['-i', '-r', id, '-b', 'add,maximized_vert,maximized_horz']);
    await until('maximised', () => /MAXIMIZED_HORZ/.test(x11(d, 'xprop', ['-id', id, '_NET_WM_STATE'])));
    assert.ok(geometry(d, id).x <= 45, 'the maximised window lies within reach of the edge');
    await app.quiet('maximised at the work area edge', 2500);
  } finally {
    await app?.program.stop();
    x.stop();
    sandbox.remove();
  }
});

test('without a window manager the slid-in window leaves exactly 6 px on the screen', async () => {
  const sandbox = makeSandbox();
  const x = await startXvfb();
  let app;
  try {
    app = await launch(x.display, sandbox);
    const { id } = app;
    const d = x.display;
    await app.settle(300, 100);
    mouse(d, 100, 400);
    app.moveTo(3, 100);
    expectDock(await app.next('snap left'), 'l', false);
    mouse(d, 900, 500);
    expectDock(await app.next('slide in'), 'l', true);
    const { width, y, height } = app.where();
    await until('6 px left on the screen', () => app.where().x === 6 - width || app.where());
    // Columns 0-7 of a row beside the handle and of one below it, once the page has painted.
    const rows = () => {
      const file = screenshot(d, 'edge-dock-bare-strip');
      return [y + height / 2, y + height - 100].map((row) => {
        const text = execFileSync('convert', [file, '-crop', `8x1+0+${row}`, '+repage', 'txt:-']).toString();
        return [...text.matchAll(/^\d+,0: \S+\s+(#\w+)/gm)].map((m) => m[1]);
      });
    };
    let handle, plain;
    await until('the strip and its handle painted', () => {
      [handle, plain] = rows();
      return handle[3] !== plain[3] || [handle, plain];
    });
    assert.ok(plain.slice(0, 6).every((c) => c === plain[0]), `strip columns: ${plain}`);
    assert.notEqual(plain[6], plain[0], `column 6 still shows the page: ${plain}`);
  } finally {
    await app?.program.stop();
    x.stop();
    sandbox.remove();
  }
});
