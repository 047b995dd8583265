// The parser over small fixture fonts, each made to show one rule.
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { loadCore, plain } from '../../support/core/load-core.mjs';
import { fixtures, fixture } from '../../support/core/fixtures.mjs';
import { bufferRead, parseFile } from '../../support/core/readers.mjs';

const { fontscan } = loadCore({ internals: true });
const dir = fixtures();
const parse = async (name) => plain(await parseFile(fontscan, path.join(dir, name)));
const pick = (face, keys) => Object.fromEntries(keys.map((k) => [k, face[k]]));

const NAMES = ['family', 'style', 'ps', 'familyZh', 'styleZh'];
const nameCases = [
  ['Chinese-only names leave family and style empty', 'zh-only.ttf',
    { family: '', style: '', ps: 'ZhOnly-Regular', familyZh: '中文字体', styleZh: '常规' }],
  ['Japanese-only names give familyZh but no styleZh', 'ja-only.ttf',
    { family: '', style: '', ps: '', familyZh: '日本語フォント', styleZh: '' }],
  ['the later 0x804 record wins; 0x804 replaces an earlier 0x404', 'zh-order-a.ttf',
    { family: '', style: '', ps: '', familyZh: '乙', styleZh: '丁' }],
  ['a 0x404 record after a 0x804 one does not replace it', 'zh-order-b.ttf',
    { family: '', style: '', ps: '', familyZh: '戊', styleZh: '' }],
  ['a German PostScript name is used and an English one after it does not replace it', 'ps-german.ttf',
    { family: 'German PS', style: '', ps: 'DeutschPS', familyZh: '', styleZh: '' }],
  ['Macintosh names stand in; Windows names are cleaned of NULs and edge spaces', 'mac-names.ttf',
    { family: 'Mac Family', style: 'WinStyle', ps: 'MacPS', familyZh: '', styleZh: '' }],
  ['an unpaired high surrogate becomes U+FFFD in every name', 'lone-high.ttf',
    { family: 'Lone \ufffdhigh', style: 'Book\ufffd', ps: 'Lone\ufffdhigh-Regular', familyZh: '\ufffd中文', styleZh: '' }],
  ['an unpaired low surrogate becomes U+FFFD in every name', 'lone-low.ttf',
    { family: 'Lone \ufffdlow', style: 'Book\ufffd', ps: 'Lone\ufffdlow-Regular', familyZh: '\ufffd中文', styleZh: '' }],
  ['Windows names in GB 2312 are read in that code; one that is not is read as UTF-16', 'legacy-gb.ttf',
    { family: 'Legacy GB', style: 'Ｂｏｏｋ', ps: 'LegacyGB-Book', familyZh: '宋体 Std', styleZh: '常规' }],
  ['Windows names in Big5 are read in that code', 'legacy-big5.ttf',
    { family: '', style: '', ps: '新細明體-Std', familyZh: '新細明體', styleZh: '標準' }],
];
for (const [title, file, expected] of nameCases) {
  test(`names: ${title}`, async () => {
    const [face] = await parse(file);
    assert.deepEqual(pick(face, NAMES), expected);
  });
}

test('licence: a licence record in GB 2312 is read in that code', async () => {
  const [face] = await parse('legacy-gb.ttf');
  assert.equal(face.licenceText, 'SIL 开源字体许可');
});

test('licence: 3000 and 2000 units join with one space; a third string is not appended', async () => {
  const [face] = await parse('licence.ttf');
  assert.equal(face.licenceText.length, 5001);
  assert.equal(face.licenceText, 'a'.repeat(3000) + ' ' + 'b'.repeat(2000));
  const [mac] = await parse('mac-names.ttf');
  assert.equal(mac.licenceText, '', 'Macintosh records never add to the licence text');
});

