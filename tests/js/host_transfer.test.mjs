// The host side of library export and import: an appended ".json" never replaces a file unasked,
// and an import never reads a huge file.
import assert from 'node:assert/strict';
import test from 'node:test';

import { loadHost } from '../support/host_vm.mjs';

const INFO = { home: '/h', support: '/h/.local/share', tmp: '/t/', version: '0.1.5', platform: 'linux' };
const MB = 1024 * 1024;

function host(answers) {
  return loadHost({
    native: (m, a) => {
      if (m in answers) return typeof answers[m] === 'function' ? answers[m](a) : answers[m];
      if (m === 'info') return INFO;
      return null;
    },
  });
}

test('export refuses to replace an existing file under the appended ".json"', async () => {
  const existing = new Set(['/x/备份.json', '/x/kept.JSON']);
  const stat = (a) => (existing.has(a.path) ? { dir: false, size: 5, mtime: 1, mtimeMs: 1000 } : null);
  const cases = [
    // chosen, written or null, error
    ['/x/备份', null, '已有文件“备份.json”，没有覆盖它；请换个名字或直接选它'],
    ['/x/新', '/x/新.json', undefined],
    // A name the dialog itself confirmed is written as chosen.
    ['/x/kept.JSON', '/x/kept.JSON', undefined],
  ];
  for (const [chosen, written, error] of cases) {
    const h = host({ saveDialog: chosen, stat, writeText: true });
    const response = await h.request('exportLib', { json: '{}' });
    assert.equal(response.error, error, chosen);
    const write = h.calls.find((c) => c.m === 'writeText' && c.a.path.startsWith('/x/'));
    assert.equal(write ? write.a.path : null, written, chosen);
  }
});

test('import refuses files above 64 MB without reading them', async () => {
  const cases = [
    [64 * MB, { json: '{}' }],
    [64 * MB + 1, undefined],
    [100 * MB, undefined],
  ];
  for (const [size, data] of cases) {
    const h = host({ openDialog: '/in/big.json', stat: { dir: false, size, mtime: 1, mtimeMs: 1 }, readText: '{}' });
    const response = await h.request('importLib', {});
    assert.deepEqual(response.data === undefined ? undefined : JSON.parse(JSON.stringify(response.data)), data, String(size));
    if (data) continue;
    assert.match(response.error, /64 MB/);
    const asked = h.calls.map((c) => c.m);
    assert.equal(asked.slice(asked.indexOf('openDialog')).includes('readText'), false);
  }
});
