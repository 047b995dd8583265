// The real program under Xvfb, with the test build's probe script and console on standard output.
import { spawn, execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import readline from 'node:readline';

import { binDir, buildDir } from './paths.mjs';
import { WAIT_MS, until } from './wait.mjs';

// Servers told to stop whose processes have not ended yet.
const dyingServers = new Set();

// Starts an X server on a free display; resolves with {display, stop}. With windowManager 'openbox'
// a window manager runs on it too, its rc.xml written under `home` (else a private folder) with the
// given screen `margins` ({left, right, top, bottom} in px), which shrink the monitor's work area.
export async function startXvfb({ windowManager, margins, home, screen = '1280x1024x24' } = {}) {
  if (windowManager) {
    const x = await startXvfb({ screen });
    try {
      const wm = await startWindowManager(x.display, windowManager, { margins, home });
      return { display: x.display, windowManager: wm, stop: () => { wm.stop(); x.stop(); } };
    } catch (e) {
      x.stop();
      throw e;
    }
  }
  // The server picks a free display itself and names it on fd 3: a number guessed here could be
  // taken meanwhile by another test's server, whose display this test would then use and lose.
  // A server stopped a moment ago may still hold its display's abstract socket while it dies, so
  // the next one waits for it, and the display counts as started once a client is served on it.
  await Promise.all(dyingServers);
  const child = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', screen, '-nolisten', 'tcp', '-noreset'], {
    stdio: ['ignore', 'ignore', 'ignore', 'pipe'],
  });
  const exited = new Promise((resolve) => child.on('exit', resolve));
  const stop = () => {
    if (child.exitCode !== null || child.signalCode !== null) return;
    const dying = exited.then(() => dyingServers.delete(dying));
    dyingServers.add(dying);
    child.kill();
  };
  const number = await new Promise((resolve) => {
    let text = '';
    const timer = setTimeout(() => resolve(null), WAIT_MS);
    child.stdio[3].on('data', (chunk) => {
      text += chunk;
      if (!text.includes('\n')) return;
      clearTimeout(timer);
      resolve(text.trim());
    });
    exited.then(() => {
      clearTimeout(timer);
      resolve(null);
    });
  });
  child.stdio[3].destroy();
  const display = `:${number}`;
  const served = /^\d+$/.test(number ?? '') && await until(() => {
    try {
      execFileSync('xdpyinfo', ['-display', display], { stdio: 'ignore' });
      return true;
    } catch {
      return child.exitCode !== null;
    }
  });
  if (!served || child.exitCode !== null) {
    stop();
    throw new Error('no X display could be started');
  }
  return { display, stop };
}

// openbox on `display` with its own rc.xml (the system one with `margins` put in); resolves once it
// manages the screen.
async function startWindowManager(display, name, { margins = {}, home } = {}) {
  if (name !== 'openbox') throw new Error(`unknown window manager ${name}`);
  const own = home ? null : fs.mkdtempSync(path.join(os.tmpdir(), 'glyphary-wm-'));
  const configDir = path.join(home || own, '.config', 'openbox');
  fs.mkdirSync(configDir, { recursive: true, mode: 0o700 });
  let rc = '<?xml version="1.0" encoding="UTF-8"?>\n<openbox_config xmlns="http://openbox.org/3.4/rc">\n<margins></margins>\n</openbox_config>\n';
  try {
    rc = fs.readFileSync('/etc/xdg/openbox/rc.xml', 'utf8');
  } catch {}
  const side = (key) => `<${key}>${Math.round(Number(margins[key]) || 0)}</${key}>`;
  rc = rc.replace(/<margins>[\s\S]*?<\/margins>/, `<margins>${['top', 'bottom', 'left', 'right'].map(side).join('')}</margins>`);
  const rcFile = path.join(configDir, 'rc.xml');
  fs.writeFileSync(rcFile, rc, { mode: 0o600 });
  const env = { ...process.env, DISPLAY: display, HOME: home || own };
  delete env.DBUS_SESSION_BUS_ADDRESS;
  const child = spawn('openbox', ['--sm-disable', '--config-file', rcFile], { env, stdio: 'ignore' });
  const stop = () => {
    if (child.exitCode === null && child.signalCode === null) child.kill();
    if (own) fs.rmSync(own, { recursive: true, force: true });
  };
  const managing = () => {
    try {
      const out = execFileSync('xprop', ['-display', display, '-root', '_NET_SUPPORTING_WM_CHECK', '_NET_WORKAREA'], { stdio: ['ignore', 'pipe', 'ignore'] }).toString();
      return /window id/.test(out) && /_NET_WORKAREA\(CARDINAL\)/.test(out);
    } catch {
      return false;
    }
  };
  const ended = () => child.exitCode !== null || child.signalCode !== null;
  if (await until(() => ended() || managing()) && !ended()) return { child, stop };
  stop();
  throw new Error(`${name} did not come up on ${display}`);
}

