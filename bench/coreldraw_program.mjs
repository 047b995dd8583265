#!/usr/bin/env node
// The CorelDRAW apply through native-driver against the simulated CorelDRAW under Xvfb (real AT-SPI,
// XTest and window-manager activation). Prints the median and slowest wall time, in milliseconds, of:
//   fast   CorelDRAW in front, already showing the family and the style (no typing, no style pick);
//   typed  CorelDRAW in front, the family typed, read back and the style picked (two faces in turn);
//   full   a fresh CorelDRAW behind another window, its Text inspector opened through the menu.
//   node bench/coreldraw_program.mjs [runs]   (after tools/build.sh)
import path from 'node:path';

import {
  startCorelDrawDriver,
  startDesktop,
  startSimulatedCorelDraw,
  writeWorkspace,
} from '../tests/support/simulated_coreldraw/session.mjs';

const runs = Number(process.argv[2] || 7);
const FAMILIES = ['文泉驿微米黑', 'WenQuanYi Micro Hei', 'DejaVu Sans'];
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const figures = (times) => {
  const sorted = [...times].sort((a, b) => a - b);
  return `median ${sorted[Math.floor(sorted.length / 2)].toFixed(0)} ms, slowest ${sorted[sorted.length - 1].toFixed(0)} ms`;
};

async function open(desktop, config) {
  const sim = await startSimulatedCorelDraw({ env: desktop.env, dir: desktop.sandbox.tmp, config });
  const workspace = path.join(desktop.sandbox.tmp, `workspace-${sim.pid}.json`);
  writeWorkspace(workspace, sim.pid);
  const driver = startCorelDrawDriver(desktop, workspace);
  const cdr = (action, payload = {}) => driver.request('cdr', { action, payload });
  for (let i = 0; i < 150 && !(await cdr('trialStart')).ok; i++) await sleep(200);
  await cdr('trialEnd', { keep: true });
  return {
    sim,
    cdr,
    async timed(payload) {
      const start = process.hrtime.bigint();
      const answer = await cdr('apply', payload);
      if (!answer.ok) throw new Error(`apply ${payload.ps}: ${answer.error}`);
      return Number(process.hrtime.bigint() - start) / 1e6;
    },
    async close() {
      await driver.close();
      sim.stop();
    },
  };
}

const desktop = await startDesktop();
try {
  const warm = await open(desktop, { families: FAMILIES });
  await warm.timed({ ps: 'DejaVuSans-Bold' });
  const fast = [];
  for (let i = 0; i < runs; i++) fast.push(await warm.timed({ ps: 'DejaVuSans-Bold' }));
  const typed = [];
  for (let i = 0; i < runs; i++) typed.push(await warm.timed({ ps: i % 2 ? 'DejaVuSans-Bold' : 'WenQuanYiMicroHei' }));
  await warm.close();

  const full = [];
  for (let i = 0; i < Math.min(runs, 3); i++) {
    const target = await open(desktop, { families: FAMILIES, popup: 'menu' });
    // Another program in front, so the apply has to activate CorelDRAW first.
    const cover = await startSimulatedCorelDraw({ env: desktop.env, dir: desktop.sandbox.tmp, config: {} });
    await sleep(500);
    full.push(await target.timed({ ps: 'DejaVuSans-Bold' }));
    cover.stop();
    await target.close();
  }
  console.log(`fast:  ${figures(fast)}`);
  console.log(`typed: ${figures(typed)}`);
  console.log(`full:  ${figures(full)}`);
} finally {
  desktop.stop();
}
