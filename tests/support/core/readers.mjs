// Readers and file interfaces for driving the parser and the scanner from tests.
import fs from 'node:fs/promises';

// read(offset, length) over bytes in memory; every request is recorded in `log` when given.
export function bufferRead(bytes, log) {
  return async (offset, length) => {
    if (log) log.push([offset, length]);
    return bytes.subarray(offset, offset + length);
  };
}

// read(offset, length) over a file on disk, with the size the scanner would pass.
export async function fileRead(path) {
  const handle = await fs.open(path, 'r');
  const { size } = await handle.stat();
  const read = async (offset, length) => {
    const buffer = Buffer.alloc(length);
    const { bytesRead } = await handle.read(buffer, 0, length, offset);
    return buffer.subarray(0, bytesRead);
  };
  return { read, size, close: () => handle.close() };
}

export async function parseFile(fontscan, path) {
  const { read, size, close } = await fileRead(path);
  try {
    return await fontscan.parseFontFile(read, size);
  } finally {
    await close();
  }
}
