// Language probes, style classes and the open-licence test.
import test from 'node:test';
import assert from 'node:assert/strict';
import { loadCore } from '../../support/core/load-core.mjs';

const { langs, classify } = loadCore({ internals: true });

function bitmap(text) {
  const bmp = new Uint8Array(8192);
  for (const ch of text) {
    const c = ch.codePointAt(0);
    bmp[c >> 3] |= 1 << (c & 7);
  }
  return bmp;
}
const probe = (key) => Array.from(langs.LANG_TESTS[key]);

test('language test: at least 90 % of the probe must be mapped', () => {
  const cases = [
    ['35 of 38 simplified characters cover zh', probe('zh').slice(0, 35).join(''), ['zh']],
    ['34 of 38 do not', probe('zh').slice(0, 34).join(''), []],
    ['Latin without X still covers en (12 of 13)', probe('en').filter((c) => c !== 'X').join(''), ['en']],
    ['Latin without X and z does not', probe('en').filter((c) => c !== 'X' && c !== 'z').join(''), []],
    ['every probe: all keys in table order', Object.values(langs.LANG_TESTS).reverse().join(''), ['zh', 'tc', 'en', 'ja', 'ko', 'ru']],
    ['kana only, 18 of 20', probe('ja').slice(2).join(''), ['ja']],
  ];
  for (const [title, text, expected] of cases) {
    assert.deepEqual(Array.from(langs.langTest(bitmap(text))), expected, title);
  }
});

test('autoStyle: rule order decides the class', () => {
  const zh = ['zh', 'en'];
  const cases = [
    [['汉仪行楷', 'HYXingKai'], zh, 'callig'],
    [['霞鹜文楷', 'LXGW WenKai'], zh, 'kai'],
    [['方正书宋', ''], zh, 'song'],
    [['思源黑体', 'Source Han Sans SC'], zh, 'hei'],
    [['', 'Noto Serif CJK SC'], zh, 'song'],
    [['', 'Kaiser Sans'], zh, 'kai'],
    [['', 'MingLiU'], zh, 'other'],
    [['', 'PMingLiU Ming'], zh, 'song'],
    [['造字工房', ''], zh, 'other'],
    [['站酷快乐体', ''], ['tc'], 'title'],
    [['', 'Zpix 12px'], zh, 'pixel'],
    [['仿宋', 'FangSong'], zh, 'fangsong'],
    [['', 'M PLUS Rounded'], zh, 'round'],
    [['', 'Noto Sans CJK JP'], ['en', 'ja'], null],
    [['楷体', 'KaiTi'], [], null],
  ];
  for (const [names, langList, expected] of cases) {
    assert.equal(classify.autoStyle(names, langList), expected, names.join(' / '));
  }
});

test('OPEN_RE: open licences by their usual wording, not words that merely contain the letters', () => {
  const open = [
    'This Font Software is licensed under the SIL Open Font License, Version 1.1.',
    'Licensed under the Apache License, Version 2.0',
    'https://scripts.sil.org/OFL',
    'see openfontlicense.org',
    'OFL-1.1',
    'Ubuntu Font Licence 1.0',
    'GNU General Public License v2',
    'GPL with font exception',
    'Creative Commons Zero',
    'CC0 1.0 Universal',
  ];
  const closed = ['ARPHIC PUBLIC LICENSE', 'Bitstream Vera Fonts Copyright', 'OFLX', 'GPLv3x', 'All rights reserved', ''];
  for (const text of open) assert.ok(classify.OPEN_RE.test(text), text);
  for (const text of closed) assert.ok(!classify.OPEN_RE.test(text), text);
});
