// The debounced save of the whole library, and the merge of a library that another program wrote.

const SAVE_DELAY = 400;

let saveTimer = null; // set while a save waits

// Every change to the library is followed by `save`; the library sent is the state when the timer
// runs out. A failed write is not retried: the next change writes everything again.
function save() {
  clearTimeout(saveTimer);
  saveTimer = setTimeout(() => {
    saveTimer = null;
    Host.call('saveLibrary', JSON.parse(JSON.stringify(lib))).catch((error) => {
      const text = '资料库保存失败：' + (error && error.message || error);
      // The toast comes with the list's drawing; without it the text still reaches the page log.
      if (typeof toast === 'function') toast(text);
      else console.warn(text);
    });
  }, SAVE_DELAY);
}

// The host layer saw "library.json" change on disk. While a save of ours waits, that save wins and
// the event is dropped; otherwise everything but our own view settings is taken over.
function mergeLibrary(data) {
  if (saveTimer !== null || !isObject(data)) return false;
  const settings = lib.settings;
  lib = layLibrary(data);
  lib.settings = settings;
  // The commercial-use marks and the drawing live in their own sources; the merge works without them.
  if (typeof markCom === 'function') {
    comIdx = null;
    markCom();
  }
  for (const id of [...S.tags]) if (!tagById(id)) S.tags.delete(id);
  if (typeof render === 'function') render();
  return true;
}

Host.on('library', mergeLibrary);
