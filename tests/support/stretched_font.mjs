// Hostile font files made from a real one: its table directory rewritten so that some tables claim
// to be huge. The file is sparse (written with ftruncate), so a 48 MiB file costs nothing on disk.
import fs from 'node:fs';

// Writes `font` to `file` with each table of `lengths` (tag -> length in bytes) at the end of the
// file and that long: a table the font has keeps its own bytes first, one it lacks is all zeros.
// With `size`, the file is that long and each table named in `lengths` reaches its end from where
// it starts (a table the font lacks starts after its data). `faces` copies of the face make a
// collection of that many faces, each with a directory of its own. Returns the file's size.
export function writeStretchedFont(file, font, lengths, { faces = 0, size = 0 } = {}) {
  const bytes = fs.readFileSync(font);
  const count = bytes.readUInt16BE(4);
  const records = [];
  for (let i = 0; i < count; i++) {
    const r = 12 + 16 * i;
    records.push({ tag: bytes.toString('latin1', r, r + 4), offset: bytes.readUInt32BE(r + 8), length: bytes.readUInt32BE(r + 12) });
  }
  for (const tag of Object.keys(lengths)) if (!records.some((t) => t.tag === tag)) records.push({ tag, offset: 0, length: 0 });
  records.sort((a, b) => (a.tag < b.tag ? -1 : 1));
  const copies = Math.max(1, faces);
  const head = faces ? 12 + 4 * faces : 0;
  const directory = 12 + 16 * records.length;
  // The original data (after its directory) follows the new directories, shifted as one block.
  const dataStart = 12 + 16 * count;
  const shift = head + copies * directory - dataStart;
  const chunks = [];
  let end = Math.ceil((head + copies * directory + bytes.length - dataStart) / 4) * 4;
  const placed = records.map((t) => {
    if (size && t.tag in lengths) {
      const offset = t.length ? t.offset + shift : end;
      return { tag: t.tag, offset, length: size - offset };
    }
    if (!(t.tag in lengths)) return { ...t, offset: t.offset + shift };
    const at = end;
    if (t.length) chunks.push([at, bytes.subarray(t.offset, t.offset + t.length)]);
    end = Math.ceil((at + Math.max(lengths[t.tag], t.length)) / 4) * 4;
    return { tag: t.tag, offset: at, length: lengths[t.tag] };
  });
  const front = Buffer.alloc(head + copies * directory);
  if (faces) {
    front.write('ttcf', 0, 'latin1');
    front.writeUInt32BE(0x00010000, 4);
    front.writeUInt32BE(faces, 8);
  }
  for (let c = 0; c < copies; c++) {
    const d = head + c * directory;
    if (faces) front.writeUInt32BE(d, 12 + 4 * c);
    bytes.copy(front, d, 0, 4);
    front.writeUInt16BE(records.length, d + 4);
    placed.forEach((t, i) => {
      const r = d + 12 + 16 * i;
      front.write(t.tag, r, 'latin1');
      front.writeUInt32BE(t.offset, r + 8);
      front.writeUInt32BE(t.length, r + 12);
    });
  }
  const fd = fs.openSync(file, 'w');
  try {
    fs.writeSync(fd, front, 0, front.length, 0);
    fs.writeSync(fd, bytes, dataStart, bytes.length - dataStart, front.length);
    for (const [at, chunk] of chunks) fs.writeSync(fd, chunk, 0, chunk.length, at);
    fs.ftruncateSync(fd, size || end);
  } finally {
    fs.closeSync(fd);
  }
  return size || end;
}
