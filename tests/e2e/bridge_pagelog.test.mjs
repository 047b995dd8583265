// The page log in Chromium: entries, their line format, the 300 ms quiet period and the latest
// 400 entries in <tmp>/quillon-client/web.log, written through the real native methods.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import test from 'node:test';

import { openPage } from '../support/page.mjs';
import { makeSandbox } from '../support/sandbox.mjs';
import { until } from '../support/wait.mjs';

async function waitFor(check, what) {
  let value;
  if (!(await until(() => (value = check())))) throw new Error(`timed out waiting for ${what}`);
  return value;
}

async function withLog(body) {
  const sandbox = makeSandbox();
  const session = await openPage({ env: sandbox.env });
  const file = path.join(sandbox.runtimeDir, 'quillon-client', 'web.log');
  const read = () => (fs.existsSync(file) ? fs.readFileSync(file, 'utf8') : '');
  const writes = () => session.calls.filter((c) => c.m === 'writeText' && /\/quillon-client\/web\.log$/.test(c.a.path)).length;
  try {
    await body({ ...session, read, writes });
  } finally {
    await session.close();
    sandbox.remove();
  }
}

test('the log starts with "页面载入" and records console calls, errors and rejections as lines', async () => {
  await withLog(async ({ page, read }) => {
    const start = await waitFor(() => read(), 'web.log');
    assert.match(start.split('\n')[0], /^\d\d:\d\d:\d\d log 页面载入$/);

    await page.evaluate(() => {
      const round = {};
      round.self = round;
      const error = new Error('with stack');
      console.log('text', { a: [1, '二'] }, 5, null, undefined, round);
      console.warn('careful');
      console.error(error);
      setTimeout(() => { throw new Error('thrown'); }, 0);
      Promise.reject('refused');
      Promise.reject(new Error('rejected'));
    });
    const text = await waitFor(() => /REJ Error: rejected/.test(read()) && read(), 'the new entries');
    const time = '\\d\\d:\\d\\d:\\d\\d';
    assert.match(text, new RegExp(`^${time} log text \\{"a":\\[1,"二"\\]\\} 5 null undefined \\[object Object\\]$`, 'm'));
    assert.match(text, new RegExp(`^${time} warn careful$`, 'm'));
    assert.match(text, new RegExp(`^${time} error Error: with stack\\n\\s+at `, 'm'));
    assert.match(text, new RegExp(`^${time} ERR Uncaught Error: thrown @.*:\\d+$`, 'm'));
    assert.match(text, new RegExp(`^${time} REJ refused$`, 'm'));
    assert.match(text, new RegExp(`^${time} REJ Error: rejected\\n\\s+at `, 'm'));
    assert.ok(!text.endsWith('\n'));
  });
});

test('a burst of entries closer than 300 ms apart is written once, holding the latest 400', async () => {
  await withLog(async ({ page, read, writes }) => {
    // Whatever start-up logged is written by the time a line logged after it is.
    await page.evaluate(() => console.log('before the burst'));
    await waitFor(() => /before the burst$/.test(read()), 'the line before the burst');
    const before = writes();
    // The burst spans several turns of the page, each gap far below the quiet period.
    await page.evaluate(async () => {
      for (let i = 0; i < 450; i++) {
        console.log('burst ' + i);
        if (i % 50 === 0) await new Promise((resolve) => setTimeout(resolve, 20));
      }
    });
    const text = await waitFor(() => /burst 449$/.test(read()) && read(), 'the burst');
    // A line logged once the burst is on disk gets a write of its own: any late write of the burst
    // has been made by the time that one lands.
    await page.evaluate(() => console.log('after the burst'));
    await waitFor(() => /after the burst$/.test(read()), 'the line after the burst');
    assert.equal(writes() - before, 2, 'the burst and the line after it, one write each');
    const lines = text.split('\n');
    assert.equal(lines.length, 400);
    assert.match(lines[0], /^\d\d:\d\d:\d\d log burst 50$/);
    assert.match(lines[399], /^\d\d:\d\d:\d\d log burst 449$/);
  });
});
