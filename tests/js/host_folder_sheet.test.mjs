// The folder sheet's rescan in a Node vm context: a scan that fails leaves the folder change to be
// scanned, so the next 完成 tries again.
import assert from 'node:assert/strict';
import test from 'node:test';

import { loadHost } from '../support/host_vm.mjs';

const INFO = { home: '/h', support: '/h/.local/share', tmp: '/t/', version: '0.1.5', platform: 'linux' };

test('a failed rescan marks the folders changed again, and the next 完成 scans', async () => {
  let scans = 0;
  const h = loadHost({
    native: (m) => {
      if (m === 'info') return INFO;
      if (m === 'readText') return null;
      if (m === 'pickFolders') return ['/fonts/new'];
      return true;
    },
    names: ['ready', 'addFolders', 'closeFolderSheet', 'foldersDirty', 'settings'],
  });
  h.context.QLCore = {
    scanner: {
      fontDirs: () => [],
      scan: () => {
        scans++;
        return Promise.reject(new Error('扫描坏了'));
      },
    },
  };
  await h.inner.ready;
  await h.inner.addFolders();
  assert.equal(h.inner.foldersDirty, true);
  assert.deepEqual(JSON.parse(JSON.stringify(h.inner.settings.folders)), [{ path: '/fonts/new', on: true }]);

  for (const round of [1, 2]) {
    h.inner.closeFolderSheet();
    await new Promise((resolve) => setTimeout(resolve, 20));
    assert.equal(scans, round);
    assert.equal(h.inner.foldersDirty, true, 'the failed scan forgot the change');
  }
  // Without a page the toasts reach the log.
  const toasts = h.logs.filter((l) => l.kind === 'warn').map((l) => String(l.args[0]));
  assert.deepEqual(toasts.slice(-2), ['正在扫描字体文件夹…', '扫描坏了']);
});
