// Timed starts of the real program under Xvfb for the benches: a throw-away user whose settings
// keep the panel plain (light scheme, no docking), and a start that lasts until the page's probe
// prints its "BENCH <json>" report.
// GLYPHARY_BENCH_PROGRAM=<path relative to build/bin> runs another build.
import path from 'node:path';

import { startProgram, startXvfb } from '../tests/support/program.mjs';
import { makeSandbox } from '../tests/support/sandbox.mjs';

export const median = (xs) => xs.slice().sort((a, b) => a - b)[Math.floor(xs.length / 2)];
export const ms = (x) => x.toFixed(0).padStart(6) + ' ms';

// Resolves with `libFile`, the library the program reads at its start, `start(probe, wait)` and
// `close()`. `start` runs the program with `probe` until its report (waiting up to `wait` ms), stops
// it, and resolves with the report and `wall`, the time from the start to the report.
export async function programBench(prefix) {
  const sandbox = makeSandbox(prefix);
  sandbox.writeSettings({ theme: 'light', dock: false });
  let x;
  try {
    x = await startXvfb();
  } catch (error) {
    sandbox.remove();
    throw error;
  }
  return {
    libFile: path.join(sandbox.shared, 'library.json'),
    async start(probe, wait) {
      const begun = performance.now();
      const program = startProgram({ binary: process.env.GLYPHARY_BENCH_PROGRAM, display: x.display, env: sandbox.env, probe });
      try {
        const line = await program.waitForLine(/BENCH /, wait);
        return { wall: performance.now() - begun, ...JSON.parse(line.slice(line.indexOf('BENCH ') + 6)) };
      } finally {
        await program.stop();
      }
    },
    close() {
      x.stop();
      sandbox.remove();
    },
  };
}
