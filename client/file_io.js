// The file interface handed to the font scanner, over the native `list`, `stat` and `read`.

// Path -> {dir, size, mtime} from the latest listings, so the scanner needs no `stat` per file.
// The font loading empties it before every scan.
const statCache = new Map();

// Reads asked for together go to the host together, a few files to a `read`: a scan examines
// many files at once, and every round trip costs more than the bytes it carries.
// One call for all of them is slower again: the page would wait for the largest file before
// parsing any, and the host would read them one after the other, so several calls stay in flight.
const READ_FILES_PER_CALL = 4;
const READ_RANGES_PER_CALL = 4096; // the native `read`'s own limit
let readsWaiting = []; // {path, ranges, single, resolve, reject}, in the order asked
// The waiting reads go once this many promise turns in a row have asked for no further read: the
// files examined at once ask for their next parts in the same few turns after an answer. No timer:
// a hidden page's timers may be slowed, and a rescan runs while the panel is in the background.
const QUIET_TURNS = 8;

function whenQuiet(send) {
  let seen = -1;
  let quiet = 0;
  const turn = () => {
    if (readsWaiting.length !== seen) {
      seen = readsWaiting.length;
      quiet = 0;
    }
    if (++quiet > QUIET_TURNS) send();
    else Promise.resolve().then(turn);
  };
  Promise.resolve().then(turn);
}

function gatherRead(path, ranges, single) {
  return new Promise((resolve, reject) => {
    const wait = { path, ranges, single, resolve, reject };
    // A list that is no list goes alone, to be refused in the host's own words.
    if (!Array.isArray(ranges)) return readOne(wait);
    if (readsWaiting.length === 0) whenQuiet(sendReads);
    readsWaiting.push(wait);
  });
}

// One file's reads in the forms of one file: a single range, or its list of ranges.
async function readOne(wait) {
  try {
    if (wait.single) {
      const [offset, length] = wait.ranges[0];
      wait.resolve([b64bytes(await native('read', { path: wait.path, offset, length }))]);
    } else {
      const parts = await native('read', { path: wait.path, ranges: wait.ranges });
      wait.resolve(Array.isArray(parts) ? parts.map(b64bytes) : []);
    }
  } catch (error) {
    wait.reject(error);
  }
}

// Several files' reads in one call. The answer is every file's parts, file after file; when any
// file cannot be read the call fails whole, and each file is asked again on its own so that only
// that file's reads fail.
async function readSeveral(group) {
  let parts;
  try {
    parts = await native('read', { files: group.map((wait) => ({ path: wait.path, ranges: wait.ranges })) });
  } catch {
    await Promise.all(group.map(readOne));
    return;
  }
  if (!Array.isArray(parts)) parts = [];
  let at = 0;
  for (const wait of group) {
    try {
      wait.resolve(parts.slice(at, at + wait.ranges.length).map(b64bytes));
    } catch (error) {
      wait.reject(error);
    }
    at += wait.ranges.length;
  }
}

// The ranges of several files in one call, as it comes: every file's parts, file after file; it
// fails whole when any file cannot be read.
async function readFiles(files) {
  const parts = await native('read', { files });
  return Array.isArray(parts) ? parts.map(b64bytes) : [];
}

function sendReads() {
  const waiting = readsWaiting;
  readsWaiting = [];
  let group = [];
  let count = 0;
  const send = () => {
    if (group.length === 1) readOne(group[0]);
    else if (group.length > 1) readSeveral(group);
    group = [];
    count = 0;
  };
  for (const wait of waiting) {
    if (group.length >= READ_FILES_PER_CALL || count + wait.ranges.length > READ_RANGES_PER_CALL) send();
    group.push(wait);
    count += wait.ranges.length;
  }
  send();
}

// The listings of a scan's folders come back together, tens of thousands of rows in one turn of
// the page; once a turn has run a few milliseconds, each further listing is taken in a turn of its
// own, so the page keeps painting. Without the font core every listing is taken at once.
let listingSlices = null;

function listingTurn() {
  if (!listingSlices) {
    const core = typeof QLCore === 'object' && QLCore ? QLCore.families : null;
    listingSlices = core && typeof core.slices === 'function' ? core.slices() : { due: () => false };
  }
  return listingSlices.due() ? listingSlices.turn() : null;
}

const io = {
  sep: SEP,
  async readdir(folder) {
    const rows = await native('list', { dir: folder });
    const turn = listingTurn();
    if (turn) await turn;
    const names = [];
    for (const [name, dir, size, mtime] of rows) {
      statCache.set(join(folder, name), { dir, size, mtime });
      names.push(name);
    }
    return names;
  },
  async stat(path) {
    const cached = statCache.get(path);
    if (cached) return cached;
    const stat = await native('stat', { path });
    if (stat === null) throw new Error('没有这个文件');
    return stat;
  },
  // The folder a path leads to, links followed, so that the scanner walks each folder once.
  async folderId(path) {
    const stat = await native('stat', { path });
    return stat && typeof stat.id === 'string' ? stat.id : null;
  },
  // The faces of a file parsed by the scan worker, or null to parse it through `reader`.
  parseFaces: parseElsewhere,
  // The parse of many files at once by the scan workers, or null where none serves.
  manyParser,
  // The stat the latest listing gave, without a round trip; undefined when there is none.
  knownStat(path) {
    return statCache.get(path);
  },
  async reader(path) {
    return {
      async read(offset, length) {
        const parts = await gatherRead(path, [[offset, length]], true);
        return parts[0] || new Uint8Array(0);
      },
      // Several [offset, length] ranges in one round trip; the bytes of each, in order.
      readRanges(ranges) {
        return gatherRead(path, ranges, false);
      },
      close() {},
    };
  },
  statCache,
};
