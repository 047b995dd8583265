// The watch on "library.json", which the plug-in editions share: a rewrite by another program
// reaches the panel as the event `library` within about two seconds.

// mtimeMs of the library at this layer's last read or write; 0 keeps the watch idle.
let libStamp = 0;
// Own writes in flight, and a count of all of them, so a check that overlaps an own write never
// mistakes it for another program's.
let libSaving = 0;
let libWrites = 0;

async function libraryStamp() {
  const stat = await native('stat', { path: libFile });
  return (stat && stat.mtimeMs) || 0;
}

// The stored library for the panel's start: {library} with null when there is none, or {library:
// null, error} when "library.json" exists but cannot be read as a library, which the panel must
// then leave alone.
async function readLibrary() {
  const unreadable = (why) => ({ library: null, error: '资料库文件 ' + libFile + ' 读不出来：' + why });
  let text;
  try {
    text = await native('readText', { path: libFile });
  } catch (error) {
    return unreadable(errorText(error));
  }
  if (text === '') return { library: null };
  if (text === null || text === undefined) {
    // `readText` answers null both for a missing file and for one it cannot read.
    const stat = await native('stat', { path: libFile }).catch(() => null);
    return stat ? unreadable('不是能读的文本文件') : { library: null };
  }
  let library;
  try {
    library = JSON.parse(String(text).replace(/^\uFEFF/, ''));
  } catch {
    return unreadable('内容不是有效的 JSON');
  }
  if (!library || typeof library !== 'object' || Array.isArray(library)) return unreadable('内容不是资料库');
  return { library };
}

async function watchLibrary() {
  if (!libFile || !libStamp || libSaving) return;
  const writes = libWrites;
  const stamp = await libraryStamp();
  if (!stamp || stamp === libStamp || libSaving || writes !== libWrites) return;
  libStamp = stamp;
  const library = await readJSON(libFile);
  if (library !== null) event('library', library);
}

async function saveLibrary(library) {
  libSaving++;
  libWrites++;
  try {
    // The panel's copy of the library was made in this same turn of the page: the file's text is
    // written in a turn of its own, so that a library of thousands of tags never holds the page for
    // both at once.
    await new Promise((resolve) => setTimeout(resolve, 0));
    await writeText(libFile, JSON.stringify(library));
    libStamp = await libraryStamp();
  } finally {
    libSaving--;
  }
}

setInterval(() => watchLibrary().catch(() => {}), 2000);
