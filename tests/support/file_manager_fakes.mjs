// The desktop's file manager for tests: a folder handler (a desktop entry for inode/directory that
// records what it is asked to open), a web browser that claims folders too and must never be
// started, and a file manager on a private session bus that records what ShowItems names.
import fs from 'node:fs';
import path from 'node:path';

import { startOnBus, startPrivateBus } from './private_bus.mjs';

const BROWSER_COMMANDS = ['xdg-open', 'x-www-browser', 'www-browser', 'sensible-browser', 'chromium', 'firefox'];

function readLines(file) {
  return fs.existsSync(file) ? fs.readFileSync(file, 'utf8').split('\n').filter(Boolean) : [];
}

function desktopEntry(name, exec, extra) {
  return `[Desktop Entry]\nType=Application\nName=${name}\nExec=${exec} %U\n${extra}\n`;
}

// Sets up the sandbox's desktop: which applications it knows is limited to the sandbox's own, so a
// handler installed on the machine is never started. `handler`: whether a folder handler exists.
// Answers the environment to start the program with and readers for what was opened.
export function fakeDesktop(sandbox, { handler = true } = {}) {
  const apps = path.join(sandbox.dataHome, 'applications');
  const systemData = path.join(sandbox.root, 'system-data');
  const systemConfig = path.join(sandbox.root, 'system-config');
  for (const dir of [apps, systemData, systemConfig]) fs.mkdirSync(dir, { recursive: true, mode: 0o700 });
  const opened = path.join(sandbox.root, 'folder-handler.log');
  const browsed = path.join(sandbox.root, 'browser.log');
  const record = (log) => `#!/bin/sh\nprintf '%s\\n' "$0 $*" >> '${log}'\n`;
  const browser = sandbox.fakeCommand('fake-browser', record(browsed));
  for (const name of BROWSER_COMMANDS) sandbox.fakeCommand(name, record(browsed));
  fs.writeFileSync(path.join(apps, 'fake-browser.desktop'),
    desktopEntry('Browser', browser, 'Categories=Network;WebBrowser;\nMimeType=inode/directory;x-scheme-handler/http;'));
  if (handler) {
    const files = sandbox.fakeCommand('fake-files', record(opened));
    fs.writeFileSync(path.join(apps, 'fake-files.desktop'),
      desktopEntry('Files', files, 'Categories=System;FileManager;\nMimeType=inode/directory;'));
  }
  // The desktop's choice for folders: the file manager, or the browser where there is none.
  fs.mkdirSync(sandbox.configHome, { recursive: true, mode: 0o700 });
  fs.writeFileSync(path.join(sandbox.configHome, 'mimeapps.list'),
    `[Default Applications]\ninode/directory=${handler ? 'fake-files' : 'fake-browser'}.desktop\n`);
  const env = { ...sandbox.env, XDG_DATA_DIRS: systemData, XDG_CONFIG_DIRS: systemConfig };
  delete env.DBUS_SESSION_BUS_ADDRESS;
  return {
    env,
    // The folders the handler was asked to open, one an entry.
    opened: () => readLines(opened).map((line) => line.slice(line.indexOf(' ') + 1)),
    browsed: () => readLines(browsed),
  };
}

// A session bus of the test's own with a file manager on it. Answers its address and what ShowItems
// named, "<method> <uri>" a line; `leave()` ends the file manager alone (a program on the bus lives
// on: GLib ends a program whose session bus goes away), `stop()` ends both.
export async function startFileManagerBus(sandbox, env) {
  const { address, daemon: bus } = await startPrivateBus(sandbox, env);
  const record = path.join(sandbox.root, 'file-manager.log');
  const manager = await startOnBus(address, env, 'fake-file-manager', [record]);
  return {
    address,
    shown: () => readLines(record),
    leave() {
      manager.kill();
    },
    stop() {
      manager.kill();
      bus.kill();
    },
  };
}
