// The host side of library export and import: an appended ".json" never replaces a file unasked,
// and neither an import nor a font name list reads a huge file.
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

test('import and the font name list refuse files above 64 MB without reading them', async () => {
  const cases = [
    ['importLib', 64 * MB, { json: '{}' }],
    ['importLib', 64 * MB + 1, '文件太大（超过 64 MB），不能导入'],
    ['importLib', 100 * MB, '文件太大（超过 64 MB），不能导入'],
    ['openTxt', 64 * MB, { text: '{}' }],
    ['openTxt', 64 * MB + 1, '文件太大（超过 64 MB），不能读取'],
    // A sparse file of 64 GB costs nothing on disk and must cost nothing here.
    ['openTxt', 64 * 1024 * MB, '文件太大（超过 64 MB），不能读取'],
  ];
  for (const [request, size, want] of cases) {
    const h = host({ openDialog: '/in/big', stat: { dir: false, size, mtime: 1, mtimeMs: 1 }, readText: '{}' });
    const response = await h.request(request, {});
    const asked = h.calls.map((c) => c.m);
    const read = asked.slice(asked.indexOf('openDialog')).includes('readText');
    if (typeof want === 'string') {
      assert.equal(response.error, want, `${request} ${size}`);
      assert.equal(read, false, `${request} ${size}: not read`);
    } else {
      assert.deepEqual(JSON.parse(JSON.stringify(response.data)), want, `${request} ${size}`);
    }
  }
});
