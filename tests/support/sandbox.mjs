// A throw-away user: HOME, XDG folders and TMPDIR inside one temporary folder.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

export function makeSandbox(prefix = 'glyphary-') {
  const root = fs.mkdtempSync(path.join(os.tmpdir(), prefix));
  const home = path.join(root, 'home');
  const dirs = {
    root,
    home,
    tmp: path.join(root, 'tmp'),
    dataHome: path.join(home, '.local', 'share'),
    configHome: path.join(home, '.config'),
    cacheHome: path.join(home, '.cache'),
    runtimeDir: path.join(root, 'run'),
    bin: path.join(root, 'bin'),
  };
  for (const dir of Object.values(dirs)) fs.mkdirSync(dir, { recursive: true, mode: 0o700 });
  const env = {
    ...process.env,
    HOME: home,
    TMPDIR: dirs.tmp,
    XDG_DATA_HOME: dirs.dataHome,
    XDG_CONFIG_HOME: dirs.configHome,
    XDG_CACHE_HOME: dirs.cacheHome,
    XDG_RUNTIME_DIR: dirs.runtimeDir,
    PATH: `${dirs.bin}:${process.env.PATH}`,
  };
  const shared = path.join(dirs.dataHome, 'Quillon');
  return {
    ...dirs,
    env,
    // The program's shared data folder, made by writeSettings.
    shared,
    // Writes the program's settings file, client.json, into the shared data folder.
    writeSettings(settings) {
      fs.mkdirSync(shared, { recursive: true, mode: 0o700 });
      fs.writeFileSync(path.join(shared, 'client.json'), JSON.stringify(settings));
    },
    // A folder under TMPDIR for a stepping probe's go-<step> files (tests/support/program.mjs).
    goFolder(name = 'go') {
      const dir = path.join(dirs.tmp, name);
      fs.mkdirSync(dir, { recursive: true, mode: 0o700 });
      return dir;
    },
    // Puts an executable script named `name` first on PATH.
    fakeCommand(name, script) {
      const file = path.join(dirs.bin, name);
      fs.writeFileSync(file, script, { mode: 0o755 });
      return file;
    },
    remove() {
      // The program's web processes may still be writing caches for a moment after it ends.
      fs.rmSync(root, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 });
    },
  };
}
