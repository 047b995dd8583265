// The page scripts are their sources joined into one scope, so a renamed or removed function shows
// only when a call to it runs. Here each assembled script is read as a whole: every name it uses is
// declared in it or is a global it is given, and no top-level name is declared twice (a second
// `function` or `var` of the same name silently replaces the first).
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { createRequire } from 'node:module';
import test from 'node:test';
import vm from 'node:vm';

import { assembleScript, joinParts, scanWorkerParts, SCRIPT_ORDERS } from '../../tools/script_order.mjs';
import { repoDir } from '../support/paths.mjs';

// Debian's node-acorn ships acorn-globals as a CommonJS file that asks for its two siblings by
// bare name, which Node cannot resolve from there: hand them in.
const require = createRequire(import.meta.url);
const NODE_LIBS = '/usr/share/nodejs';
const acorn = require(`${NODE_LIBS}/acorn`);
const findGlobals = (() => {
  const siblings = { acorn, 'acorn-walk': require(`${NODE_LIBS}/acorn-walk`) };
  const module = { exports: {} };
  const source = fs.readFileSync(`${NODE_LIBS}/acorn-globals/index.js`, 'utf8');
  new Function('module', 'exports', 'require', source)(module, module.exports, (name) => siblings[name]);
  return module.exports;
})();

const PARSE = { ecmaVersion: 2022, sourceType: 'script', locations: true };

// The language's own globals, as a bare script context has them.
const LANGUAGE = vm.runInNewContext('Object.getOwnPropertyNames(globalThis)');

// The browser's globals the page scripts use.
const BROWSER = ['window', 'document', 'setTimeout', 'clearTimeout', 'setInterval', 'clearInterval',
  'requestAnimationFrame', 'cancelAnimationFrame', 'MutationObserver', 'matchMedia', 'atob', 'btoa', 'fetch',
  'AbortController', 'URL', 'Element', 'performance', 'Worker', 'navigator'];

// What the scan worker's script uses of a dedicated worker's scope.
const WORKER = ['self', 'fetch', 'setTimeout', 'DataView'];

// Each script with the globals it may use besides the language's: the font core runs in a bare
// context too; the host layer reads the font core's `QLCore`, the panel the bridge's `Host`.
const SCRIPTS = [
  { script: 'ql-core.js', given: [] },
  { script: 'host.js', given: [...BROWSER, 'QLCore'] },
  { script: 'app.js', given: [...BROWSER, 'Host'] },
  { script: 'scan-worker.js', given: WORKER, source: () => joinParts(scanWorkerParts(repoDir)) },
];

// Names used but declared nowhere in the source and not in `given`, each with its first line.
function undeclared(source, given) {
  const known = new Set([...LANGUAGE, ...given]);
  return findGlobals(source, PARSE)
    .filter(({ name }) => !known.has(name))
    .map(({ name, nodes }) => `${name} (line ${nodes[0].loc.start.line})`);
}

function declaredNames(pattern, out) {
  if (!pattern) return;
  if (pattern.type === 'Identifier') out.push(pattern);
  else if (pattern.type === 'ObjectPattern') for (const p of pattern.properties) declaredNames(p.value || p.argument, out);
  else if (pattern.type === 'ArrayPattern') for (const p of pattern.elements) declaredNames(p, out);
  else if (pattern.type === 'RestElement') declaredNames(pattern.argument, out);
  else if (pattern.type === 'AssignmentPattern') declaredNames(pattern.left, out);
}

// The script's top level: its own statements and those of the functions it calls at once, which
// hold the shared scope.
function topLevelBodies(program) {
  const bodies = [program.body];
  for (const statement of program.body) {
    const call = statement.type === 'ExpressionStatement' ? statement.expression : null;
    const callee = call && call.type === 'CallExpression' ? call.callee : null;
    if (callee && /^(Function|ArrowFunction)Expression$/.test(callee.type) && callee.body.type === 'BlockStatement') {
      bodies.push(callee.body.body);
    }
  }
  return bodies;
}

// Top-level names declared more than once, each with the lines of its declarations.
function declaredTwice(source) {
  const lines = new Map();
  for (const body of topLevelBodies(acorn.parse(source, PARSE))) {
    const ids = [];
    for (const statement of body) {
      if (/^(Function|Class)Declaration$/.test(statement.type)) ids.push(statement.id);
      else if (statement.type === 'VariableDeclaration') for (const d of statement.declarations) declaredNames(d.id, ids);
    }
    for (const id of ids) lines.set(id.name, [...(lines.get(id.name) || []), id.loc.start.line]);
  }
  return [...lines].filter(([, at]) => at.length > 1).map(([name, at]) => `${name} (lines ${at.join(', ')})`);
}

test('the checks find a name nothing declares and a top-level name declared twice', async (t) => {
  const CASES = [
    { name: 'a call to a renamed function', source: "(function () {\n'use strict';\nfunction drawAll() {}\ndraw();\n})();", undeclared: ['draw (line 4)'], twice: [] },
    { name: 'a guarded call still names the function', source: "(function () {\nif (typeof draw === 'function') draw();\n})();", undeclared: ['draw (line 2)'], twice: [] },
    { name: 'an inner name and a page global', source: '(function () {\nconst a = document;\nfunction f(b) { return a + b; }\n})();', undeclared: [], twice: [] },
    { name: 'a function declared twice in the shared scope', source: '(function () {\nfunction draw() {}\nfunction draw() {}\n})();', undeclared: [], twice: ['draw (lines 2, 3)'] },
    { name: 'a name outside the scope declared again inside it', source: 'var QLS = {};\n(function () {\nvar QLS = 1;\n})();', undeclared: [], twice: ['QLS (lines 1, 3)'] },
    { name: 'a local that repeats a top-level name is no second declaration', source: '(function () {\nlet n = 0;\nfunction f() { let n = 1; return n; }\n})();', undeclared: [], twice: [] },
  ];
  for (const c of CASES) {
    await t.test(c.name, () => {
      assert.deepEqual(undeclared(c.source, BROWSER), c.undeclared);
      assert.deepEqual(declaredTwice(c.source), c.twice);
    });
  }
});

test('each assembled page script names only what it declares or is given, once', async (t) => {
  for (const { script, given, source: assemble } of SCRIPTS) {
    await t.test(script, () => {
      const source = assemble ? assemble() : assembleScript(repoDir, SCRIPT_ORDERS[script]);
      assert.ok(source.length > 0, `${script} assembled empty`);
      assert.deepEqual(undeclared(source, given), [], `${script} uses names nothing declares`);
      assert.deepEqual(declaredTwice(source), [], `${script} declares top-level names twice`);
    });
  }
});
