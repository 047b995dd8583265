#!/usr/bin/env node
// Scan speed of the font core over every font file of the installed Debian font packages:
// cold scans through direct file reads in Node and through build/bin/native-driver (the page's
// real path), beside fontconfig's fc-scan over the same files, in the same go; the warm scan
// (everything cached and unchanged); and the peak memory of one cold scan in Node.
//   node bench/scan.mjs [runs]        (default 5 runs; medians are printed)
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { execFileSync, spawnSync } from 'node:child_process';
import { fileURLToPath } from 'node:url';
import { loadCore } from '../tests/support/core/load-core.mjs';
import { startDriver } from '../tests/support/driver.mjs';
import { driverPath } from '../tests/support/paths.mjs';
import { fsScanIo, driverScanIo } from '../tests/support/scan_io.mjs';

const core = loadCore();
const { scanner } = core;
// An empty home: the user folders add nothing, the system folders hold the package fonts.
const home = fs.mkdtempSync(path.join(os.tmpdir(), 'scan-bench-'));
process.on('exit', () => fs.rmSync(home, { recursive: true, force: true }));
const dirs = scanner.fontDirs('linux', home);

// Child mode: one cold scan, then the process's peak resident memory.
if (process.argv[2] === '--peak') {
  const result = await scanner.scan(fsScanIo(), dirs, null);
  const rss = process.resourceUsage().maxRSS / 1024;
  console.log(JSON.stringify({ rss, total: result.total }));
  process.exit(0);
}
if (process.argv[2] === '--baseline') {
  console.log(JSON.stringify({ rss: process.resourceUsage().maxRSS / 1024 }));
  process.exit(0);
}

const runs = Number(process.argv[2]) || 5;
const median = (xs) => xs.slice().sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const ms = (x) => x.toFixed(1).padStart(8) + ' ms';

function packageFontFiles() {
  const packages = execFileSync('dpkg-query', ['-W', '-f', '${db:Status-Abbrev} ${Package}\n'], { encoding: 'utf8' })
    .split('\n')
    .filter((line) => line.startsWith('ii ') && / fonts-/.test(line))
    .map((line) => line.trim().split(/\s+/).pop());
  const files = new Set();
  for (const pkg of packages) {
    for (const file of execFileSync('dpkg', ['-L', pkg], { encoding: 'utf8' }).split('\n')) {
      if (/\.(ttf|otf|ttc|otc)$/i.test(file) && fs.existsSync(file) && fs.statSync(file).isFile()) files.add(file);
    }
  }
  return { packages, files };
}

async function timed(fn) {
  const start = performance.now();
  const value = await fn();
  return { time: performance.now() - start, value };
}

function fcScan(files) {
  const start = performance.now();
  const run = spawnSync('fc-scan', files, { stdio: ['ignore', 'ignore', 'ignore'], maxBuffer: 1 << 30 });
  if (run.error) throw run.error;
  return performance.now() - start;
}

const { packages, files: packageFiles } = packageFontFiles();
console.log(`Debian font packages: ${packages.join(' ')}`);
const listed = await scanner.listFonts(fsScanIo(), dirs);
const outside = listed.filter((file) => !packageFiles.has(file)).length;
console.log(`font files: ${packageFiles.size} from the packages; the scan of ${dirs.join(', ')} lists ${listed.length} (${outside} not from a package)`);

const driver = fs.existsSync(driverPath) ? startDriver() : null;
if (driver) {
  try {
    await driver.call('stat', { path: '/' });
  } catch (error) {
    console.log(`native-driver: ${error.message}`);
  }
}

const times = { fc: [], node: [], driver: [], warmNode: [], warmDriver: [] };
let faces = 0;
let driverFailed = null;
for (let round = 0; round < runs; round++) {
  times.fc.push(fcScan(listed));
  const cold = await timed(() => scanner.scan(fsScanIo(), dirs, null));
  times.node.push(cold.time);
  faces = cold.value.scanned.size;
  times.warmNode.push((await timed(() => scanner.scan(fsScanIo(), dirs, cold.value.cache))).time);
  if (driver && !driverFailed) {
    try {
      const viaDriver = await timed(() => scanner.scan(driverScanIo(driver), dirs, null));
      if (viaDriver.value.total !== cold.value.total || viaDriver.value.scanned.size !== faces) {
        driverFailed = `different result (${viaDriver.value.total} files, ${viaDriver.value.scanned.size} faces)`;
      }
      times.driver.push(viaDriver.time);
      times.warmDriver.push((await timed(() => scanner.scan(driverScanIo(driver), dirs, viaDriver.value.cache))).time);
    } catch (error) {
      driverFailed = error.message;
    }
  }
}
if (driver) await driver.close();

const fc = median(times.fc);
console.log(`\n${listed.length} files, ${faces} faces in the scan map; medians of ${runs} runs`);
console.log(`fc-scan, same files          ${ms(fc)}`);
console.log(`cold, direct reads, 1st run  ${ms(times.node[0])}   (the script engine not yet warmed up)`);
console.log(`cold, direct reads in Node   ${ms(median(times.node))}   ratio to fc-scan ${(median(times.node) / fc).toFixed(2)}`);
if (!driver) console.log('cold, through native-driver  skipped: no native-driver');
else if (!times.driver.length || driverFailed) console.log(`cold, through native-driver  failed: ${driverFailed}`);
else console.log(`cold, through native-driver  ${ms(median(times.driver))}   ratio to fc-scan ${(median(times.driver) / fc).toFixed(2)}`);
console.log(`warm, direct reads in Node   ${ms(median(times.warmNode))}   ${((100 * median(times.warmNode)) / median(times.node)).toFixed(1)} % of cold`);
if (times.warmDriver.length && !driverFailed) {
  console.log(`warm, through native-driver  ${ms(median(times.warmDriver))}   ${((100 * median(times.warmDriver)) / median(times.driver)).toFixed(1)} % of cold`);
}

const self = fileURLToPath(import.meta.url);
const peak = JSON.parse(execFileSync(process.execPath, [self, '--peak'], { encoding: 'utf8' }));
const base = JSON.parse(execFileSync(process.execPath, [self, '--baseline'], { encoding: 'utf8' }));
console.log(`peak memory of a cold scan   ${peak.rss.toFixed(0).padStart(8)} MB resident (Node with the core loaded, no scan: ${base.rss.toFixed(0)} MB)`);
