// The build's page assets: seven entries under their keys, host.js carrying the ExtendScript
// sources on its second line.
import assert from 'node:assert/strict';
import crypto from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';
import test from 'node:test';

import { assetsDir, repoDir } from '../support/paths.mjs';

const KEYS = ['web/index.html', 'web/app.css', 'web/app.js', 'web/bridge.js', 'host.js', 'ql-core.js', 'scan-worker.js'];

test('the build writes the seven page assets under their keys', () => {
  for (const key of KEYS) assert.ok(fs.existsSync(path.join(assetsDir, key)), `${key} is missing`);
});

test('the page refers to its style sheet and scripts relative to itself', () => {
  const html = fs.readFileSync(path.join(assetsDir, 'web/index.html'), 'utf8');
  for (const ref of ['app.css', 'bridge.js', 'app.js']) assert.match(html, new RegExp(`["']${ref.replace('.', '\\.')}["']`));
});

test('host.js holds the ExtendScript sources as one object on its second line', () => {
  const lines = fs.readFileSync(path.join(assetsDir, 'host.js'), 'utf8').split('\n');
  const match = /^var QLS = (.*);$/.exec(lines[1]);
  assert.ok(match, 'second line is not the sources line');
  const sources = JSON.parse(match[1]);
  assert.deepEqual(Object.keys(sources), ['common', 'ps', 'ai', 'id']);
});

test('the Illustrator script carries a stamp made from its source, so a changed script replaces the old one', () => {
  const line = fs.readFileSync(path.join(assetsDir, 'host.js'), 'utf8').split('\n')[1];
  const sources = JSON.parse(/^var QLS = (.*);$/.exec(line)[1]);
  const source = fs.readFileSync(path.join(repoDir, 'client/hosts/ai.jsx'), 'utf8');
  const digest = crypto.createHash('sha256').update(source).digest('hex').slice(0, 12);
  assert.match(sources.ai, new RegExp(`var QL_STAMP = 'ai-${digest}';`));
});
