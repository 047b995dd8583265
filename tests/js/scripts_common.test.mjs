// The common script part `QLJ` and the ES3 dialect of the application scripts.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import test from 'node:test';
import vm from 'node:vm';

import * as acorn from '/usr/share/nodejs/acorn/dist/acorn.mjs';

import { repoDir } from '../support/paths.mjs';
import { makePhotoshop, source } from '../support/scripts_fake_photoshop.mjs';

test('every application script parses as ES3', () => {
  const dir = path.join(repoDir, 'client', 'hosts');
  const files = fs.readdirSync(dir).filter((name) => name.endsWith('.jsx'));
  assert.ok(files.includes('common.jsx') && files.includes('ps.jsx'), files.join());
  for (const name of files) acorn.parse(fs.readFileSync(path.join(dir, name), 'utf8'), { ecmaVersion: 3 });
  // The check itself rejects what ES3 lacks.
  for (const bad of ['var a = {b: 1,};', 'let a = 1;', 'var f = () => 1;'])
    assert.throws(() => acorn.parse(bad, { ecmaVersion: 3 }), bad);
});

// Runs the common part and `tail` in a fresh context without ES3's missing parts.
function runCommon(tail) {
  return makePhotoshop().run(source('common') + '\n' + tail);
}

test('json writes values the way the protocol reads them', () => {
  const cases = [
    ['null', 'null'],
    ['undefined', 'null'],
    ['NaN', 'null'],
    ['-Infinity', 'null'],
    ['[1.5, -2, 0]', '[1.5,-2,0]'],
    ['[true, false, null, [], {}]', '[true,false,null,[],{}]'],
    ['"a\\"b\\\\c\\nd\\re\\tf"', String.raw`"a\"b\\c\nd\re\tf"`],
    ['"\\u0001\\u001f\\u2028\\u2029 字 é"', '"\\u0001\\u001f\\u2028\\u2029 字 é"'],
    // Own keys only, in order; inherited ones are left out.
    ['(function () { function P() {} P.prototype.inherited = 1; var o = new P(); o.b = {c: [NaN]}; o.a = "x"; return o; })()',
      '{"b":{"c":[null]},"a":"x"}'],
    ['{"k\\"ey": 1}', '{"k\\"ey":1}'],
  ];
  for (const [expr, text] of cases) assert.equal(runCommon(`QLJ.json(${expr})`), text, expr);
});

test('run wraps the result or the thrown message, calling without this', () => {
  const cases = [
    ['QLJ.run(function (a, b) { return [a, b]; }, [1, "x"])', { ok: true, data: [1, 'x'] }],
    ['QLJ.run(function () { return arguments.length; })', { ok: true, data: 0 }],
    ['QLJ.run(function () { "use strict"; return this === null; }, [])', { ok: true, data: true }],
    ['QLJ.run(function () { throw new Error("没有打开的文档。\\n\\"x\\""); })', { ok: false, error: '没有打开的文档。\n"x"' }],
    ['QLJ.run(function () { throw "plain"; })', { ok: false, error: 'plain' }],
    ['QLJ.run(function () { throw new Error(""); })', { ok: false, error: 'Error' }],
    ['QLJ.run(function () { throw null; })', { ok: false, error: 'null' }],
  ];
  for (const [expr, result] of cases) {
    const text = runCommon(expr);
    assert.deepEqual(JSON.parse(text), result, expr);
    assert.doesNotMatch(text, /\s(?=(?:[^"]*"[^"]*")*[^"]*$)/, 'no white space between tokens: ' + text);
  }
  assert.equal(runCommon('QLJ.run(function () { return {a: [1, "b"]}; }, [])'), '{"ok":true,"data":{"a":[1,"b"]}}');
});

test('script contexts lack what ES3 lacks, so a script leaning on it fails here', () => {
  assert.equal(runCommon('typeof JSON + typeof [].forEach + typeof [].indexOf + typeof "".trim + typeof Object.keys'),
    'undefinedundefinedundefinedundefinedundefined');
});
