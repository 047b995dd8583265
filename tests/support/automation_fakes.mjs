// Stand-ins for the design-application side of automation: a scripted workspace file that
// native-driver reads afresh at every query, and a fake `osascript` first on PATH.
import fs from 'node:fs';
import net from 'node:net';
import path from 'node:path';
import { spawn } from 'node:child_process';

import { startDriver } from './driver.mjs';
import { makeSandbox } from './sandbox.mjs';
import { until } from './wait.mjs';

export const BUNDLES = {
  ps: 'com.adobe.Photoshop',
  ai: 'com.adobe.illustrator',
  id: 'com.adobe.InDesign',
  cdr: 'com.corel.coreldrawsuite.2024.coreldraw',
};

export function designApp(kind, pid, extra = {}) {
  const names = { ps: 'Adobe Photoshop 2025', ai: 'Adobe Illustrator 2025', id: 'Adobe InDesign 2025', cdr: 'CorelDRAW' };
  return { name: names[kind], path: `/Applications/${names[kind]}.app`, bundle: BUNDLES[kind], pid, ...extra };
}

// A process that lives until `end()`: its pid passes the liveness check while it runs.
export function liveProcess() {
  const child = spawn('sleep', ['600'], { stdio: 'ignore' });
  const exited = new Promise((resolve) => child.on('exit', resolve));
  return {
    pid: child.pid,
    async end() {
      child.kill('SIGKILL');
      await exited;
    },
  };
}

// The fake parses the AppleScript it is given the way AppleScript reads string literals
// (backslash escapes \\ \" \n \t \r), records what it saw and when it was started, reads the
// script file named by the first literal, and answers with the next planned {out, err, status}.
// Without a plan it echoes {app, verb, code} as one JSON line so a test sees what reached which
// application.
const FAKE_OSASCRIPT = String.raw`#!/usr/bin/env node
const fs = require('fs');
const dir = process.env.FAKE_OSASCRIPT_DIR;
const argv = process.argv.slice(2);
const program = argv[1] ?? '';
const literals = [];
let skeleton = '';
let broken = false;
for (let i = 0; i < program.length; i++) {
  const ch = program[i];
  if (ch !== '"') { skeleton += ch; continue; }
  let text = '';
  let closed = false;
  for (i++; i < program.length; i++) {
    const c = program[i];
    if (c === '"') { closed = true; break; }
    if (c === '\\') {
      const next = program[++i];
      text += next === 'n' ? '\n' : next === 't' ? '\t' : next === 'r' ? '\r' : next;
      continue;
    }
    text += c;
  }
  if (!closed) broken = true;
  literals.push(text);
  skeleton += '""';
}
const lines = skeleton.split('\n');
const verb = lines[3];
const template = ['set c to read (POSIX file "") as «class utf8»', 'with timeout of 60 seconds', 'tell application ""',
  verb, 'end tell', 'end timeout'].join('\n');
const intact = !broken && literals.length === 2 && skeleton === template &&
  (verb === 'do javascript c' || verb === 'do script c language javascript');
const file = literals[0] ?? '';
let code = null;
try { code = fs.readFileSync(file, 'utf8'); } catch {}
const log = path => fs.existsSync(path) ? fs.readFileSync(path, 'utf8').split('\n').filter(Boolean) : [];
const runs = log(dir + '/runs.jsonl');
fs.appendFileSync(dir + '/runs.jsonl', JSON.stringify({ argv, intact, file, app: literals[1] ?? null, verb, code,
  time: performance.timeOrigin }) + '\n');
const print = (answer) => {
  if (answer.out) process.stdout.write(answer.out);
  if (answer.err) process.stderr.write(answer.err);
  process.exitCode = answer.status ?? 0;
};
const port = Number(process.env.FAKE_OSASCRIPT_PORT);
if (port) {
  // Socket mode: the test's fake application runs the script and its answer is printed.
  const socket = require('net').connect(port, '127.0.0.1');
  const chunks = [];
  socket.on('data', (chunk) => chunks.push(chunk));
  socket.on('end', () => print(JSON.parse(Buffer.concat(chunks).toString('utf8'))));
  socket.on('error', (e) => print({ err: 'execution error: ' + e.message + ' (-600)', status: 1 }));
  socket.end(JSON.stringify({ app: literals[1] ?? null, verb, code }));
} else {
  let plan = [];
  try { plan = JSON.parse(fs.readFileSync(dir + '/plan.json', 'utf8')); } catch {}
  print(plan[runs.length] ?? { out: JSON.stringify({ app: literals[1], verb, code }) + '\n' });
}
`;