// Starts build/bin/glyphary-test (or `binary`, or the file `executable`) on `display` with `env`;
// `probe` is page script text run after the page's own scripts. Console lines of the page arrive
// in `lines`. GTK's accessibility bridge stays off unless `accessibilityBridge`.
export function startProgram({ display, env, probe, binary = 'glyphary-test', executable, accessibilityBridge = false }) {
  const extra = {};
  if (probe) {
    const file = path.join(env.TMPDIR || buildDir, `probe-${process.pid}-${Date.now()}.js`);
    fs.writeFileSync(file, probe);
    extra.GLYPHARY_TEST_SCRIPT = file;
  }
  const childEnv = { ...env, ...extra, DISPLAY: display, GDK_BACKEND: 'x11', NO_AT_BRIDGE: '1' };
  if (accessibilityBridge) delete childEnv.NO_AT_BRIDGE;
  const child = spawn(executable ?? path.join(binDir, binary), [], {
    env: childEnv,
    stdio: ['ignore', 'pipe', 'pipe'],
    // Its own process group, so stopping it also ends the web processes it started.
    detached: true,
  });
  const lines = [];
  const waiters = [];
  let ending = null;
  const onLine = (line) => {
    lines.push(line);
    for (const w of waiters.slice()) w();
  };
  readline.createInterface({ input: child.stdout }).on('line', onLine);
  readline.createInterface({ input: child.stderr }).on('line', onLine);
  // A program that could not be started never exits: it ends with the error instead.
  const exited = new Promise((resolve) => {
    child.on('exit', (code, signal) => resolve({ code, signal }));
    child.on('error', (error) => resolve({ code: null, signal: null, error }));
  });
  exited.then((result) => { ending = result; });
  return {
    child,
    lines,
    exited,
    // Resolves with the first line matching `re`, waiting up to `ms`.
    waitForLine(re, ms = WAIT_MS) {
      return new Promise((resolve, reject) => {
        const check = () => {
          const found = lines.find((l) => re.test(l));
          if (!found) return false;
          waiters.splice(waiters.indexOf(check), 1);
          clearTimeout(timer);
          resolve(found);
          return true;
        };
        const timer = setTimeout(() => {
          waiters.splice(waiters.indexOf(check), 1);
          reject(new Error(`no line matching ${re} in:\n${lines.join('\n')}`));
        }, ms);
        waiters.push(check);
        check();
      });
    },
    // How the program ended ({code, signal}) once it has, within the shared bound; null when it
    // still runs then.
    async ended() {
      return (await until(() => ending !== null)) ? ending : null;
    },
    // Ends the program's process group; one that ignores the request for 10 s is killed.
    async stop() {
      if (child.pid === undefined) return exited;
      const signal = (name) => {
        try {
          process.kill(-child.pid, name);
        } catch {
          child.kill(name);
        }
      };
      if (child.exitCode === null && child.signalCode === null) signal('SIGTERM');
      const timer = setTimeout(() => signal('SIGKILL'), 10000);
      const result = await exited;
      clearTimeout(timer);
      return result;
    },
  };
}

