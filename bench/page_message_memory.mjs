#!/usr/bin/env node
// Long page messages in the real program under Xvfb: the program's peak resident size (VmHWM)
// while the page posts 40 messages of 25 MB at once, and how long a small call posted right after a
// message of 100 MB waits for its answer. Each case runs in a program of its own; the peak of a
// program that answered one small call is printed beside them.
//   node bench/page_message_memory.mjs [case...]   (idle, many, wait; default all)
// GLYPHARY_BENCH_PROGRAM=<path relative to build/bin> runs another build.
import fs from 'node:fs';

import { startProgram, startXvfb } from '../tests/support/program.mjs';
import { makeSandbox } from '../tests/support/sandbox.mjs';

const MB = 1000 * 1000;

// Through the framework object, as the page calls: each build posts a long message its own way.
// `size` bytes of text in `a`.
const PRELUDE = `
  const call = (m, a) => window.__SHELL__.invoke('native', { m, a });
  const long = (size) => ({ t: 'x'.repeat(size) });
`;

const CASES = {
  idle: `(async () => {${PRELUDE}
    await call('info', {});
    console.log('BENCH ' + JSON.stringify({}));
  })();`,
  many: `(async () => {${PRELUDE}
    const a = long(${25 * MB});
    const begun = performance.now();
    const replies = await Promise.all(Array.from({ length: 40 }, () => call('noSuchMethod', a).then(() => '', String)));
    const refused = replies.filter((e) => e !== '不支持的操作：noSuchMethod').length;
    console.log('BENCH ' + JSON.stringify({ all: performance.now() - begun, refused, sample: replies.find((e) => e !== '不支持的操作：noSuchMethod') || '' }));
  })();`,
  wait: `(async () => {${PRELUDE}
    const a = long(${100 * MB});
    const waits = [];
    for (let i = 0; i < 3; i++) {
      const big = call('noSuchMethod', a).catch(String);
      const begun = performance.now();
      await call('info', {});
      waits.push(performance.now() - begun);
      await big;
    }
    console.log('BENCH ' + JSON.stringify({ waits }));
  })();`,
};

function peakMiB(pid) {
  const status = fs.readFileSync(`/proc/${pid}/status`, 'utf8');
  return Number(status.match(/VmHWM:\s+(\d+) kB/)[1]) / 1024;
}

const x = await startXvfb();
const sandbox = makeSandbox('message-bench-');
sandbox.writeSettings({ theme: 'light', dock: false });
try {
  const chosen = process.argv.slice(2);
  for (const [name, probe] of Object.entries(CASES).filter(([n]) => !chosen.length || chosen.includes(n))) {
    const program = startProgram({ binary: process.env.GLYPHARY_BENCH_PROGRAM, display: x.display, env: sandbox.env, probe });
    try {
      const line = await program.waitForLine(/BENCH /, 600000);
      const got = JSON.parse(line.slice(line.indexOf('BENCH ') + 6));
      const peak = peakMiB(program.child.pid);
      const extra =
        name === 'many' ? `40 x 25 MB all answered in ${got.all.toFixed(0)} ms, ${got.refused} refused ${got.sample}` :
        name === 'wait' ? `info posted after 100 MB waits ${got.waits.map((w) => w.toFixed(0)).join(', ')} ms` : '';
      console.log(`${name.padEnd(5)} peak ${peak.toFixed(0).padStart(5)} MiB  ${extra}`);
    } finally {
      await program.stop();
    }
  }
} finally {
  x.stop();
  sandbox.remove();
}
