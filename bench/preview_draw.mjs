// Preview images drawn by the native side: one image (shaped, rasterised, written as PNG) for Latin
// faces and the five regional faces of a CJK collection, the first draw of a face (opening it) and
// later ones; one request end to end through the preview service (scope check, open, thread hop, no
// cached image; faces cycling through more than the open-face cache holds, as a scroll does); a burst
// of 400 at once on the service's threads; peak memory. Goal per image drawn: median ≤ 1 ms, p99 ≤ 5 ms.
// Usage: node bench/preview_draw.mjs (after tools/build.sh; GLYPHARY_BUILD_DIR for another build).
import { execFileSync } from 'node:child_process';
import os from 'node:os';
import path from 'node:path';

import { binDir } from '../tests/support/paths.mjs';

const out = JSON.parse(execFileSync(path.join(binDir, 'preview-draw-bench'), { encoding: 'utf8', stdio: ['ignore', 'pipe', 'inherit'] }));
const f = (x) => x.toFixed(2);
const line = (name, t) => console.log(`${name.padEnd(38)} median ${f(t.median)} ms  p99 ${f(t.p99)} ms  max ${f(t.max)} ms  (n ${t.n})`);
console.log(`preview images, ${os.cpus().length} cores`);
line(`Latin, warm (${out.latin.faces} faces)`, out.latin.warm);
line('Latin, first draw of a face', out.latin.cold);
line(`CJK collection, warm (${out.cjk.faces} faces)`, out.cjk.warm);
line('CJK collection, first draw of a face', out.cjk.cold);
line('service, one request, faces cycling', out.service);
console.log(`burst of ${out.burst.images} on the service: ${f(out.burst.ms)} ms (${f(out.burst.ms / out.burst.images)} ms an image), ${f(out.burst.cachedBytes / 1048576)} MiB cached`);
console.log(`peak memory (RSS) ${f(out.peakRssMiB)} MiB`);
