// fontconfig's tools as the peer of a cold scan: run with a configuration of no fonts and an empty
// cache folder of their own, so that fc-scan and fc-cache parse every file they are given and read
// no cache an earlier run (or the system) left.
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';

// Runs `tool` (fc-scan, fc-cache) with `args` cold, in a fresh folder under `root`; returns its wall
// time in ms, process start included.
export function timeColdFontconfig(root, tool, args) {
  const dir = fs.mkdtempSync(path.join(root, 'fontconfig-'));
  try {
    const conf = path.join(dir, 'fonts.conf');
    fs.writeFileSync(conf, `<?xml version="1.0"?>\n<fontconfig><cachedir>${path.join(dir, 'cache')}</cachedir></fontconfig>\n`);
    const begun = performance.now();
    const run = spawnSync(tool, args, { env: { ...process.env, FONTCONFIG_FILE: conf }, stdio: ['ignore', 'ignore', 'pipe'] });
    const took = performance.now() - begun;
    if (run.error) throw run.error;
    // fc-scan exits 1 when a file is no font it knows; the time is still its whole pass.
    if (run.status !== 0 && tool !== 'fc-scan') throw new Error(`${tool} exited with ${run.status}: ${run.stderr}`);
    return took;
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}
