// An in-memory file tree behind the scanner's file interface, recording what the scanner asks.
// Folders are implied by the files' paths and list their entries in insertion order; `link` makes
// a folder link, which listing and stat follow and `folderId` resolves.
export function memoryIo(entries = []) {
  const nodes = new Map(); // path -> {dir: true, names: []} | {bytes, mtime}
  const calls = { readdir: [], stat: [], open: [], close: [] };
  const links = new Map(); // link path -> the folder path it leads to
  const failing = new Set(); // paths whose readdir and stat fail
  const broken = new Set(); // files whose reads and close fail

  function folder(path) {
    let node = nodes.get(path);
    if (!node) {
      node = { dir: true, names: [] };
      nodes.set(path, node);
      const cut = path.lastIndexOf('/');
      if (cut > 0) folder(path.slice(0, cut)).names.push(path.slice(cut + 1));
    }
    return node;
  }

  // The path with every link along it followed.
  function real(path) {
    const parts = path.split('/');
    let at = '';
    for (let i = 1; i < parts.length; i++) {
      at += '/' + parts[i];
      for (let hops = 0; links.has(at) && hops < 40; hops++) at = links.get(at);
    }
    return at;
  }

  const io = {
    sep: '/',
    calls,
    failing,
    broken,
    put(path, bytes, mtime = 1000) {
      const cut = path.lastIndexOf('/');
      const parent = folder(path.slice(0, cut));
      if (!nodes.has(path)) parent.names.push(path.slice(cut + 1));
      nodes.set(path, { bytes, mtime });
    },
    mkdir(path) {
      folder(path);
    },
    // A link at `path` to the folder `target` (both full paths), like `ln -s`.
    link(path, target) {
      const cut = path.lastIndexOf('/');
      folder(path.slice(0, cut)).names.push(path.slice(cut + 1));
      links.set(path, target);
    },
    async folderId(path) {
      const node = nodes.get(real(path));
      return node && node.dir ? real(path) : null;
    },
    remove(path) {
      nodes.delete(path);
      const cut = path.lastIndexOf('/');
      const parent = nodes.get(path.slice(0, cut));
      parent.names = parent.names.filter((n) => n !== path.slice(cut + 1));
    },
    touch(path, mtime) {
      nodes.get(path).mtime = mtime;
    },
    async readdir(dir) {
      calls.readdir.push(dir);
      const node = nodes.get(real(dir));
      if (!node || !node.dir || failing.has(dir)) throw new Error('Permission denied (os error 13)');
      return node.names.slice();
    },
    async stat(path) {
      calls.stat.push(path);
      const node = nodes.get(real(path));
      if (!node || failing.has(path)) throw new Error('没有这个文件');
      return node.dir ? { dir: true, size: 4096, mtime: 1 } : { dir: false, size: node.bytes.length, mtime: node.mtime };
    },
    async reader(path, size) {
      calls.open.push(path);
      return {
        async read(offset, length) {
          const node = nodes.get(real(path));
          if (!node || node.dir) throw new Error('Is a directory (os error 21)');
          if (broken.has(path)) throw new Error('Input/output error (os error 5)');
          return node.bytes.subarray(offset, offset + length);
        },
        close() {
          calls.close.push(path);
          if (broken.has(path)) throw new Error('close failed');
        },
      };
    },
  };
  for (const [path, bytes, mtime] of entries) io.put(path, bytes, mtime);
  return io;
}
