// Library export and import in Chromium: the dialogs answered by the shim, the file written and
// read by the real native methods.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import test from 'node:test';

import { openPage } from '../support/page.mjs';
import { makeSandbox } from '../support/sandbox.mjs';

test('exportLib writes the text to the chosen file, adding .json where it is missing', async () => {
  const sandbox = makeSandbox();
  const dir = path.join(sandbox.home, '备份');
  const answers = [path.join(dir, 'lib.txt'), path.join(dir, 'KEEP.JSON'), null];
  const dialogs = [];
  const intercept = {
    saveDialog: (a) => {
      dialogs.push(a);
      return answers.shift();
    },
  };
  const session = await openPage({ env: sandbox.env, intercept });
  try {
    const json = JSON.stringify({ app: 'Glyphary', type: 'library', library: { v: 1, tags: [], fonts: {} } }, null, 1);
    const replies = await session.page.evaluate(async (json) => [
      await Host.call('exportLib', { json }),
      await Host.call('exportLib', { json }),
      await Host.call('exportLib', { json }),
    ], json);
    assert.deepEqual(replies, [{ name: 'lib.txt.json' }, { name: 'KEEP.JSON' }, null]);
    assert.equal(fs.readFileSync(path.join(dir, 'lib.txt.json'), 'utf8'), json);
    assert.equal(fs.readFileSync(path.join(dir, 'KEEP.JSON'), 'utf8'), json);
    assert.deepEqual(fs.readdirSync(dir).sort(), ['KEEP.JSON', 'lib.txt.json']);
    const date = new Date().toISOString().slice(0, 10);
    for (const a of dialogs) assert.deepEqual(a, { name: `Glyphary资料库-${date}.json`, title: '导出Glyphary资料库' });
  } finally {
    await session.close();
    sandbox.remove();
  }
});

test('importLib answers the chosen file\'s text, null for an unreadable one, and null when cancelled', async () => {
  const sandbox = makeSandbox();
  const good = path.join(sandbox.home, 'lib.json');
  const bad = path.join(sandbox.home, 'bad.json');
  fs.writeFileSync(good, '\uFEFF{"library":{"tags":[],"fonts":{}}}');
  fs.writeFileSync(bad, Buffer.from([0x7b, 0xff, 0xfe, 0x7d]));
  const answers = [good, bad, path.join(sandbox.home, 'missing.json'), null];
  const dialogs = [];
  const intercept = {
    openDialog: (a) => {
      dialogs.push(a);
      return answers.shift();
    },
  };
  const session = await openPage({ env: sandbox.env, intercept });
  try {
    const replies = await session.page.evaluate(async () => {
      const out = [];
      for (let i = 0; i < 4; i++) out.push(await Host.call('importLib'));
      return out;
    });
    assert.deepEqual(replies, [{ json: '\uFEFF{"library":{"tags":[],"fonts":{}}}' }, { json: null }, { json: null }, null]);
    for (const a of dialogs) assert.deepEqual(a, { types: ['json'], title: '导入Glyphary资料库' });
  } finally {
    await session.close();
    sandbox.remove();
  }
});
