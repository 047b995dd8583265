// The 6,763 Chinese characters of GB2312 and their pinyin initials by an independent table
// (pinyin-pro), to check the panel's pinyin initials against, in Node and in the program's web view.
import { pinyin } from 'pinyin-pro';

// Rows 16 to 87 of GB2312, 94 characters each, less the 5 empty places at the end of row 55.
export function gb2312Hanzi() {
  const decoder = new TextDecoder('gb18030');
  const chars = [];
  for (let row = 0xb0; row <= 0xf7; row++) {
    for (let col = 0xa1; col <= 0xfe; col++) {
      if (row === 0xd7 && col >= 0xfa) continue;
      chars.push(decoder.decode(new Uint8Array([row, col])));
    }
  }
  return chars;
}

// Characters the collation reads otherwise than the table's only reading: an older standard
// reading (蹒 mán, 豉 shì, 芎 qióng, 碡 dú, 炔 guì), a reading the table lacks (艹 cǎo, 丬 qiáng,
// 蚵 hé), or 嗯, which one collation sorts before 拏 (the first of N in the other) and so under M.
export const OTHER_READINGS = new Set(['艹', '丬', '蚵', '蹒', '豉', '芎', '碡', '炔', '嗯']);

// The characters whose initial (`got`, one letter or '' per character, in gb2312Hanzi order)
// differs from the table's first reading and that have no other reading to explain it.
export function unexplainedInitials(got) {
  const chars = gb2312Hanzi();
  const wrong = [];
  chars.forEach((ch, i) => {
    const want = pinyin(ch, { pattern: 'first', toneType: 'none' }).toLowerCase();
    if (got[i] === want || OTHER_READINGS.has(ch)) return;
    const readings = pinyin(ch, { toneType: 'none', multiple: true, type: 'array' });
    if (readings.length < 2) wrong.push(`${ch} ${got[i] || '-'} (${readings.join('/')})`);
  });
  return wrong;
}
