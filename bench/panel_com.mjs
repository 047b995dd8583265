#!/usr/bin/env node
// Commercial-use marks at scale, in Node over the panel's page-free sources: a list of about
// 4,000,000 bytes parsed, cleaned and indexed (the refresh without the request), then `markCom`
// over 10,000 families of which a tenth match.
//   node bench/panel_com.mjs [runs]        (default 7; median and worst are printed)
import { loadPanel } from '../tests/support/panel_vm.mjs';

const runs = Number(process.argv[2]) || 7;
const FAMILIES = 10000;
const median = (xs) => xs.slice().sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const ms = (x) => x.toFixed(1).padStart(7) + ' ms';

const rows = [];
let size = 0;
for (let i = 0; size < 4000000; i++) {
  const row = [`Commercial Face ${i} Sans`, `CommercialFace${i}Sans-Regular`, i % 3 ? 'SIL Open Font License 1.1' : '', '备注'];
  size += JSON.stringify(row).length + 1;
  rows.push(row);
}
const text = JSON.stringify({ v: 1, updated: '2026-01-01', fonts: rows });

const fams = [];
for (let i = 0; i < FAMILIES; i++) {
  const name = i % 10 === 0 ? `Commercial Face ${i} Sans Bold` : `Family${i} Sans`;
  fams.push({ id: name, name, en: name, zh: `字体${i}号黑體` });
}

const p = loadPanel({
  names: ['loadLibrary', 'setFams', 'loadCom', 'markCom', 'fams'],
  extra: 'function render() {}',
  answer: (method) => (method === 'service' ? { text } : true),
});
p.inner.loadLibrary({});
p.inner.setFams(fams);

const refresh = [];
for (let r = 0; r < runs; r++) {
  p.inner.loadLibrary({});
  const t = performance.now();
  await p.inner.loadCom();
  refresh.push(performance.now() - t);
}
const marking = [];
for (let r = 0; r < runs; r++) {
  const t = performance.now();
  p.inner.markCom();
  marking.push(performance.now() - t);
}
const marked = p.inner.fams.filter((fam) => fam.com).length;
console.log(`list ${(text.length / 1e6).toFixed(1)} MB, ${rows.length} rows; ${FAMILIES} families, ${marked} marked`);
console.log(`refresh (parse, clean, index, mark)   median ${ms(median(refresh))}   worst ${ms(Math.max(...refresh))}`);
console.log(`markCom over the families             median ${ms(median(marking))}   worst ${ms(Math.max(...marking))}`);