// Clicks the middle of a page box [left, top, width, height] (CSS pixels at ratio 1) in window main.
export function clickPageBox(display, [left, top, width, height]) {
  xdotool(display, ['mousemove', '--window', mainWindow(display).id, String(Math.round(left + width / 2)), String(Math.round(top + height / 2))]);
  xdotool(display, ['click', '1']);
}

// Saves a screenshot of the whole X screen under build/screenshots for a person to look at.
export function screenshot(display, name) {
  const dir = path.join(buildDir, 'screenshots');
  fs.mkdirSync(dir, { recursive: true });
  const file = path.join(dir, `${name}.png`);
  try {
    execFileSync('import', ['-display', display, '-window', 'root', file], { stdio: 'ignore' });
  } catch {}
  return file;
}

// The X windows whose name matches `name`, with their geometry.
export function findWindows(display, name) {
  let ids = [];
  try {
    ids = execFileSync('xdotool', ['search', '--name', name], { env: { ...process.env, DISPLAY: display } })
      .toString().trim().split('\n').filter(Boolean);
  } catch {
    return [];
  }
  // A window may be gone between the search and its look-up (GTK makes and drops helper windows
  // of the same name): it is no longer among them.
  return ids.flatMap((id) => {
    let info;
    try {
      info = execFileSync('xwininfo', ['-id', id, '-display', display], { stdio: ['ignore', 'pipe', 'ignore'] }).toString();
    } catch {
      return [];
    }
    const num = (label) => Number((info.match(new RegExp(`${label}:\\s+(-?\\d+)`)) || [])[1]);
    let role = '';
    try {
      role = execFileSync('xprop', ['-display', display, '-id', id, 'WM_WINDOW_ROLE']).toString();
    } catch {}
    return [{ id, width: num('Width'), height: num('Height'), mapped: /IsViewable/.test(info), role: (role.match(/"(.*)"/) || [])[1] || '' }];
  });
}

// An X system-tray owner (trayer) on `display`, where the program's fallback tray icon docks: with
// it, closing to the background hides the window (the tray brings it back). Resolves with the child.
export async function startTrayHost(display) {
  const env = { ...process.env, DISPLAY: display };
  const child = spawn('trayer', [], { env, stdio: 'ignore' });
  const ended = () => child.exitCode !== null || child.signalCode !== null;
  const docked = () => {
    try {
      execFileSync('xdotool', ['search', '--class', 'trayer'], { env, stdio: 'ignore' });
      return true;
    } catch {
      return ended();
    }
  };
  if (await until(docked) && !ended()) return child;
  child.kill();
  throw new Error('trayer did not come up');
}

// Window main among the X windows named Glyphary.
export function mainWindow(display) {
  return findWindows(display, '^Glyphary$').find((w) => w.role === 'main');
}

// True once window main is there and shown (or hidden, for `mapped` false): the X server catches
// up with GTK's request in its own time. False when that does not happen within the shared bound.
export function untilMainMapped(display, mapped) {
  return until(() => mainWindow(display)?.mapped === mapped, WAIT_MS, 100);
}

// A picture of window main alone, under build/screenshots for a person to look at.
export function windowShot(display, name) {
  const dir = path.join(buildDir, 'screenshots');
  fs.mkdirSync(dir, { recursive: true });
  const file = path.join(dir, `${name}.png`);
  execFileSync('import', ['-display', display, '-window', mainWindow(display).id, file]);
  return file;
}

// A whole stepping probe: the prelude below, then `body`; what `body` throws is reported as the
// step "failed", with its stack.
export function stepProbe(goDir, body) {
  return `
(async () => {
${stepProbePrelude(goDir)}
  try {
${body}
  } catch (error) {
    console.log('STEP failed ' + JSON.stringify(String(error) + ' ' + (error && error.stack)));
  }
})();
`;
}

