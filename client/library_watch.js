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
    await writeText(libFile, JSON.stringify(library));
    libStamp = await libraryStamp();
  } finally {
    libSaving--;
  }
}

setInterval(() => watchLibrary().catch(() => {}), 2000);
