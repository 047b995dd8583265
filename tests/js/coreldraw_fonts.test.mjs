// The CorelDRAW font list through native-driver: a font switched on for the session is listed by
// the very next `cdr fonts` and is gone again after `fontOff`.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import test from 'node:test';

import { startDriver } from '../support/driver.mjs';
import { repoDir } from '../support/paths.mjs';
import { makeSandbox } from '../support/sandbox.mjs';
import { designApp, liveProcess } from '../support/automation_fakes.mjs';

// Debian's fontTools lives with the system interpreter, which a user-level python3 may shadow.
const python = fs.existsSync('/usr/bin/python3') ? '/usr/bin/python3' : 'python3';

test('a font switched on for the session is in the next font list', async () => {
  const sandbox = makeSandbox();
  const fixtures = path.join(sandbox.root, 'fixtures');
  execFileSync(python, [path.join(repoDir, 'tests/fixtures/font_facts/make_font_facts.py'), fixtures]);
  const cdr = liveProcess();
  const workspaceFile = path.join(sandbox.root, 'workspace.json');
  fs.writeFileSync(workspaceFile, JSON.stringify({ frontmost: 0, apps: [designApp('cdr', cdr.pid)] }));
  const driver = startDriver({ env: { ...sandbox.env, GLYPHARY_TEST_WORKSPACE: workspaceFile } });
  const lines = async () => (await driver.call('cdr', { action: 'fonts' })).split('\n');
  try {
    const before = await lines();
    assert.ok(before.includes('DejaVuSans-Bold\t\t'), 'the system fonts are listed');
    assert.ok(before.every((line) => /^[^\t\n]+\t\t$/.test(line)), 'one name and two empty columns a line');
    assert.equal(new Set(before).size, before.length, 'each name once');
    assert.ok(!before.includes('GlyFactsOblique\t\t'));

    const file = path.join(fixtures, 'GlyFactsOblique.ttf');
    const [row] = await driver.call('fontOn', { paths: [file] });
    assert.equal(row.ok, true, JSON.stringify(row));
    assert.ok((await lines()).includes('GlyFactsOblique\t\t'));

    await driver.call('fontOff', { paths: [file] });
    assert.ok(!(await lines()).includes('GlyFactsOblique\t\t'));
  } finally {
    await driver.close();
    await cdr.end();
    sandbox.remove();
  }
});
