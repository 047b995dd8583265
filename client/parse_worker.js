// The scanner's parse off the page's script thread: a Worker of "scan-worker.js" holds the font
// core and reads the bytes it needs over the host's bytes path, so a cold scan of thousands of
// files leaves the panel free to paint its progress. Without a Worker, or when the host does not
// serve the bytes path, `parseElsewhere` answers null and the scanner parses here as before; so
// does a file whose bytes the path lost. Large reads the worker hands back to the page's `read`.

const PARSE_WORKER_URL = '../scan-worker.js';
// {worker, ready: Promise of bool, waiting: id -> {resolve, reject}, queued, next}; made once.
let parseLink = null;

function parseWorker() {
  if (parseLink) return parseLink;
  const link = { worker: null, ready: Promise.resolve(false), waiting: new Map(), queued: [], next: 0 };
  parseLink = link;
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
    if (link.worker) link.worker.terminate();
    link.worker = null;
    for (const wait of link.waiting.values()) wait.resolve(null);
    link.waiting.clear();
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

// A large read the worker asks of the page: `read` answers it in one message where the bytes path
// would hand it over a few KiB at a time. The bytes are handed on, not copied.
function readForWorker(link, { id, path, ranges }) {
  gatherRead(path, ranges, false).then(
    (parts) => {
      if (link.worker) link.worker.postMessage({ readDone: id, parts }, Array.from(new Set(parts.map((part) => part.buffer))));
    },
    (error) => {
      if (link.worker) link.worker.postMessage({ readDone: id, error: failText(error) });
    },
  );
}

// The faces of one file from the worker; null when this file is to be parsed here. Files asked for
// in one turn go to the worker in one message.
async function parseElsewhere(path, size) {
  const link = parseWorker();
  if (!(await link.ready) || !link.worker) return null;
  return new Promise((resolve, reject) => {
    const id = ++link.next;
    link.waiting.set(id, { resolve, reject });
    if (!link.queued.length) {
      Promise.resolve().then(() => {
        const parse = link.queued;
        link.queued = [];
        if (link.worker) link.worker.postMessage({ parse });
      });
    }
    link.queued.push({ id, path, size });
  });
}
