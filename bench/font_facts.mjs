#!/usr/bin/env node
// The CorelDRAW font list over the Debian fonts, through native-driver: the first `cdr fonts`
// (builds the private fontconfig configuration), later ones (nothing changed), and the first one
// after a font is switched on for the session (built again). fontconfig's own `fc-list` over the
// same fonts runs as the peer. Prints medians in milliseconds and the size of the list.
//   node bench/font_facts.mjs [rounds]
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';

import { designApp, liveProcess } from '../tests/support/automation_fakes.mjs';
import { startDriver } from '../tests/support/driver.mjs';
import { repoDir } from '../tests/support/paths.mjs';
import { makeSandbox } from '../tests/support/sandbox.mjs';

const rounds = Number(process.argv[2] || 20);
const median = (times) => [...times].sort((a, b) => a - b)[Math.floor(times.length / 2)];
const ms = (value) => `${value.toFixed(1)} ms`;
const python = fs.existsSync('/usr/bin/python3') ? '/usr/bin/python3' : 'python3';

async function timed(fn) {
  const start = process.hrtime.bigint();
  const value = await fn();
  return [Number(process.hrtime.bigint() - start) / 1e6, value];
}

const sandbox = makeSandbox();
const fixtures = path.join(sandbox.root, 'fixtures');
execFileSync(python, [path.join(repoDir, 'tests/fixtures/font_facts/make_font_facts.py'), fixtures]);
const fonts = fs.readdirSync(fixtures).map((name) => path.join(fixtures, name));
const cdr = liveProcess();
const workspaceFile = path.join(sandbox.root, 'workspace.json');
fs.writeFileSync(workspaceFile, JSON.stringify({ frontmost: 0, apps: [designApp('cdr', cdr.pid)] }));
const list = () => driver.call('cdr', { action: 'fonts' });
let driver;
try {
  const first = [];
  const steady = [];
  const rebuilt = [];
  let text = '';
  for (let r = 0; r < rounds; r++) {
    driver = startDriver({ env: { ...sandbox.env, GLYPHARY_TEST_WORKSPACE: workspaceFile } });
    const [cold, answer] = await timed(list);
    first.push(cold);
    text = answer;
    for (let i = 0; i < 5; i++) steady.push((await timed(list))[0]);
    // One activation changes the session folder: the next list builds the configuration again.
    const font = fonts[r % fonts.length];
    await driver.call('fontOn', { paths: [font] });
    rebuilt.push((await timed(list))[0]);
    await driver.call('fontOff', { paths: [font] });
    await driver.close();
  }
  const peer = [];
  for (let r = 0; r < rounds; r++)
    peer.push((await timed(() => execFileSync('fc-list', ['--format', '%{postscriptname}\n'], { env: sandbox.env })))[0]);

  const names = text.split('\n').length;
  console.log(`cdr fonts over the Debian fonts, ${rounds} rounds: ${names} names, ${Buffer.byteLength(text)} bytes`);
  console.log(`  first list (configuration built):   median ${ms(median(first))}`);
  console.log(`  later lists (nothing changed):      median ${ms(median(steady))}`);
  console.log(`  after one session activation:       median ${ms(median(rebuilt))}`);
  console.log(`  peer: fc-list of PostScript names:  median ${ms(median(peer))}  (a process start included)`);
} finally {
  if (driver) await driver.close();
  await cdr.end();
  sandbox.remove();
}