const cmapCases = [
  // chars counts U+20000 and 中 besides the 52 letters only when the format 12 subtable is walked.
  ['format 12 (3,10) is preferred to format 4 (3,1)', 'cmap-4-12.ttf', 54, [0x41, 0x4e2d], [0x30]],
  ['of two format 4 subtables the first listed is walked', 'cmap-first.ttf', 26, [0x61, 0x7a], [0x41, 0x5a]],
  ['a group ending at 0x200000 counts up to 0x10FFFF only', 'cmap-beyond.ttf', 26 + 16, [0x41, 0x5a], [0x40, 0x5b]],
];
for (const [title, file, chars, set, unset] of cmapCases) {
  test(`cmap: ${title}`, async () => {
    const [face] = await parse(file);
    assert.equal(face.chars, chars);
    assert.equal(face.bmp.length, 8192);
    for (const c of set) assert.ok(face.bmp[c >> 3] & (1 << (c & 7)), `U+${c.toString(16)} mapped`);
    for (const c of unset) assert.ok(!(face.bmp[c >> 3] & (1 << (c & 7))), `U+${c.toString(16)} not mapped`);
  });
}

const styleCases = [
  ['usWeightClass 0 is kept', 'weight-zero.ttf', { weight: 0, italic: false, mono: false, variable: false }],
  ['an OS/2 table of 63 bytes gives 400 and upright', 'os2-63.ttf', { weight: 400, italic: false, mono: false, variable: false }],
  ['weight, italic bit and fixed pitch are read', 'mono-italic.ttf', { weight: 300, italic: true, mono: true, variable: false }],
];
for (const [title, file, expected] of styleCases) {
  test(`OS/2 and post: ${title}`, async () => {
    const [face] = await parse(file);
    assert.deepEqual(pick(face, Object.keys(expected)), expected);
  });
}

test('languages are listed in table order', async () => {
  const [face] = await parse('probes.ttf');
  assert.deepEqual(face.langs, ['zh', 'tc', 'en', 'ja', 'ko', 'ru']);
  const [latin] = await parse('weight-zero.ttf');
  assert.deepEqual(latin.langs, ['en']);
});

test('variable font: one face per named instance, named by the family prefix', async () => {
  const faces = await parse('var-instances.ttf');
  assert.deepEqual(
    faces.map((f) => pick(f, ['ps', 'style', 'styleZh', 'weight', 'variable', 'family'])),
    [
      { ps: 'NotoSansSC-Bold', style: 'Bold', styleZh: '粗体', weight: 700, variable: true, family: 'Noto Sans SC' },
      // "Semi Bold" and "SemiBold" clean to the same name: one face.
      { ps: 'NotoSansSC-SemiBold', style: 'Semi Bold', styleZh: '', weight: 600, variable: true, family: 'Noto Sans SC' },
      { ps: 'NotoSansSC-Light', style: 'Light', styleZh: '', weight: 350, variable: true, family: 'Noto Sans SC' },
      { ps: 'NotoSansSC-Zero', style: 'Zero', styleZh: '', weight: 400, variable: true, family: 'Noto Sans SC' },
    ],
  );
  assert.deepEqual(faces[0].langs, ['zh', 'tc', 'en', 'ja', 'ko', 'ru']);
});

test('variable font: damaged instance names become U+FFFD; the prefix is the cleaned family', async () => {
  const faces = await parse('lone-instances.ttf');
  assert.deepEqual(faces.map((f) => pick(f, ['ps', 'style', 'family'])), [
    { ps: 'LoneVar-Light', style: 'Li\ufffdght', family: 'Lone\ufffd Var' },
    { ps: 'LoneVar-Bold', style: '\ufffdBold\ufffd', family: 'Lone\ufffd Var' },
  ]);
});

test('variable font: name 25 gives the prefix; without a wght axis the weight is 400', async () => {
  const faces = await parse('var-no-wght.ttf');
  assert.deepEqual(faces.map((f) => pick(f, ['ps', 'weight'])), [{ ps: 'WidthPrefix2-Condensed', weight: 400 }]);
});

