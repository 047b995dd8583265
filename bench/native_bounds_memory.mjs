#!/usr/bin/env node
// Peak memory of the native side under hostile input, through native-driver (the real methods with
// the Linux backends): the update check against a loopback service whose answer never ends, `read`
// of huge sparse "font" files by many calls at once (a scan's), `readText` of a 64 GB file,
// preview images of fonts whose table directories stretch their tables to the end of 48 MiB, and
// the face list and previews of the preview fixtures' hostile files (an fvar claiming 65,535 axes
// for 5,450 instances, a collection of 100,000 offsets of one face).
// Each case runs in a driver of its own; its peak resident size (VmHWM) is printed beside that of a
// driver that answered one small call. The files are sparse: they cost nothing on disk.
//   node bench/native_bounds_memory.mjs
import { execFileSync, spawn } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import readline from 'node:readline';

import { driverPath, repoDir } from '../tests/support/paths.mjs';
import { writeStretchedFont } from '../tests/support/stretched_font.mjs';

const MiB = 1024 * 1024;

// A driver whose answers are matched by id without parsing their (possibly huge) values.
function driver(env) {
  const child = spawn(driverPath, [], { env: { ...process.env, ...env }, stdio: ['pipe', 'pipe', 'inherit'] });
  const waiting = new Map();
  let next = 1;
  readline.createInterface({ input: child.stdout, crlfDelay: Infinity }).on('line', (line) => {
    const head = line.slice(0, 200);
    if (head.startsWith('{"event"')) return;
    const id = Number((head.match(/"id":(\d+)/) || [])[1]);
    const ok = /"ok":true/.test(head);
    const error = ok ? null : (line.match(/"error":"((?:[^"\\]|\\.)*)"/) || [])[1];
    waiting.get(id)?.({ ok, error, length: line.length, head });
    waiting.delete(id);
  });
  return {
    call(m, a) {
      const id = next++;
      const answer = new Promise((resolve) => waiting.set(id, resolve));
      child.stdin.write(JSON.stringify({ id, m, a }) + '\n');
      return answer;
    },
    // One preview image, the query as the page writes it.
    preview(query) {
      const id = next++;
      const answer = new Promise((resolve) => waiting.set(id, resolve));
      child.stdin.write(JSON.stringify({ id, preview: query }) + '\n');
      return answer;
    },
    // Peak resident size in MiB so far.
    peak() {
      const status = fs.readFileSync(`/proc/${child.pid}/status`, 'utf8');
      return Number(status.match(/VmHWM:\s+(\d+) kB/)[1]) / 1024;
    },
    close() {
      child.stdin.end();
      return new Promise((resolve) => child.on('exit', resolve));
    },
  };
}

