#!/usr/bin/env node
// Library import and export at scale, in Node over the panel's page-free sources: reading and
// merging (or replacing with) a 10,000-record, 200-tag export into a 10,000-family library, the
// same with a file ten times larger, and building the export text of that library with a 4 MB
// commercial-use cache.
//   node bench/panel_transfer.mjs [runs]        (default 7; median and worst are printed)
import { loadPanel } from '../tests/support/panel_vm.mjs';

const runs = Number(process.argv[2]) || 7;
const median = (xs) => xs.slice().sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const ms = (x) => x.toFixed(1).padStart(7) + ' ms';

function library(records, tagCount, prefix) {
  const tags = Array.from({ length: tagCount }, (_, i) => ({ id: prefix + 'tag' + i, name: '标签' + i, c: '#123456' }));
  const fonts = {};
  for (let i = 0; i < records; i++) {
    fonts[`Family${i} Sans`] = { tags: [tags[i % tagCount].id, tags[(i * 7) % tagCount].id], used: i % 5, fav: i % 3 === 0, alias: i % 4 ? undefined : '别名' + i };
  }
  return { v: 1, tags, fonts, first: {}, settings: {} };
}

// `setup` runs before each timed run, outside the time.
function time(fn, setup = () => {}) {
  const xs = [];
  for (let r = 0; r < runs; r++) {
    setup();
    const t = performance.now();
    fn();
    xs.push(performance.now() - t);
  }
  return `${ms(median(xs))} median, ${ms(Math.max(...xs))} worst`;
}

const NAMES = ['lib', 'loadLibrary', 'readExport', 'applyImport', 'exportData'];
const current = library(10000, 200, 'c');
const small = JSON.stringify({ app: 'Glyphary', type: 'library', exported: '', library: library(10000, 200, 'f') }, null, 1);
const large = JSON.stringify({ app: 'Glyphary', type: 'library', exported: '', library: library(100000, 200, 'f') }, null, 1);

for (const [label, text] of [['10,000 records', small], ['100,000 records', large]]) {
  for (const replace of [false, true]) {
    const p = loadPanel({ names: NAMES });
    console.log(`import ${label} (${(text.length / 1e6).toFixed(1)} MB), ${replace ? 'replace' : 'merge  '}: ` + time(() => {
      if (!p.inner.applyImport(p.inner.readExport(text), replace)) throw new Error('refused');
    }, () => p.inner.loadLibrary(structuredClone(current))));
  }
}

const p = loadPanel({ names: NAMES });
const com = { at: 1, v: 1, fonts: Array.from({ length: 55000 }, (_, i) => [`Commercial Font ${i}`, 'OFL-1.1 许可，可免费商用', 'https://example.test/' + i]) };
p.inner.loadLibrary({ ...structuredClone(current), com });
const cacheSize = JSON.stringify(com).length;
console.log(`export with a ${(cacheSize / 1e6).toFixed(1)} MB list cache: ` + time(() => JSON.stringify(p.inner.exportData(), null, 1)));
