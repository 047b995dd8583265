// The host layer in a Node vm with one design application's script behind it, as the panel's
// requests reach it: `jsx` runs the script of `kind` in the fake `app` (scripts_fake_*), `info`
// answers as the native side would.
import assert from 'node:assert/strict';

import { loadHost } from './host_vm.mjs';
import { source } from './scripts_fake_photoshop.mjs';

export const INFO = { home: '/h', support: '/h/.local/share', tmp: '/t/', version: '0.1.5', platform: 'linux' };

// A value from the vm as a plain value of this realm, for deepEqual.
export const plain = (value) => JSON.parse(JSON.stringify(value));

// `QLS` is the script texts the host layer sends (a test may change them); `call` resolves with
// hostCall's answer, `failure` with the message it rejects with.
export function hostWithScript(kind, app) {
  const QLS = { common: source('common'), ps: '', ai: '', id: '', [kind]: source(kind) };
  const h = loadHost({
    names: ['hostCall'],
    native: (m, a) => (m === 'jsx' ? { kind, text: app.run(a.codes[kind]) } : m === 'info' ? INFO : null),
  });
  h.context.QLS = QLS;
  const call = async (fn, args) => plain(await h.inner.hostCall(fn, args));
  const failure = (fn, args) => h.inner.hostCall(fn, args).then(() => assert.fail('expected a failure'), (e) => e.message);
  return { QLS, call, failure };
}
