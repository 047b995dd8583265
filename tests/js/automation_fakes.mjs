// Stand-ins for the design-application side of automation: a scripted workspace file that
// native-driver reads afresh at every query, and a fake `osascript` first on PATH.
import fs from 'node:fs';
import path from 'node:path';
import { spawn } from 'node:child_process';

import { startDriver } from '../support/driver.mjs';
import { makeSandbox } from '../support/sandbox.mjs';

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
let plan = [];
try { plan = JSON.parse(fs.readFileSync(dir + '/plan.json', 'utf8')); } catch {}
const answer = plan[runs.length] ?? { out: JSON.stringify({ app: literals[1], verb, code }) + '\n' };
if (answer.out) process.stdout.write(answer.out);
if (answer.err) process.stderr.write(answer.err);
process.exitCode = answer.status ?? 0;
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
