// Under Xvfb, which offers no direct rendering, GL would be Mesa's software rasteriser: the program
// tells its web process to paint with the CPU, unless the environment already says how.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import test from 'node:test';

import { startProgram, startXvfb } from '../support/program.mjs';
import { makeSandbox } from '../support/sandbox.mjs';

const NAME = 'WEBKIT_SKIA_ENABLE_CPU_RENDERING';

// The painting choice in the environment of the program's web process, once it runs.
// A process caught while it starts may not show its final environment yet: it is read again until
// it says `want` or the time is up, and the last reading is the answer.
async function webProcessChoice(program, want) {
  const group = program.child.pid;
  let seen;
  for (let tries = 0; tries < 600; tries++) {
    for (const name of fs.readdirSync('/proc')) {
      if (!/^\d+$/.test(name)) continue;
      try {
        const stat = fs.readFileSync(`/proc/${name}/stat`, 'utf8');
        const comm = stat.slice(stat.indexOf('(') + 1, stat.lastIndexOf(')'));
        const pgrp = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[2]);
        if (pgrp !== group || !comm.startsWith('WebKitWebProces')) continue;
        const vars = fs.readFileSync(`/proc/${name}/environ`, 'utf8').split('\0');
        seen = vars.find((line) => line.startsWith(NAME + '='))?.slice(NAME.length + 1) ?? null;
        if (seen === want) return seen;
      } catch {
        // Gone meanwhile, or not ours.
      }
    }
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  if (seen !== undefined) return seen;
  throw new Error('no web process');
}

test('without direct rendering the web process paints with the CPU; a choice in the environment stands', async () => {
  const x = await startXvfb();
  try {
    for (const [given, want] of [[undefined, '1'], ['0', '0']]) {
      // A user of its own for each start, so the second never hands over to a first still ending.
      const sandbox = makeSandbox('software-painting-');
      const env = { ...sandbox.env };
      delete env[NAME];
      if (given !== undefined) env[NAME] = given;
      const program = startProgram({ display: x.display, env });
      try {
        assert.equal(await webProcessChoice(program, want), want, `given ${given}`);
      } finally {
        await program.stop();
        sandbox.remove();
      }
    }
  } finally {
    x.stop();
  }
});
