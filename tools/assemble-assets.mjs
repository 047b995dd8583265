#!/usr/bin/env node
// Builds the six page assets from their sources and the C++ table that embeds them.
//   node tools/assemble-assets.mjs <repo> <assets-out-dir> <generated-cpp>
// Writes every asset uncompressed under its key in <assets-out-dir> (for tests and people to read)
// and a C++ source with each asset Brotli-compressed, plus the 32 x 32 window icon as raw RGBA.
import crypto from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';

const [repo, outDir, generated] = process.argv.slice(2);
if (!repo || !outDir || !generated) {
  console.error('usage: assemble-assets.mjs <repo> <assets-out-dir> <generated-cpp>');
  process.exit(2);
}

const read = (rel) => fs.readFileSync(path.join(repo, rel), 'utf8');

// A list file names sources one per line, relative to its own folder; "#" starts a comment.
function listed(orderFile) {
  const dir = path.dirname(orderFile);
  return read(orderFile)
    .split('\n')
    .map((line) => line.trim())
    .filter((line) => line && !line.startsWith('#'))
    .map((line) => (line.startsWith('@') ? line : path.join(dir, line)));
}

// The ExtendScript sources travel as one line `var QLS = {...};` so the host layer can assemble
// programs from them without reading files.
function extendScriptLine() {
  const sources = {};
  for (const kind of ['common', 'ps', 'ai', 'id']) {
    const rel = path.join('client', 'hosts', `${kind}.jsx`);
    sources[kind] = fs.existsSync(path.join(repo, rel)) ? read(rel) : '';
  }
  // A running Illustrator keeps the script's host object until the stamp changes: derive the stamp
  // from the source, so every change of the source replaces it.
  const digest = crypto.createHash('sha256').update(sources.ai).digest('hex').slice(0, 12);
  sources.ai = sources.ai.replace(/var QL_STAMP = '[^']*';/, `var QL_STAMP = 'ai-${digest}';`);
  return `var QLS = ${JSON.stringify(sources).replace(/\u2028/g, '\\u2028').replace(/\u2029/g, '\\u2029')};`;
}

function concatenate(orderFile) {
  // A source tree without the list yet builds an empty asset.
  if (!fs.existsSync(path.join(repo, orderFile))) return '';
  const parts = [];
  for (const entry of listed(orderFile)) {
    if (entry === '@extendscript') parts.push(extendScriptLine());
    else parts.push(read(entry).replace(/\n*$/, ''));
  }
  return parts.join('\n') + '\n';
}

const assets = [
  ['/web/index.html', () => read('web/index.html')],
  ['/web/app.css', () => read('web/app.css')],
  ['/web/app.js', () => concatenate('web/app/ORDER')],
  ['/web/bridge.js', () => read('web/bridge.js')],
  ['/host.js', () => concatenate('client/ORDER')],
  ['/ql-core.js', () => concatenate('core/ORDER')],
];

// Decodes an 8-bit, non-interlaced RGBA or RGB PNG into raw RGBA.
function decodePng(bytes) {
  const signature = '89504e470d0a1a0a';
  if (bytes.subarray(0, 8).toString('hex') !== signature) throw new Error('not a PNG');
  let offset = 8;
  let width = 0, height = 0, colorType = 0;
  const idat = [];
  while (offset < bytes.length) {
    const length = bytes.readUInt32BE(offset);
    const type = bytes.toString('latin1', offset + 4, offset + 8);
    const data = bytes.subarray(offset + 8, offset + 8 + length);
    if (type === 'IHDR') {
      width = data.readUInt32BE(0);
      height = data.readUInt32BE(4);
      if (data[8] !== 8 || data[12] !== 0) throw new Error('only 8-bit non-interlaced PNGs are supported');
      colorType = data[9];
    } else if (type === 'IDAT') idat.push(data);
    offset += 12 + length;
  }
  const channels = colorType === 6 ? 4 : colorType === 2 ? 3 : 0;
  if (!channels) throw new Error('only RGB and RGBA PNGs are supported');
  const raw = zlib.inflateSync(Buffer.concat(idat));
  const stride = width * channels;
  const pixels = Buffer.alloc(height * stride);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let x = 0; x < stride; x++) {
      const a = x >= channels ? pixels[y * stride + x - channels] : 0;
      const b = y > 0 ? pixels[(y - 1) * stride + x] : 0;
      const c = x >= channels && y > 0 ? pixels[(y - 1) * stride + x - channels] : 0;
      let predictor = 0;
      if (filter === 1) predictor = a;
      else if (filter === 2) predictor = b;
      else if (filter === 3) predictor = (a + b) >> 1;
      else if (filter === 4) {
        const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
        predictor = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      pixels[y * stride + x] = (line[x] + predictor) & 0xff;
    }
  }
  if (channels === 4) return { width, height, rgba: pixels };
  const rgba = Buffer.alloc(width * height * 4);
  for (let i = 0; i < width * height; i++) {
    pixels.copy(rgba, i * 4, i * 3, i * 3 + 3);
    rgba[i * 4 + 3] = 255;
  }
  return { width, height, rgba };
}

const cArray = (buffer) => {
  const lines = [];
  for (let i = 0; i < buffer.length; i += 24) lines.push(Array.from(buffer.subarray(i, i + 24), (b) => `${b}`).join(','));
  return lines.join(',\n');
};

let cpp = '// Generated by tools/assemble-assets.mjs; do not edit.\n#include "config/asset_table.h"\n\nnamespace glyphary {\nnamespace {\n';
const entries = [];
assets.forEach(([key, build], i) => {
  const text = build();
  const file = path.join(outDir, key);
  fs.mkdirSync(path.dirname(file), { recursive: true });
  fs.writeFileSync(file, text);
  const compressed = zlib.brotliCompressSync(Buffer.from(text, 'utf8'), {
    params: { [zlib.constants.BROTLI_PARAM_QUALITY]: 11, [zlib.constants.BROTLI_PARAM_SIZE_HINT]: text.length },
  });
  cpp += `const unsigned char kAsset${i}[] = {\n${cArray(compressed)}};\n`;
  entries.push(`  EmbeddedAsset{${JSON.stringify(key)}, std::span<const unsigned char>(kAsset${i}, sizeof kAsset${i})},`);
});

const icon = decodePng(fs.readFileSync(path.join(repo, 'icons/32x32.png')));
if (icon.width !== 32 || icon.height !== 32) throw new Error('icons/32x32.png must be 32 x 32');
cpp += `const unsigned char kWindowIcon[4096] = {\n${cArray(icon.rgba)}};\n`;
cpp += `const EmbeddedAsset kAssets[] = {\n${entries.join('\n')}\n};\n}  // namespace\n\n`;
cpp += 'std::span<const EmbeddedAsset> embedded_assets() { return kAssets; }\n';
cpp += 'std::span<const unsigned char> default_window_icon_rgba() { return kWindowIcon; }\n\n}  // namespace glyphary\n';

fs.mkdirSync(path.dirname(generated), { recursive: true });
// Leave an unchanged file alone so the build does not recompile it.
if (!fs.existsSync(generated) || fs.readFileSync(generated, 'utf8') !== cpp) fs.writeFileSync(generated, cpp);