// A sandbox with the fake osascript and a workspace file, and a driver that reads both.
export function automationSetup({ apps = [], frontmost = null, plan, tmpName, env = {} } = {}) {
  const sandbox = makeSandbox();
  const fakeDir = path.join(sandbox.root, 'osascript');
  fs.mkdirSync(fakeDir);
  sandbox.fakeCommand('osascript', FAKE_OSASCRIPT);
  const workspaceFile = path.join(sandbox.root, 'workspace.json');
  const setWorkspace = (value) => {
    // Replaced in one step, so the driver never reads half a file.
    fs.writeFileSync(workspaceFile + '.new', JSON.stringify(value));
    fs.renameSync(workspaceFile + '.new', workspaceFile);
  };
  setWorkspace({ frontmost, apps });
  if (plan) fs.writeFileSync(path.join(fakeDir, 'plan.json'), JSON.stringify(plan));
  // The program's temporary folder is the private runtime folder; `tmpName` gives it a name of its own.
  let tmp = sandbox.runtimeDir;
  if (tmpName) {
    tmp = path.join(sandbox.root, tmpName);
    fs.mkdirSync(tmp, { recursive: true, mode: 0o700 });
  }
  const driver = startDriver({
    env: { ...sandbox.env, XDG_RUNTIME_DIR: tmp, GLYPHARY_TEST_WORKSPACE: workspaceFile, FAKE_OSASCRIPT_DIR: fakeDir, ...env },
  });
  return {
    sandbox,
    driver,
    tmp,
    setWorkspace,
    scriptFolder: path.join(tmp, 'quillon-client'),
    runs() {
      const file = path.join(fakeDir, 'runs.jsonl');
      if (!fs.existsSync(file)) return [];
      return fs.readFileSync(file, 'utf8').split('\n').filter(Boolean).map((line) => JSON.parse(line));
    },
    leftoverScripts() {
      const folder = path.join(tmp, 'quillon-client');
      if (!fs.existsSync(folder)) return [];
      return fs.readdirSync(folder).filter((name) => name.endsWith('.jsx'));
    },
    async close() {
      await driver.close();
      sandbox.remove();
    },
  };
}

// The "target" events the driver has printed so far, as their data.
export function targetEvents(driver) {
  return driver.events.filter((e) => e.payload?.event === 'target').map((e) => e.payload.data);
}

// The entry a design-application program runs and its arguments, read from its last line.
export function entryOf(code) {
  const m = /QLJ\.run\(QLH\.(\w+),(.*)\)$/s.exec(String(code ?? ''));
  return m ? [m[1], JSON.parse(m[2])] : [null, null];
}

// Fake design applications behind the fake osascript's socket mode, for a driver of the test's own
// (page tests pass `env` to openPage). `apps` maps a kind (ps, ai, id) to a lasting fake with
// `run(program)`; each kind is listed in the workspace file on a live process of its own. A script
// the fake throws on is answered as osascript reports a script error. `hold()` keeps the next
// answers back (the script runs when let go), `release()` lets the oldest one go.
export async function designApps(sandbox, apps, { frontmost = 0 } = {}) {
  const fakeDir = fs.mkdtempSync(path.join(sandbox.root, 'osascript-'));
  sandbox.fakeCommand('osascript', FAKE_OSASCRIPT);
  const kinds = Object.keys(apps);
  const processes = Object.fromEntries(kinds.map((kind) => [kind, liveProcess()]));
  const listed = kinds.map((kind) => designApp(kind, processes[kind].pid));
  const workspaceFile = path.join(fakeDir, 'workspace.json');
  const setWorkspace = (value) => {
    fs.writeFileSync(workspaceFile + '.new', JSON.stringify(value));
    fs.renameSync(workspaceFile + '.new', workspaceFile);
  };
  setWorkspace({ frontmost, apps: listed });

  const scripts = []; // {kind, entry, args}, in the order they reached an application
  const held = [];
  let holding = 0;
  const answer = (kind, code) => {
    try {
      return { out: String(apps[kind].run(code)) + '\n' };
    } catch (e) {
      const name = designApp(kind).name;
      return { err: `execution error: ${name} got an error: ${e.message} (-2700)\n`, status: 1 };
    }
  };
  // Half-open: the request's end must not close the way back while its answer is held.
  const server = net.createServer({ allowHalfOpen: true }, (socket) => {
    const chunks = [];
    socket.on('data', (chunk) => chunks.push(chunk));
    socket.on('error', () => {});
    socket.on('end', () => {
      const { app, code } = JSON.parse(Buffer.concat(chunks).toString('utf8'));
      const kind = kinds.find((k) => designApp(k).path === app);
      const [entry, args] = entryOf(code);
      const reply = () => {
        scripts.push({ kind, entry, args });
        const out = kind ? answer(kind, code) : { err: `execution error: no application ${app} (-600)\n`, status: 1 };
        socket.end(JSON.stringify(out));
      };
      if (holding > 0) {
        holding--;
        held.push(reply);
      } else {
        reply();
      }
    });
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return {
    env: {
      ...sandbox.env,
      GLYPHARY_TEST_WORKSPACE: workspaceFile,
      FAKE_OSASCRIPT_DIR: fakeDir,
      FAKE_OSASCRIPT_PORT: String(server.address().port),
    },
    scripts,
    held,
    hold(count = 1) {
      holding += count;
    },
    async release() {
      if (!(await until(() => held.length > 0))) throw new Error('no answer is held');
      held.shift()();
    },
    // Brings `kind` to the front, as switching to it does.
    front(kind) {
      setWorkspace({ frontmost: listed.findIndex((app) => app.bundle === BUNDLES[kind]), apps: listed });
    },
    // The application quits: its process ends and the workspace lists it no more.
    async kill(kind) {
      await processes[kind].end();
      const gone = listed.findIndex((app) => app.bundle === BUNDLES[kind]);
      if (gone >= 0) listed.splice(gone, 1);
      setWorkspace({ frontmost: null, apps: listed });
    },
    async close() {
      holding = 0;
      while (held.length) held.shift()();
      await new Promise((resolve) => server.close(resolve));
      for (const child of Object.values(processes)) await child.end();
    },
  };
}
