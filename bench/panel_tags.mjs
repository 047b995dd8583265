#!/usr/bin/env node
// Batch tagging and the tag manager's counts at scale, in Node over the panel's page-free sources:
// the check of a 1,000-line list against 10,000 families (a third of the names exact, a third
// loose, a third not found), and the tag manager's rows short of the page (counts and markup),
// 200 tags over 10,000 records.
//   node bench/panel_tags.mjs [runs]        (default 7; median and worst are printed)
import { loadPanel } from '../tests/support/panel_vm.mjs';

const runs = Number(process.argv[2]) || 7;
const FAMILIES = 10000;
const median = (xs) => xs.slice().sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const ms = (x) => x.toFixed(1).padStart(7) + ' ms';

const fams = [];
for (let i = 0; i < FAMILIES; i++) {
  const name = `Family${i} Sans`;
  fams.push({ id: name, name, en: name, zh: `字体${i}号黑體`, faces: [{ ps: `Family${i}Sans-Regular` }, { ps: `Family${i}Sans-Bold` }] });
}
const tags = Array.from({ length: 200 }, (_, i) => ({ id: 'tag' + i, name: '标签' + i, c: '#123456' }));
const fonts = {};
for (let i = 0; i < FAMILIES; i++) fonts[fams[i].id] = { tags: [tags[i % 200].id, tags[(i * 7) % 200].id] };

const p = loadPanel({ names: ['loadLibrary', 'setFams', 'checkList', 'tagCounts', 'tagRowHtml', 'libTags'] });
p.inner.loadLibrary({ tags, fonts });
p.inner.setFams(fams);

let text = '';
for (let i = 0; i < 1000; i++) {
  if (i % 100 === 0) text += `【标签${i / 100}】\n`;
  const k = (i * 37) % FAMILIES;
  text += (i % 3 === 0 ? `family${k}-sans` : i % 3 === 1 ? `字体${k}号` : `没有这个字体${i}`) + '\n';
}

const time = (fn) => {
  const xs = [];
  for (let r = 0; r < runs; r++) {
    const t = performance.now();
    fn();
    xs.push(performance.now() - t);
  }
  return xs;
};
const check = time(() => p.inner.checkList(text));
// What renderTags does short of putting the markup into the page.
const counts = time(() => {
  const n = p.inner.tagCounts();
  return p.inner.libTags().map((tag, i) => p.inner.tagRowHtml(tag, i, n.get(tag.id) || 0)).join('');
});
console.log(`check of 1,000 lines, ${FAMILIES} families:  median ${ms(median(check))}  worst ${ms(Math.max(...check))}`);
console.log(`tag rows' counts and markup, 200 tags over ${FAMILIES} records: median ${ms(median(counts))}  worst ${ms(Math.max(...counts))}`);
