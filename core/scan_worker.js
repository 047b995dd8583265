// The scan worker's loop (scan-worker.js only: the font core with this file inside its scope). The
// page names files, {parse: [{id, path, size}, ...]}; each file is parsed here, its bytes fetched
// over the host's bytes path ("bytes?p=&r=", an ArrayBuffer of the ranges, no text encoding), and
// answered as {id, faces}, {id, error} (the file cannot be parsed: the text `read` fails with), or
// {id, lost: true} (the bytes path itself failed: the page parses that file the old way). Answers
// finished in one task go in one message. {probe: true} asks whether the host serves the path:
// answered {ready: bool}. Large reads, and the small files of one message (read whole, many in
// one call), are asked of the page, {read: {id, path, ranges}} or {read: {id, files: [{path,
// ranges}]}}, answered {readDone: id, parts} (the parts of every range, file after file) or
// {readDone: id, error}.
(() => {
  // What the host answers when a read fails, its body the error text.
  const REFUSED = 500;
  // The web view takes a scheme's answer a few KiB per turn of the host's main loop, while `read`
  // answers in one message: reads larger than this go through the page's own `read` (the page only
  // reads; the parse stays here), smaller ones over the bytes path. A file this small is fetched
  // whole in one request, as a second round trip costs more than the bytes the parser would skip.
  const PAGE_READ = 16 * 1024;
  const WHOLE_FILE = PAGE_READ;

  class Lost extends Error {}

  // {id -> {resolve, reject}} of the reads asked of the page.
  const pageReads = new Map();
  let nextRead = 0;

  // `asked` is {path, ranges} or {files: [{path, ranges}]}.
  function readThroughPage(asked) {
    return new Promise((resolve, reject) => {
      const id = ++nextRead;
      pageReads.set(id, { resolve, reject });
      self.postMessage({ read: { id, ...asked } });
    });
  }

  const rangeText = (ranges) => ranges.map(([offset, length]) => offset + '-' + length).join(',');

  // The parts of one answer: u32 count, count x u32 length, then the bytes (big-endian).
  function partsOf(buffer, expected) {
    const view = new DataView(buffer);
    if (buffer.byteLength < 4 || view.getUint32(0) !== expected || buffer.byteLength < 4 + 4 * expected) throw new Lost();
    const parts = new Array(expected);
    let at = 4 + 4 * expected;
    for (let i = 0; i < expected; i++) {
      const length = view.getUint32(4 + 4 * i);
      if (at + length > buffer.byteLength) throw new Lost();
      parts[i] = new Uint8Array(buffer, at, length);
      at += length;
    }
    return parts;
  }

  async function fetchRanges(path, ranges) {
    let response;
    let buffer;
    try {
      response = await fetch('bytes?p=' + uriPart(path) + '&r=' + rangeText(ranges), { cache: 'no-store' });
      if (response.status === REFUSED) {
        // The same value the native `read` rejects with: its error text.
        throw { refused: await response.text() };
      }
      if (!response.ok) throw new Lost();
      buffer = await response.arrayBuffer();
    } catch (error) {
      if (error && typeof error.refused === 'string') throw error.refused;
      throw new Lost();
    }
    return partsOf(buffer, ranges.length);
  }

  function slice(bytes, offset, length) {
    return bytes.subarray(Math.min(offset, bytes.length), Math.min(offset + length, bytes.length));
  }

  // Small files named together are read whole in one `read` the page makes, file after file,
  // within what one call may carry: the web view takes a scheme's answer in pieces of a few KiB,
  // each a message between the processes on both sides, where `read` answers in one. Null when
  // that fails (one file cannot be read), and each file is then asked for on its own, with its own
  // error.
  const GROUP_FILES = 64;
  const GROUP_BYTES = 512 * 1024;

  function wholeFiles(items) {
    return readThroughPage({ files: items.map(({ path, size }) => ({ path, ranges: [[0, size]] })) })
      .then((parts) => (Array.isArray(parts) && parts.length === items.length ? parts : null))
      .catch(() => null);
  }

  // item -> a promise of its whole bytes or null, for the small files among `items`.
  function preload(items) {
    const found = new Map();
    let group = [];
    let bytes = 0;
    const flush = () => {
      if (group.length > 1) {
        const members = group;
        const all = wholeFiles(members);
        members.forEach((item, k) => found.set(item, all.then((parts) => (parts ? parts[k] : null))));
      }
      group = [];
      bytes = 0;
    };
    for (const item of items) {
      if (!(item.size > 0 && item.size <= WHOLE_FILE)) continue;
      if (group.length >= GROUP_FILES || bytes + item.size > GROUP_BYTES) flush();
      group.push(item);
      bytes += item.size;
    }
    flush();
    return found;
  }

  // The reads the parser asks for: a small file in one request, kept; a larger one range by range.
  // `wholeAhead` may promise a small file's bytes already asked for with others.
  function readerOf(path, size, job, wholeAhead) {
    const fetched = (ranges) => {
      let total = 0;
      for (const [, length] of ranges) total += length;
      if (total > PAGE_READ) return readThroughPage({ path, ranges });
      return fetchRanges(path, ranges).catch((error) => {
        if (error instanceof Lost) job.lost = true;
        throw error;
      });
    };
    if (size > 0 && size <= WHOLE_FILE) {
      let whole = null;
      const alone = () => fetched([[0, size]]).then((parts) => parts[0]);
      const all = () => whole || (whole = wholeAhead ? wholeAhead.then((bytes) => bytes || alone()) : alone());
      return {
        read: (offset, length) => all().then((bytes) => slice(bytes, offset, length)),
        readRanges: (ranges) => all().then((bytes) => ranges.map(([offset, length]) => slice(bytes, offset, length))),
      };
    }
    return {
      read: (offset, length) => fetched([[offset, length]]).then((parts) => parts[0]),
      readRanges: (ranges) => fetched(ranges),
    };
  }

  // Answers finished in the same task go together; none waits for a later one, as the page takes
  // the files in order and a file held back holds back every file after it.
  let outbox = [];
  function send(answer) {
    if (!outbox.length) {
      Promise.resolve().then(() => {
        const batch = outbox;
        outbox = [];
        self.postMessage({ parsed: batch });
      });
    }
    outbox.push(answer);
  }

  async function parse({ id, path, size }, wholeAhead) {
    const job = { lost: false };
    let answer;
    try {
      const reader = readerOf(path, size, job, wholeAhead);
      answer = { id, faces: await fontFaces.parseFaces(reader.read, size, reader.readRanges) };
    } catch (error) {
      answer = { id, error: typeof error === 'string' ? error : String((error && error.message) || error) };
    }
    // A face whose bytes never came may be missing from a list that looks whole.
    send(job.lost ? { id, lost: true } : answer);
  }

  async function probe() {
    let ready = false;
    try {
      const response = await fetch('bytes?r=', { cache: 'no-store' });
      ready = response.status === REFUSED;
    } catch {
      ready = false;
    }
    self.postMessage({ ready });
  }

  self.onmessage = (event) => {
    const message = event.data || {};
    if (message.probe) probe();
    if (message.readDone) {
      const wait = pageReads.get(message.readDone);
      pageReads.delete(message.readDone);
      if (wait && Array.isArray(message.parts)) wait.resolve(message.parts);
      else if (wait) wait.reject(message.error);
    }
    if (Array.isArray(message.parse)) {
      const ahead = preload(message.parse);
      for (const item of message.parse) parse(item, ahead.get(item));
    }
  };
})();
