// The CorelDRAW apply against the in-process fake: the time its pauses and polls take on the fast
// path (CorelDRAW in front, showing the family and style already) and the full path (activation,
// the inspector through the menu, both names typed, four style tries), and the driver's own CPU cost.
// Usage: node bench/coreldraw_apply.mjs (after tools/build.sh).
import { execFileSync } from 'node:child_process';
import { fileURLToPath } from 'node:url';
import path from 'node:path';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const out = execFileSync(path.join(root, 'build/bin/coreldraw-apply-bench'), { encoding: 'utf8' });
const figures = JSON.parse(out);
for (const [name, f] of Object.entries(figures)) {
  console.log(`${name} path: waits ${f.waitMs} ms, driver work ${f.driverMedianUs} µs (median of 201)`);
}
