// The program's processes as the benches read them from /proc: its process group (the program and
// its web processes), their proportional memory, and the synthetic font folders they load.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';

import { buildDir, repoDir } from '../../tests/support/paths.mjs';

// The synthetic folder of `count` font files (bench/speed/make_fonts.py), made once.
export function fontFolder(count) {
  const dir = path.join(buildDir, 'speed', `fonts-${count}`);
  execFileSync('/usr/bin/python3', [path.join(repoDir, 'bench', 'speed', 'make_fonts.py'), dir, String(count)], { stdio: 'ignore' });
  return dir;
}

// The name a /proc stat line gives its process or thread.
export function commOf(statText) {
  return statText.slice(statText.indexOf('(') + 1, statText.lastIndexOf(')'));
}

// The processes of process group `group`: pid and name.
export function groupProcesses(group) {
  const found = [];
  for (const name of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${name}/stat`, 'utf8');
      if (Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[2]) !== group) continue;
      found.push({ pid: Number(name), name: commOf(stat) });
    } catch {
      // Gone meanwhile.
    }
  }
  return found;
}

// The proportional memory of every process of the group, in MB: the sum and each process's.
export function pssOfGroup(group) {
  let kb = 0;
  const parts = [];
  for (const { pid, name } of groupProcesses(group)) {
    try {
      const match = fs.readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8').match(/^Pss:\s+(\d+) kB/m);
      if (!match) continue;
      kb += Number(match[1]);
      parts.push(`${name} ${(Number(match[1]) / 1024).toFixed(0)}`);
    } catch {
      // Gone meanwhile.
    }
  }
  return { total: kb / 1024, parts: parts.join(', ') };
}
