// Grouping scanned faces into family records.
import test from 'node:test';
import assert from 'node:assert/strict';
import { loadCore, plain } from '../../support/core/load-core.mjs';

const { families } = loadCore({ internals: true });

// A scanned face with the defaults of a plain upright Chinese face.
function face(ps, fields) {
  return {
    file: `/fonts/${ps}.ttf`, mtime: 100, ps, family: '', familyZh: '', style: 'Regular', styleZh: '',
    weight: 400, italic: false, mono: false, variable: false, chars: 100, langs: ['zh'], open: false, ...fields,
  };
}
function build(faces) {
  const scanned = new Map(faces.map((f) => [f.ps, f]));
  const hostFonts = faces.map((f) => ({ ps: f.ps, family: f.family || f.familyZh, style: f.style }));
  return plain(families.buildFamilies(hostFonts, scanned));
}

test('one family from two files: every field in order', () => {
  const fams = build([
    face('A-Bold', { family: 'Alpha', style: 'Bold', weight: 700, file: '/f/a2.ttf', mtime: 300, langs: ['en', 'zh'], chars: 19999 }),
    face('A-Regular', { family: 'Alpha', familyZh: '阿尔法', styleZh: '常规', file: '/f/a1.ttf', mtime: 200, langs: ['zh', 'ja'], open: true }),
    face('A-Italic', { family: 'Alpha', style: 'Italic', italic: true, file: '/f/a1.ttf', variable: true, chars: 20000 }),
  ]);
  assert.deepEqual(fams, [{
    id: 'Alpha', name: '阿尔法', en: 'Alpha', zh: '阿尔法', css: 'Alpha',
    faces: [
      { ps: 'A-Regular', style: '常规', weight: 400, italic: false, fi: 1 },
      { ps: 'A-Bold', style: 'Bold', weight: 700, italic: false, fi: 0 },
      { ps: 'A-Italic', style: 'Italic', weight: 400, italic: true, fi: 1 },
    ],
    n: 3, langs: ['en', 'zh', 'ja'], t: 300, st: 'other', var: true, mono: false, open: true, big: true, multi: true,
    scanned: true, files: ['/f/a2.ttf', '/f/a1.ttf'],
  }]);
  assert.deepEqual(Object.keys(fams[0]), ['id', 'name', 'en', 'zh', 'css', 'faces', 'n', 'langs', 't', 'st', 'var', 'mono', 'open', 'big', 'multi', 'scanned', 'files']);
});

test('faces sort upright first, then weight, then style; ties keep input order', () => {
  const fams = build([
    face('I7', { family: 'F', style: 'Bold Italic', italic: true, weight: 700 }),
    face('I3', { family: 'F', style: 'Light Italic', italic: true, weight: 300 }),
    face('R4b', { family: 'F', style: 'Book', weight: 400 }),
    face('R4a', { family: 'F', style: 'Book', weight: 400 }),
    face('R4c', { family: 'F', style: 'Alpha', weight: 400 }),
  ]);
  assert.deepEqual(fams[0].faces.map((f) => f.ps), ['R4c', 'R4b', 'R4a', 'I3', 'I7']);
});

test('family key, names and flags', () => {
  const cases = [
    ['Chinese-only first face: id is its Chinese name, en empty, css is zh',
      [face('Z', { familyZh: '某体' })], { id: '某体', name: '某体', en: '', zh: '某体', css: '某体' }],
    ['zh comes from the first face that has one',
      [face('E1', { family: 'Echo' }), face('E2', { family: 'Echo', familyZh: '回声' })], { id: 'Echo', name: '回声', zh: '回声', css: 'Echo' }],
    ['mono only when every face is fixed-pitch',
      [face('M1', { family: 'M', mono: true }), face('M2', { family: 'M', mono: false })], { mono: false }],
    ['mono when all are', [face('M1', { family: 'M', mono: true })], { mono: true }],
    ['big needs one face of 20000 code points', [face('B', { family: 'B', chars: 19999 })], { big: false }],
    ['multi turns true at the third face', [face('m1', { family: 'm' }), face('m2', { family: 'm' })], { multi: false, n: 2 }],
    ['system files (time 0) give t 0', [face('S', { family: 'S', mtime: 0 })], { t: 0 }],
    ['en and ja only: no style class', [face('J', { family: 'Kai Gothic', langs: ['en', 'ja'] })], { st: null }],
    ['a face without a file adds none, and names none', [face('N', { family: 'N', file: undefined })],
      { files: [], faces: [{ ps: 'N', style: 'Regular', weight: 400, italic: false }] }],
    ['a file met again is named by its first place',
      [face('x1', { family: 'X', file: '/a' }), face('x2', { family: 'X', file: '/b' }), face('x3', { family: 'X', file: '/a' })],
      { files: ['/a', '/b'], faces: [0, 1, 0].map((fi, i) => ({ ps: 'x' + (i + 1), style: 'Regular', weight: 400, italic: false, fi })) }],
  ];
  for (const [title, faces, want] of cases) {
    const [fam] = build(faces);
    for (const [key, value] of Object.entries(want)) assert.deepEqual(fam[key], value, `${title}: ${key}`);
  }
});

test('families keep the order in which their keys first appear', () => {
  const fams = build([face('b1', { family: 'B' }), face('a1', { family: 'A' }), face('b2', { family: 'B' })]);
  assert.deepEqual(fams.map((f) => [f.id, f.n]), [['B', 2], ['A', 1]]);
});

test('a plain object works as the scan map too, and a PostScript name like __proto__ is just a name', () => {
  const scanned = Object.create(null);
  scanned.__proto__ = face('__proto__', { family: 'Odd' });
  const fams = plain(families.buildFamilies([{ ps: '__proto__', family: 'Odd', style: 'Regular' }], scanned));
  assert.equal(fams[0].id, 'Odd');
});
