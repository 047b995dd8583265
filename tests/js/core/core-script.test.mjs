// The assembled font core is one classic script that sets QLCore and nothing else.
import test from 'node:test';
import assert from 'node:assert/strict';
import vm from 'node:vm';
import { coreScript } from '../../support/core/load-core.mjs';

test('ql-core.js runs in a bare context and sets only QLCore', () => {
  const context = vm.createContext({});
  const before = new Set(Object.getOwnPropertyNames(context));
  vm.runInContext(coreScript(), context);
  const added = Object.getOwnPropertyNames(context).filter((name) => !before.has(name));
  assert.deepEqual(added, ['QLCore']);
  assert.deepEqual(Object.keys(context.QLCore), ['scanner', 'families']);
  assert.deepEqual(Object.keys(context.QLCore.scanner).sort(), ['CACHE_VERSION', 'fontDirs', 'listFonts', 'loadCoverage', 'scan']);
  assert.equal(context.QLCore.scanner.CACHE_VERSION, 4);
  assert.equal(typeof context.QLCore.families.buildFamilies, 'function');
});

test('ql-core.js is a classic script: no module syntax, no require', () => {
  const source = coreScript();
  assert.doesNotThrow(() => new vm.Script(source));
  assert.doesNotMatch(source, /^\s*(import|export)\s/m);
  assert.doesNotMatch(source, /\brequire\(|\bmodule\.exports\b/);
});