// A service that answers the update check with `size` bytes of one endless JSON text.
async function endlessService(size) {
  const server = http.createServer((request, response) => {
    request.resume();
    request.on('end', () => {
      response.writeHead(200, { 'Content-Type': 'application/json' });
      const chunk = Buffer.alloc(MiB, 'a');
      let sent = 0;
      response.write('{"ok":true,"pad":"');
      const more = () => {
        while (sent < size) {
          sent += chunk.length;
          if (!response.write(chunk)) return response.once('drain', more);
        }
        response.end('"}');
      };
      more();
    });
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return { address: `http://127.0.0.1:${server.address().port}`, close: () => new Promise((r) => { server.closeAllConnections(); server.close(r); }) };
}

function sparse(dir, name, size) {
  const file = path.join(dir, name);
  fs.writeFileSync(file, '');
  fs.truncateSync(file, size);
  return file;
}

async function measure(name, env, work) {
  const d = driver(env);
  const started = Date.now();
  try {
    const outcome = await work(d);
    console.log(`  ${name.padEnd(84)} ${d.peak().toFixed(0).padStart(6)} MiB  ${String(Date.now() - started).padStart(6)} ms  ${outcome}`);
  } finally {
    await d.close();
  }
}

const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'native-bounds-'));
const env = { GLYPHARY_SERVICE_URL: 'http://127.0.0.1:9', http_proxy: '', https_proxy: '', HTTP_PROXY: '', HTTPS_PROXY: '' };
try {
  console.log('peak resident size of native-driver, time, outcome:');
  await measure('one small call', env, async (d) => (await d.call('info', {})).ok ? 'ok' : 'failed');

  for (const size of [500 * MiB, 3072 * MiB]) {
    const service = await endlessService(size);
    try {
      await measure(`update check, a ${size / MiB} MiB answer`, { ...env, GLYPHARY_SERVICE_URL: service.address },
        async (d) => (await d.call('service', { action: 'update' })).head.replace(/^.*"value":/, ''));
    } finally {
      await service.close();
    }
  }

  const fonts = Array.from({ length: 32 }, (_, i) => sparse(dir, `huge${i}.ttf`, 768 * MiB));
  // The bytes in flight follow the budget, not the number of calls. What grows past it with more
  // calls is the allocator's: each pool thread's arena keeps the driver's freed line buffers, as
  // the run with one arena shows.
  for (const [count, arenas] of [[4, ''], [32, ''], [32, '1']]) {
    const label = `read, ${count} calls at once, each 64 MiB of its own 768 MiB file${arenas ? ', one malloc arena' : ''}`;
    await measure(label, arenas ? { ...env, MALLOC_ARENA_MAX: arenas } : env, async (d) => {
      const answers = await Promise.all(fonts.slice(0, count).map((file) => d.call('read', { path: file, offset: 0, length: 64 * MiB })));
      return `${answers.filter((a) => a.ok).length} of ${count} answered`;
    });
  }
  await measure('read, 32 calls at once, each a whole 768 MiB file', env, async (d) => {
    const answers = await Promise.all(fonts.map((file) => d.call('read', { path: file, ranges: [[0, 768 * MiB]] })));
    return `${answers.filter((a) => !a.ok).length} of 32 refused: ${answers[0].error}`;
  });
  await measure('read, 8 calls of 4 files, 32 MiB of each', env, async (d) => {
    const groups = Array.from({ length: 8 }, (_, g) => fonts.slice(g * 4, g * 4 + 4));
    const answers = await Promise.all(groups.map((group) =>
      d.call('read', { files: group.map((file) => ({ path: file, ranges: [[0, 32 * MiB]] })) })));
    return `${answers.filter((a) => a.ok).length} of 8 answered`;
  });
  // Preview faces: 24 files whose layout tables (and cmap) reach the end of 48 MiB, and one
  // collection of 32 such faces, drawn at once as a scrolled folder asks for them.
  const base = '/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf';
  const layout = { GSUB: 1, GPOS: 1, GDEF: 1, kern: 1 };
  const previews = path.join(dir, 'previews');
  fs.mkdirSync(previews);
  const files = (name, lengths, faces) => Array.from({ length: faces ? 1 : 24 }, (_, i) => {
    const file = path.join(previews, `${name}${i}.${faces ? 'ttc' : 'ttf'}`);
    writeStretchedFont(file, base, lengths, { size: 48 * MiB, faces });
    return file;
  });
  const query = (file, i) => new URLSearchParams({ f: file, p: 'DejaVuSans', t: `Glyphary ${i}`, s: '28', r: '2', n: 'DejaVu' }).toString();
  for (const [label, list] of [
    ['preview, 24 files of 48 MiB, GSUB GPOS GDEF kern cmap to the end', files('all', { ...layout, cmap: 1 })],
    ['preview, 24 files of 48 MiB, GSUB GPOS GDEF kern to the end', files('layout', layout)],
    ['preview, one collection of 32 such faces', files('faces', layout, 32)],
  ]) {
    await measure(label, env, async (d) => {
      await d.call('allowDir', { path: previews });
      const faces = list.length === 1 ? Array(32).fill(list[0]) : list;
      const answers = await Promise.all(faces.map((file, i) => d.preview(query(file, i))));
      return `${answers.filter((a) => a.ok).length} of ${answers.length} drawn`;
    });
  }

  // The hostile preview fixtures: the face list once, then previews of one instance after another,
  // each of a file the drawing threads let go of (the face cannot be drawn: FreeType refuses the
  // table), so every request finds the file's faces again.
  const made = path.join(dir, 'made');
  execFileSync(fs.existsSync('/usr/bin/python3') ? '/usr/bin/python3' : 'python3', [path.join(repoDir, 'tests/fixtures/preview/make_preview_fonts.py'), made]);
  for (const file of ['many-axes.ttf', 'repeated-face.ttc']) {
    const started = Date.now();
    const listed = JSON.parse(execFileSync(driverPath, ['--faces', path.join(made, file)], { encoding: 'utf8', maxBuffer: 64 * MiB })).faces.length;
    console.log(`  ${('native-driver --faces ' + file).padEnd(84)} ${String(Date.now() - started).padStart(13)} ms  ${listed} faces`);
  }
  await measure('preview, 20 instances of many-axes.ttf one after another', env, async (d) => {
    await d.call('allowDir', { path: made });
    let drawn = 0;
    for (let i = 0; i < 20; i++) {
      const query = new URLSearchParams({ f: path.join(made, 'many-axes.ttf'), p: `GlyManyAxes-S${i * 271}`, t: 'IIII', s: '28', r: '2', n: 'Many Axes' });
      drawn += (await d.preview(query.toString())).ok ? 1 : 0;
    }
    return `${drawn} of 20 drawn`;
  });

  const huge = sparse(dir, 'list.txt', 64 * 1024 * MiB);
  await measure('readText of a 64 GB text list', env, async (d) => {
    const answer = await d.call('readText', { path: huge });
    return answer.ok ? 'read' : `refused: ${answer.error}`;
  });
} finally {
  fs.rmSync(dir, { recursive: true, force: true });
}
