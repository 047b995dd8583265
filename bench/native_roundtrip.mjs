#!/usr/bin/env node
// Round trip of `native` "info": from the page in the real program under Xvfb, and through
// native-driver. Prints the median and the 90th percentile of each, in milliseconds (the page's
// figures are per call within batches of 50). Beside it, in batches taking turns with the calls,
// the web view's own floor: a bare script message that the channel refuses at once, which crosses
// between the web process and the program as every call does but runs no command.
//   node bench/native_roundtrip.mjs [calls]
import { startDriver } from '../tests/support/driver.mjs';
import { startProgram, startXvfb } from '../tests/support/program.mjs';
import { makeSandbox } from '../tests/support/sandbox.mjs';

const calls = Number(process.argv[2] || 2000);
const stats = (times) => {
  const sorted = [...times].sort((a, b) => a - b);
  const at = (q) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
  return { median: at(0.5), p90: at(0.9) };
};
const format = ({ median, p90 }) => `median ${median.toFixed(3)} ms, p90 ${p90.toFixed(3)} ms`;

async function throughDriver(env) {
  const driver = startDriver({ env });
  const times = [];
  for (let i = 0; i < 50; i++) await driver.request('info', {});
  for (let i = 0; i < calls; i++) {
    const start = process.hrtime.bigint();
    await driver.request('info', {});
    times.push(Number(process.hrtime.bigint() - start) / 1e6);
  }
  await driver.close();
  return stats(times);
}

async function fromPage(env) {
  const x = await startXvfb();
  const probe = `
    (async () => {
      const shell = window.__SHELL__;
      // Timed once the panel has booted and settled: its font catalogue runs on the same threads.
      const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
      const booted = () => document.getElementById('loading')?.classList.contains('hide');
      for (let k = 0; k < 600 && !booted(); k++) await sleep(100);
      await sleep(1000);
      const info = () => shell.invoke('native', { m: 'info', a: {} }).catch(() => {});
      const bare = () => window.webkit.messageHandlers.shell.postMessage(0).catch(() => {});
      for (let i = 0; i < 50; i++) await info();
      for (let i = 0; i < 50; i++) await bare();
      // The page's clock is coarse (about 1 ms), so time batches of 50 sequential calls.
      const batch = async (call) => {
        const start = performance.now();
        for (let i = 0; i < 50; i++) await call();
        return (performance.now() - start) / 50;
      };
      const times = [];
      const floor = [];
      for (let b = 0; b < Math.ceil(${calls} / 50); b++) {
        times.push(await batch(info));
        floor.push(await batch(bare));
      }
      console.log('BENCH ' + JSON.stringify({ times, floor }));
    })();`;
  const program = startProgram({ binary: process.env.GLYPHARY_BENCH_PROGRAM, display: x.display, env, probe });
  try {
    const line = await program.waitForLine(/BENCH /, 120000);
    const { times, floor } = JSON.parse(line.slice(line.indexOf('BENCH ') + 6));
    return { call: stats(times), floor: stats(floor) };
  } finally {
    await program.stop();
    x.stop();
  }
}

const sandbox = makeSandbox();
try {
  console.log(`native info round trip, ${calls} calls each`);
  const page = await fromPage(sandbox.env);
  console.log(`  from the page (program under Xvfb): ${format(page.call)}  (aim: median < 0.3 ms)`);
  console.log(`  bare message, refused at once:      ${format(page.floor)}  (the web view's floor)`);
  console.log(`  through native-driver:              ${format(await throughDriver(sandbox.env))}`);
} finally {
  sandbox.remove();
}
