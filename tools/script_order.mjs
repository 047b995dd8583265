// The three classic scripts (ql-core.js, host.js, app.js) are their folder's sources joined in the
// order of the folder's ORDER file. The build and the tests' script loaders read them here, so a
// test runs the same sources in the same order as the page.
import crypto from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';

import { paletteCssLine } from './page_palettes.mjs';
import { previewConstantsLine } from './preview_constants.mjs';

// The ORDER file of each script, relative to the repository.
export const SCRIPT_ORDERS = {
  'ql-core.js': 'core/ORDER',
  'host.js': 'client/ORDER',
  'app.js': 'web/app/ORDER',
};

// Opens and closes the one function scope every script's other sources share.
export const SCOPE_BEGIN = 'scope_begin.js';
export const SCOPE_END = 'scope_end.js';

const EXTENDSCRIPT_KINDS = ['common', 'ps', 'ai', 'id'];

// The ExtendScript sources by kind; a missing one is empty. A running Illustrator keeps the script's
// host object until the stamp changes: the stamp comes from the source, so every change replaces it.
export function extendScriptSources(repo) {
  const sources = {};
  for (const kind of EXTENDSCRIPT_KINDS) {
    const file = path.join(repo, 'client', 'hosts', `${kind}.jsx`);
    sources[kind] = fs.existsSync(file) ? fs.readFileSync(file, 'utf8') : '';
  }
  const digest = crypto.createHash('sha256').update(sources.ai).digest('hex').slice(0, 12);
  sources.ai = sources.ai.replace(/var QL_STAMP = '[^']*';/, `var QL_STAMP = 'ai-${digest}';`);
  return sources;
}

// The sources as one line `var QLS = {...};`, so the host layer assembles programs without reading files.
function extendScriptLine(repo) {
  const json = JSON.stringify(extendScriptSources(repo)).replace(/\u2028/g, '\\u2028').replace(/\u2029/g, '\\u2029');
  return `var QLS = ${json};`;
}

// The parts of a script in order, each {name, text}: `name` is the entry of the ORDER file (a path
// relative to its folder, "@extendscript" for the ExtendScript line, "@preview" for the preview
// constants, or "@palettes" for the host's palette style text), `text` without trailing
// newlines. An ORDER file names one source a line; "#" starts a comment. A tree without the ORDER
// file yet has no parts.
export function scriptParts(repo, orderFile) {
  const order = path.join(repo, orderFile);
  if (!fs.existsSync(order)) return [];
  const dir = path.dirname(order);
  return fs.readFileSync(order, 'utf8')
    .split('\n')
    .map((line) => line.trim())
    .filter((line) => line && !line.startsWith('#'))
    .map((name) => ({
      name,
      text: name === '@extendscript' ? extendScriptLine(repo)
        : name === '@preview' ? previewConstantsLine(repo)
          : name === '@palettes' ? paletteCssLine(repo)
          : fs.readFileSync(path.join(dir, name), 'utf8').replace(/\n*$/, ''),
    }));
}

// The scan worker's script: the font core with the worker's loop inside its scope, just before the
// scope closes.
export const SCAN_WORKER = 'core/scan_worker.js';

export function scanWorkerParts(repo) {
  const parts = scriptParts(repo, SCRIPT_ORDERS['ql-core.js']);
  const loop = { name: SCAN_WORKER, text: fs.readFileSync(path.join(repo, SCAN_WORKER), 'utf8').replace(/\n*$/, '') };
  parts.splice(parts.length - 1, 0, loop);
  return parts;
}

// The whole script as the page loads it.
export function joinParts(parts) {
  return parts.length ? parts.map((part) => part.text).join('\n') + '\n' : '';
}

export function assembleScript(repo, orderFile) {
  return joinParts(scriptParts(repo, orderFile));
}

// The parts between the scope files, which tests run inside a function scope of their own.
export function innerParts(repo, orderFile) {
  const parts = scriptParts(repo, orderFile);
  const names = parts.map((part) => part.name);
  return parts.slice(names.indexOf(SCOPE_BEGIN) + 1, names.indexOf(SCOPE_END));
}
