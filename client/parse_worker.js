// The scanner's parse off the page's script thread: a Worker of "scan-worker.js" holds the font
// core and gets the bytes it needs over the host's bytes path or through the page's `read`, so a
// cold scan of thousands of files leaves the panel free to paint its progress. Without a Worker,
// or when the host does not serve the bytes path, the scanner parses here as before; so does a
// file whose bytes the path lost. Large reads, and the small files of a batch, the worker hands to
// the page's `read`.

const PARSE_WORKER_URL = '../scan-worker.js';
// One worker keeps up with the page's reads for it and its loop over the files, which set the
// pace; each further one compiled and warmed the font core again and contended for the machine,
// and a cold scan took longer for more processor time.
const PARSE_WORKERS = 1;
// [{worker, ready: Promise of bool, waiting: id -> {resolve, reject}, queued, next}]; made once.
let parseLinks = null;
let parseTurn = 0; // the worker that takes the next batch

function parseWorkers() {
  if (!parseLinks) {
    parseLinks = [];
    for (let k = 0; k < PARSE_WORKERS; k++) parseLinks.push(startParseWorker());
  }
  return parseLinks;
}

// Ends the workers once a scan is done: each holds a script engine and the font core, and a panel
// left open would keep them for nothing. The next scan starts them afresh.
function releaseParseWorkers() {
  if (!parseLinks) return;
  parseLinks.forEach(endParseWorker);
  parseLinks = null;
}

// Ends a link's worker; the files it still had go back to be parsed on the page.
function endParseWorker(link) {
  if (link.worker) link.worker.terminate();
  link.worker = null;
  for (const wait of link.waiting.values()) wait.resolve(null);
  link.waiting.clear();
}

// The first worker, started with the others.
function parseWorker() {
  return parseWorkers()[0];
}

function startParseWorker() {
  const link = { worker: null, ready: Promise.resolve(false), waiting: new Map(), queued: [], next: 0 };
  if (typeof Worker !== 'function') return link;
  try {
    link.worker = new Worker(PARSE_WORKER_URL);
  } catch {
    return link;
  }
  let settle;
  link.ready = new Promise((resolve) => {
    settle = resolve;
  });
  // A worker that cannot load or fails later hands every file back to the old path.
  const giveUp = () => {
    settle(false);
    endParseWorker(link);
  };
  link.worker.onerror = giveUp;
  link.worker.onmessage = (event) => {
    const message = event.data || {};
    if (typeof message.ready === 'boolean') {
      if (!message.ready) giveUp();
      else settle(true);
    }
    if (message.read) readForWorker(link, message.read);
    if (!Array.isArray(message.parsed)) return;
    for (const answer of message.parsed) {
      const wait = link.waiting.get(answer.id);
      if (!wait) continue;
      link.waiting.delete(answer.id);
      if (answer.lost) wait.resolve(null);
      else if (Array.isArray(answer.faces)) wait.resolve(answer.faces);
      else wait.reject(answer.error);
    }
  };
  link.worker.postMessage({ probe: true });
  return link;
}

// A read the worker asks of the page, a large one or the small files of a batch: `read` answers it
// in one message where the bytes path would hand it over a few KiB at a time. The bytes are
// handed on, not copied.
function readForWorker(link, { id, path, ranges, files }) {
  (Array.isArray(files) ? readFiles(files) : gatherRead(path, ranges, false)).then(
    (parts) => {
      if (link.worker) link.worker.postMessage({ readDone: id, parts }, Array.from(new Set(parts.map((part) => part.buffer))));
    },
    (error) => {
      if (link.worker) link.worker.postMessage({ readDone: id, error: failText(error) });
    },
  );
}

// The faces of one file from a worker; null when this file is to be parsed here. Files asked of
// one worker in one turn go to it in one message.
function parseOn(link, path, size) {
  return new Promise((resolve, reject) => {
    if (!link.worker) return resolve(null);
    const id = ++link.next;
    link.waiting.set(id, { resolve, reject });
    if (!link.queued.length) {
      Promise.resolve().then(() => {
        const parse = link.queued;
        link.queued = [];
        if (link.worker) link.worker.postMessage({ parse });
        else for (const item of parse) link.waiting.delete(item.id);
      });
    }
    link.queued.push({ id, path, size });
  });
}

async function parseElsewhere(path, size) {
  const link = parseWorker();
  if (!(await link.ready) || !link.worker) return null;
  return parseOn(link, path, size);
}

// The scanner's parse of many files at once, when some worker serves: each batch goes whole to the
// next worker in turn, and answers, per file, the faces, false (the file cannot be parsed) or null
// (parse it here). Null when no worker serves.
async function manyParser() {
  const links = parseWorkers();
  const ready = await Promise.all(links.map((link) => link.ready));
  if (!ready.some(Boolean)) return null;
  return (items) => {
    const live = links.filter((link) => link.worker);
    if (!live.length) return items.map(() => null);
    const link = live[parseTurn++ % live.length];
    return Promise.all(items.map(({ path, size }) => parseOn(link, path, size).catch(() => false)));
  };
}