test('variable font whose family has no Latin letters keeps its own PostScript name', async () => {
  const faces = await parse('var-hanzi-family.ttf');
  assert.deepEqual(faces.map((f) => pick(f, ['ps', 'family', 'variable'])), [
    { ps: 'HanziVar-Regular', family: '汉字变体', variable: true },
  ]);
});

test('collection: a face without cmap is left out, the others keep their order', async () => {
  const faces = await parse('three.ttc');
  assert.deepEqual(faces.map((f) => f.ps), ['CollOne-Regular', 'CollThree-Regular']);
});

test('web fonts fail the file although the name ends in a font extension', async () => {
  for (const name of ['web2.ttf', 'web1.otf']) {
    await assert.rejects(parse(name), { message: '网页字体格式，跳过' });
  }
});

test('FONT_EXT takes ttf, otf, ttc and otc in any case and nothing else', () => {
  const yes = ['a.ttf', 'B.OTF', 'c.Ttc', 'd.otc', 'x.y.TTF'];
  const no = ['a.woff', 'a.woff2', 'a.ttf.bak', 'attf', 'a.ttfx', 'a.pfb'];
  for (const name of yes) assert.ok(fontscan.FONT_EXT.test(name), name);
  for (const name of no) assert.ok(!fontscan.FONT_EXT.test(name), name);
});

test('reads: never the whole file, never past its end, at most a handful per face', async () => {
  for (const name of fs.readdirSync(dir).filter((n) => !n.startsWith('web'))) {
    const bytes = fixture(name);
    const log = [];
    await fontscan.parseFontFile(bufferRead(bytes, log), bytes.length);
    for (const [offset, length] of log) {
      assert.ok(offset + length <= bytes.length, `${name}: read ${offset}+${length} of ${bytes.length}`);
      assert.ok(length < bytes.length || bytes.length < 600, `${name}: read the whole file`);
    }
    assert.ok(log.length <= 1 + 7 * 3, `${name}: ${log.length} reads`);
  }
});

test('collection count: a header claiming 2^32-1 faces asks only for what the file can hold', async () => {
  const bytes = Buffer.alloc(64);
  bytes.write('ttcf', 0, 'latin1');
  bytes.writeUInt32BE(0xffffffff, 8);
  const log = [];
  const faces = await fontscan.parseFontFile(bufferRead(bytes, log), bytes.length);
  assert.deepEqual(plain(faces), []);
  for (const [offset, length] of log) assert.ok(offset + length <= bytes.length, `read ${offset}+${length}`);
});

test('a failing read of the header fails the file with the reader error', async () => {
  const read = async () => {
    throw new Error('Input/output error (os error 5)');
  };
  await assert.rejects(fontscan.parseFontFile(read, 1000), { message: 'Input/output error (os error 5)' });
});

test('a failing read inside a face leaves only that face out', async () => {
  const bytes = fixture('three.ttc');
  const good = plain(await fontscan.parseFontFile(bufferRead(bytes), bytes.length));
  // Find the third face's name table and fail reads there: the first face still comes back.
  const third = bytes.readUInt32BE(12 + 8);
  const count = bytes.readUInt16BE(third + 4);
  let nameAt = -1;
  for (let i = 0; i < count; i++) {
    const r = third + 12 + 16 * i;
    if (bytes.toString('latin1', r, r + 4) === 'name') nameAt = bytes.readUInt32BE(r + 8);
  }
  const firstName = (() => {
    const first = bytes.readUInt32BE(12);
    for (let i = 0; i < bytes.readUInt16BE(first + 4); i++) {
      const r = first + 12 + 16 * i;
      if (bytes.toString('latin1', r, r + 4) === 'name') return bytes.readUInt32BE(r + 8);
    }
    return -1;
  })();
  assert.notEqual(nameAt, firstName, 'the fixture gives each face its own name table');
  const read = async (offset, length) => {
    if (offset === nameAt) throw new Error('boom');
    return bytes.subarray(offset, offset + length);
  };
  const faces = plain(await fontscan.parseFontFile(read, bytes.length));
  assert.deepEqual(faces.map((f) => f.ps), [good[0].ps]);
});
