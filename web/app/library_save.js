// The debounced save of the whole library, and the merge of a library that another program wrote.

const SAVE_DELAY = 400;

let saveTimer = null; // set while a save waits
// The last save sent. Writes run in parallel on the native side, so each save goes out only after
// the one before it has finished: an older library can never land over a newer one.
let lastSave = Promise.resolve(true);

// Every change to the library is followed by `save`; the library sent is the state when the timer
// runs out. A failed write is not retried: the next change writes everything again. Nothing is
// written over a library file that could not be read.
function save() {
  clearTimeout(saveTimer);
  saveTimer = null;
  if (libUnreadable) return;
  saveTimer = setTimeout(() => {
    saveTimer = null;
    sendSave();
  }, SAVE_DELAY);
}

// Sends a waiting save at once (before the process may end, e.g. for a self-update); resolves true
// when it was written or none waited, false when the write failed (already toasted).
function flushSave() {
  if (saveTimer === null) return lastSave;
  clearTimeout(saveTimer);
  saveTimer = null;
  return sendSave();
}

// Saves sent and not yet finished, the one under way included.
let pendingSaves = 0;

function sendSave() {
  const failed = (error) => {
    const text = '资料库保存失败：' + errorText(error);
    console.warn(text);
    toast(text);
    return false;
  };
  // With no save before it, this one goes out at once, and the bridge copies the library before any
  // other task can change it. One that must wait for another takes its own copy now; a value JSON
  // cannot write (too deep) must say so instead of failing in a timer unseen.
  const direct = pendingSaves === 0;
  let copy = lib;
  if (!direct) {
    try {
      copy = JSON.parse(JSON.stringify(lib));
    } catch (error) {
      return Promise.resolve(failed(error));
    }
  }
  pendingSaves++;
  const send = () => new Promise((resolve) => resolve(Host.call('saveLibrary', copy))).then(() => true, failed);
  lastSave = (direct ? send() : lastSave.then(send)).finally(() => {
    pendingSaves--;
  });
  return lastSave;
}

// The host layer saw "library.json" change on disk. While a save of ours waits, that save wins and
// the event is dropped; otherwise everything but our own view settings is taken over. A library
// the page could not use is dropped too.
function mergeLibrary(data) {
  if (saveTimer !== null || !isObject(data) || !nestsWithin(data, LIBRARY_DEPTH_MAX)) return false;
  if (!libInstalled) {
    // Read after the `init` reply's library, so it is the newer one: boot takes it over.
    heldLibrary = data;
    return false;
  }
  takeOver(data);
  // The taken-over library brings its own commercial-use list: mark again from it.
  comIdx = null;
  markCom();
  for (const id of [...S.tags]) if (!tagById(id)) S.tags.delete(id);
  render();
  return true;
}

Host.on('library', mergeLibrary);
