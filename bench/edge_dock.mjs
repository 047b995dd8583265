#!/usr/bin/env node
// Edge docking on the real window under Xvfb and openbox: one tick's reading, a
// slide's length, mouse-at-the-strip to slide-out, and the docking thread's idle CPU. Builds the
// bench program (build/bin/edge-dock-bench, not part of the default build) first.
//   node bench/edge_dock.mjs [samples]        (tick readings; default 1000)
import { execFileSync, spawnSync } from 'node:child_process';
import path from 'node:path';

import { binDir, buildDir } from '../tests/support/paths.mjs';
import { startXvfb } from '../tests/support/program.mjs';
import { makeSandbox } from '../tests/support/sandbox.mjs';

const samples = String(Number(process.argv[2]) || 1000);
execFileSync('flock', ['/tmp/glyphary-build.lock', 'cmake', '--build', buildDir, '--target', 'edge-dock-bench'], { stdio: ['ignore', 'ignore', 'inherit'] });

const sandbox = makeSandbox('edge-dock-bench-');
const x = await startXvfb({ windowManager: 'openbox', home: sandbox.home });
try {
  const env = { ...sandbox.env, DISPLAY: x.display, GDK_BACKEND: 'x11', NO_AT_BRIDGE: '1' };
  delete env.DBUS_SESSION_BUS_ADDRESS;
  const run = spawnSync(path.join(binDir, 'edge-dock-bench'), [samples], { env, encoding: 'utf8', timeout: 300000 });
  process.stdout.write(run.stdout.split('\n').filter((l) => !/^(user-script|CONSOLE)/.test(l)).join('\n'));
  if (run.status !== 0) {
    process.stderr.write(run.stderr);
    process.exitCode = 1;
  }
} finally {
  x.stop();
  sandbox.remove();
}
