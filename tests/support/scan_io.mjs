// File interfaces (`ScanIo`) for running the font core's scanner outside the page:
//  - fsScanIo: direct file reads in Node;
//  - driverScanIo: the native methods `list`, `stat` and `read` of build/bin/native-driver, built
//    the way the host layer builds its interface (listings answer the stats, reads come as base64).
import fs from 'node:fs';

function statRow(st) {
  return { dir: st.isDirectory(), size: st.size, mtime: Math.max(0, Math.floor(st.mtimeMs / 1000)) };
}

export function fsScanIo() {
  const statCache = new Map();
  return {
    sep: '/',
    statCache,
    async readdir(dir) {
      const names = fs.readdirSync(dir);
      for (const name of names) {
        try {
          statCache.set(dir + '/' + name, statRow(fs.statSync(dir + '/' + name)));
        } catch {
          // A broken link is left out of the listing's stats, as the native listing does.
        }
      }
      return names;
    },
    async stat(path) {
      const hit = statCache.get(path);
      if (hit) return hit;
      return statRow(fs.statSync(path));
    },
    async folderId(path) {
      const st = fs.statSync(path, { bigint: true });
      return `${st.dev}:${st.ino}`;
    },
    async reader(path) {
      const fd = fs.openSync(path, 'r');
      return {
        async read(offset, length) {
          const buffer = Buffer.allocUnsafe(length);
          const n = fs.readSync(fd, buffer, 0, length, offset);
          return buffer.subarray(0, n);
        },
        close() {
          fs.closeSync(fd);
        },
      };
    },
  };
}

// `driver` is a native-driver from ./driver.mjs.
export function driverScanIo(driver) {
  const statCache = new Map();
  return {
    sep: '/',
    statCache,
    async readdir(dir) {
      const rows = await driver.call('list', { dir });
      for (const [name, isDir, size, mtime] of rows) statCache.set(dir + '/' + name, { dir: isDir, size, mtime });
      return rows.map((row) => row[0]);
    },
    async stat(path) {
      const hit = statCache.get(path);
      if (hit) return hit;
      const st = await driver.call('stat', { path });
      if (st === null) throw new Error('没有这个文件');
      return st;
    },
    async folderId(path) {
      const st = await driver.call('stat', { path });
      return st && st.id;
    },
    async reader(path) {
      return {
        read: async (offset, length) => Buffer.from(await driver.call('read', { path, offset, length }), 'base64'),
        close() {},
      };
    },
  };
}
