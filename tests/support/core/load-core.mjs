// Loads the font core the way a page does: the sources of core/ORDER joined into one classic
// script and run in a context of its own that offers what a page or a worker offers the core
// (TextDecoder, for names in older Chinese codes). `internals` also hands back the modules that
// the script keeps in its closure, so their parts can be tested one by one.
import path from 'node:path';
import vm from 'node:vm';
import { fileURLToPath } from 'node:url';

import { joinParts, SCRIPT_ORDERS, scriptParts } from '../../../tools/script_order.mjs';

export const repoRoot = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../..');

function sources() {
  return scriptParts(repoRoot, SCRIPT_ORDERS['ql-core.js']);
}

export function coreScript() {
  return joinParts(sources());
}

// The last source closes the shared scope; the probe goes just before it.
const PROBE = 'globalThis.__internals = { fontscan, langs, cmapTable, classify, families, fontFaces, scanner };';

export function loadCore({ internals = false } = {}) {
  const parts = sources();
  if (internals) parts.splice(parts.length - 1, 0, { name: 'probe', text: PROBE });
  const context = vm.createContext({ TextDecoder });
  vm.runInContext(joinParts(parts), context, { filename: 'ql-core.js' });
  return internals ? { QLCore: context.QLCore, ...context.__internals } : context.QLCore;
}

// Values made inside the context have that context's prototypes; tests compare plain copies.
export function plain(value) {
  // Maps become objects: their keys here are PostScript names and family ids.
  if (value !== null && typeof value === 'object' && typeof value.get === 'function' && typeof value.entries === 'function') {
    return Object.fromEntries(Array.from(value.entries(), ([k, v]) => [k, plain(v)]));
  }
  if (ArrayBuffer.isView(value)) return Buffer.from(value.buffer, value.byteOffset, value.byteLength);
  if (Array.isArray(value)) return Array.from(value, plain);
  if (value !== null && typeof value === 'object') {
    return Object.fromEntries(Object.entries(value).map(([k, v]) => [k, plain(v)]));
  }
  return value;
}