// Page script the stepping probes begin with: `$`, `pace`, `until` (true once `test` holds, false
// after `ms`, by default the one bound of wait.mjs), `frame`, `settled`, `type`, `rect(el)`
// ([left, top, width, height]), and `step(name, data)`, which prints "STEP <name> <data>" once the
// page is drawn and settled and then waits until the test creates the file go-<name> in `goDir`.
// `type(selector, text, paceMs)` sets a field's text as if typed; the page takes it up on its own
// time, so the caller waits for the state it leads to. `paceMs` only spaces it from the next input.
export function stepProbePrelude(goDir) {
  return `
  const shell = window.__SHELL__;
  const $ = (selector) => document.querySelector(selector);
  const pace = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
  const until = async (test, ms = ${WAIT_MS}) => {
    const end = Date.now() + ms;
    while (!(await test())) {
      if (Date.now() > end) return false;
      await new Promise((resolve) => setTimeout(resolve, 50));
    }
    return true;
  };
  const frame = () => new Promise((resolve) => requestAnimationFrame(() => resolve()));
  const type = async (selector, text, paceMs = 0) => {
    const field = $(selector);
    field.value = text;
    field.dispatchEvent(new Event('input', { bubbles: true }));
    if (paceMs) await pace(paceMs);
  };
  const rect = (el) => { const r = el.getBoundingClientRect(); return [r.left, r.top, r.width, r.height]; };
  // Fonts and the preview images shown (masks from object URLs) loaded, no transition or
  // animation under way; then two frames, so that the last one drew all of it.
  const settled = async () => {
    await frame();
    await document.fonts.ready;
    const masks = new Set();
    for (const el of document.querySelectorAll('.pm')) {
      const url = /url\\(["']?([^"')]+)/.exec(el.style.getPropertyValue('--pm'));
      if (url) masks.add(url[1]);
    }
    await Promise.all([...masks].map((url) => {
      const image = new Image();
      image.src = url;
      return image.decode().catch(() => {});
    }));
    const finite = (a) => a.playState === 'running' && a.effect && a.effect.getComputedTiming().endTime !== Infinity;
    await until(() => !document.getAnimations().some(finite));
    await frame();
    await frame();
  };
  const step = async (name, data) => {
    await settled();
    console.log('STEP ' + name + ' ' + JSON.stringify(data));
    await until(() => shell.invoke('native', { m: 'stat', a: { path: ${JSON.stringify(goDir)} + '/go-' + name } }), 600000);
  };
`;
}

// Runs xdotool on `display`; its output, trimmed.
export function xdotool(display, args) {
  return execFileSync('xdotool', args, { env: { ...process.env, DISPLAY: display } }).toString().trim();
}

// The id of the last visible X window whose name matches `name`, waiting up to `ms` for one.
export async function waitForNamedWindow(display, name, ms = WAIT_MS) {
  let id;
  const found = await until(() => {
    try {
      id = xdotool(display, ['search', '--onlyvisible', '--name', name]).split('\n').filter(Boolean).at(-1);
    } catch {}
    return id;
  }, ms, 200);
  if (!found) throw new Error(`no window named ${name}`);
  return id;
}

// The steps a stepping probe (stepProbePrelude) reports, in order: `next()` resolves with
// [name, data] of the next one, failing on a "failed" step; `expect(name)` with the data of the
// next one, failing when it has another name; `answer(name)` lets the page go on.
export function pageSteps(program, goDir, ms = WAIT_MS) {
  let cursor = 0;
  return {
    async expect(want) {
      const [name, data] = await this.next();
      if (name !== want) throw new Error(`the page reported the step ${name}, not ${want}`);
      return data;
    },
    async next() {
      const end = Date.now() + ms;
      for (;;) {
        for (; cursor < program.lines.length; cursor++) {
          const m = /STEP (\S+) (.*)$/.exec(program.lines[cursor]);
          if (!m) continue;
          cursor++;
          if (m[1] === 'failed') throw new Error(`the page failed: ${m[2]}`);
          return [m[1], JSON.parse(m[2])];
        }
        if (Date.now() > end) throw new Error(`no step from the page in:\n${program.lines.join('\n')}`);
        await new Promise((resolve) => setTimeout(resolve, 50));
      }
    },
    answer(name) {
      fs.writeFileSync(path.join(goDir, `go-${name}`), '');
    },
  };
}
