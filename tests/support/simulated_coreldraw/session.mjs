// A desktop session for the CorelDRAW tests: Xvfb with openbox, one private session bus (the AT-SPI
// bus launcher starts on it, DISPLAY exported first so it reaches X), the simulated CorelDRAW and
// native-driver with a scripted workspace that names the simulated program as the CorelDRAW target.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import readline from 'node:readline';

import { startDriver } from '../driver.mjs';
import { binDir } from '../paths.mjs';
import { startXvfb } from '../program.mjs';
import { makeSandbox } from '../sandbox.mjs';

export const CORELDRAW_BUNDLE = 'com.corel.coreldrawsuite.x26.coreldraw';

// Resolves with {address, stop} of a fresh session bus whose daemon lives until `stop`.
async function startSessionBus(env) {
  const child = spawn('dbus-run-session', ['--', 'sh', '-c', 'echo "$DBUS_SESSION_BUS_ADDRESS"; exec cat'], {
    env,
    stdio: ['pipe', 'pipe', 'ignore'],
  });
  const address = await new Promise((resolve, reject) => {
    const lines = readline.createInterface({ input: child.stdout });
    lines.once('line', resolve);
    child.once('exit', () => reject(new Error('dbus-run-session ended')));
  });
  return {
    address,
    stop() {
      child.stdin.end();
      if (child.exitCode === null) setTimeout(() => child.exitCode === null && child.kill(), 2000).unref();
    },
  };
}

// The simulated CorelDRAW with `config` (see simulated_coreldraw.cpp); `command(text)` resolves
// with its one-line JSON answer, `log()` with the parsed log lines so far.
export async function startSimulatedCorelDraw({ env, dir, config = {} }) {
  const logFile = path.join(dir, `coreldraw-${Date.now()}-${Math.random().toString(16).slice(2)}.log`);
  const configFile = `${logFile}.json`;
  fs.writeFileSync(configFile, JSON.stringify({ log: logFile, ...config }), { mode: 0o600 });
  const child = spawn(path.join(binDir, 'simulated-coreldraw'), [configFile], {
    env: { ...env, GDK_BACKEND: 'x11' },
    stdio: ['pipe', 'pipe', 'pipe'],
  });
  // GTK's accessibility bridge warns about popup windows it never realised whenever a client reads
  // the tree; what the program says is shown only when it fails.
  const errors = [];
  readline.createInterface({ input: child.stderr }).on('line', (line) => errors.push(line));
  child.once('exit', (code, signal) => {
    if (code || (signal && signal !== 'SIGTERM')) process.stderr.write(`simulated CorelDRAW ended (${code ?? signal}):\n${errors.join('\n')}\n`);
  });
  const answers = [];
  const waiters = [];
  readline.createInterface({ input: child.stdout }).on('line', (line) => {
    const waiter = waiters.shift();
    if (waiter) waiter(JSON.parse(line));
    else answers.push(JSON.parse(line));
  });
  const next = () => (answers.length ? Promise.resolve(answers.shift()) : new Promise((resolve) => waiters.push(resolve)));
  const ready = await Promise.race([
    next(),
    new Promise((_, reject) => child.once('exit', (code) => reject(new Error(`simulated CorelDRAW exited ${code}`)))),
  ]);
  return {
    pid: ready.pid,
    child,
    logFile,
    command(text) {
      child.stdin.write(text + '\n');
      return next();
    },
    log() {
      if (!fs.existsSync(logFile)) return [];
      return fs.readFileSync(logFile, 'utf8').split('\n').filter(Boolean).map((line) => JSON.parse(line));
    },
    stop() {
      if (child.exitCode === null) child.stdin.end();
      setTimeout(() => child.exitCode === null && child.kill(), 2000).unref();
    },
  };
}

// Writes the scripted workspace naming `pid` as the running CorelDRAW.
export function writeWorkspace(file, pid, extra = {}) {
  const app = { name: 'CorelDRAW', path: '/Applications/CorelDRAW.app', bundle: CORELDRAW_BUNDLE, pid };
  fs.writeFileSync(file, JSON.stringify({ frontmost: 0, apps: [app], ...extra }), { mode: 0o600 });
}

// X, a window manager, the session bus and a sandboxed user; `stop()` ends them all.
export async function startDesktop() {
  const sandbox = makeSandbox('glyphary-cdr-');
  const x = await startXvfb({ windowManager: 'openbox', home: sandbox.home });
  const base = { ...sandbox.env, DISPLAY: x.display, LANGUAGE: 'zh_CN', LANG: 'C.UTF-8' };
  delete base.DBUS_SESSION_BUS_ADDRESS;
  delete base.AT_SPI_BUS_ADDRESS;
  delete base.NO_AT_BRIDGE;
  const bus = await startSessionBus(base);
  const env = { ...base, DBUS_SESSION_BUS_ADDRESS: bus.address };
  return {
    sandbox,
    display: x.display,
    env,
    stop() {
      bus.stop();
      x.stop();
      sandbox.remove();
    },
  };
}

// native-driver in the desktop's session with the workspace file that names the simulated program.
export function startCorelDrawDriver(desktop, workspaceFile, env = desktop.env) {
  return startDriver({ env: { ...env, GLYPHARY_TEST_WORKSPACE: workspaceFile } });
}
