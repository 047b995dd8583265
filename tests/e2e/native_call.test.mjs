// The page reaches the real native side: through the `__SHELL__` shim and native-driver.
import assert from 'node:assert/strict';
import test from 'node:test';

import { openPage } from '../support/page.mjs';
import { makeSandbox } from '../support/sandbox.mjs';

test('a page call of `native` gets the dispatcher\'s answer', async () => {
  const sandbox = makeSandbox();
  const session = await openPage({ env: sandbox.env });
  try {
    const result = await session.page.evaluate(async () => {
      const shell = window.__SHELL__;
      const settle = (p) => p.then((value) => ({ value }), (error) => ({ error }));
      return {
        unknown: await settle(shell.invoke('native', { m: 'Info', a: {} })),
        info: await settle(shell.invoke('native', { m: 'info', a: {} })),
        missingA: await settle(shell.invoke('native', { m: 'info' })),
        otherCommand: await settle(shell.invoke('nativ', { m: 'info', a: {} })),
      };
    });
    assert.deepEqual(result.unknown, { error: '不支持的操作：Info' });
    assert.deepEqual(result.info, {
      value: {
        home: sandbox.home, support: sandbox.dataHome, tmp: sandbox.runtimeDir, version: '0.1.5',
        platform: 'linux', dev: false, local: '', windir: 'C:\\Windows',
      },
    });
    assert.match(result.missingA.error, /`a`/);
    assert.match(result.otherCommand.error, /not found/);
  } finally {
    await session.close();
    sandbox.remove();
  }
});
