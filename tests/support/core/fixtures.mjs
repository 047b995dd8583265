// The fixture fonts, built by tests/fixtures/fonts/make_fixtures.py into build/fixtures/fonts the
// first time a test needs them (and again whenever the script is newer than the fonts).
import fs from 'node:fs';
import path from 'node:path';
import { execFileSync } from 'node:child_process';
import { repoRoot } from './load-core.mjs';

const script = path.join(repoRoot, 'tests/fixtures/fonts/make_fixtures.py');
export const fixtureDir = path.join(repoRoot, 'build/fixtures/fonts');

// Debian's fontTools lives with the system interpreter, which a user-level python3 may shadow.
function python() {
  return fs.existsSync('/usr/bin/python3') ? '/usr/bin/python3' : 'python3';
}

function stale() {
  const stamp = path.join(fixtureDir, 'three.ttc');
  return !fs.existsSync(stamp) || fs.statSync(stamp).mtimeMs < fs.statSync(script).mtimeMs;
}

let ready = false;
export function fixtures() {
  if (!ready) {
    if (stale()) {
      // Test files run in parallel processes: each builds into a folder of its own and the first
      // to finish moves it into place, so no test sees a half-written font.
      fs.mkdirSync(path.dirname(fixtureDir), { recursive: true });
      const temp = fs.mkdtempSync(fixtureDir + '-');
      try {
        execFileSync(python(), [script, temp], { stdio: ['ignore', 'ignore', 'pipe'] });
        if (stale()) {
          fs.rmSync(fixtureDir, { recursive: true, force: true });
          try {
            fs.renameSync(temp, fixtureDir);
          } catch {
            // Another process moved its copy in first.
          }
        }
      } catch (error) {
        const detail = error.stderr ? String(error.stderr).trim().split('\n').pop() : error.message;
        throw new Error(`fixture fonts could not be built (needs python3-fonttools, tools/deps/test.txt): ${detail}`);
      } finally {
        fs.rmSync(temp, { recursive: true, force: true });
      }
    }
    ready = true;
  }
  return fixtureDir;
}

export function fixture(name) {
  return fs.readFileSync(path.join(fixtures(), name));
}
