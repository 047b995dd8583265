// Backing the library up into one JSON file, and bringing such a file back merged into the current
// library or replacing it. The host layer shows the save and open dialogs and writes or reads the file.

const NOT_EXPORT = '不是Glyphary导出的文件';
const NOT_IMPORTED = '资料库读不出来，这次没有导入。';
const NOT_EXPORTED = '资料库读不出来，这次没有导出。';

function exportData() {
  return { app: 'Glyphary', type: 'library', exported: new Date(Date.now()).toISOString(), library: lib };
}

async function exportLibrary() {
  // The panel holds only the defaults then: a backup of those would pass for the user's library.
  if (libUnreadable) {
    toast(NOT_EXPORTED, 3000);
    return;
  }
  let json;
  try {
    json = JSON.stringify(exportData(), null, 1);
  } catch (error) {
    toast(errorText(error), 3000);
    return;
  }
  try {
    const reply = await Host.call('exportLib', { json });
    if (isObject(reply) && reply.name != null) toast('已导出 ' + reply.name);
  } catch (error) {
    toast(errorText(error), 3000);
  }
}

// The file's tags and font records when the text is an export (or any JSON of that shape), else null.
function readExport(text) {
  if (typeof text !== 'string') return null;
  let data;
  try {
    data = JSON.parse(text);
  } catch {
    return null;
  }
  const library = own(data, 'library');
  const tags = own(library, 'tags');
  const fonts = own(library, 'fonts');
  if (!Array.isArray(tags) || !isObject(fonts)) return null;
  // No export nests deeply; such a library could neither be drawn nor saved again.
  return nestsWithin(library, LIBRARY_DEPTH_MAX) ? { tags, fonts } : null;
}

// Only tags with a text id and a text name take part in a merge; anything else in the file is noise.
function isTag(tag) {
  return isObject(tag) && typeof tag.id === 'string' && typeof tag.name === 'string';
}

// A copy made of own keys only: assigning a key "__proto__" would set the prototype instead.
function ownCopy(object) {
  const copy = {};
  if (isObject(object)) for (const key of Object.keys(object)) put(copy, key, object[key]);
  return copy;
}

function hasText(value) {
  return typeof value === 'string' && value !== '';
}

// A count of the wrong type, negative or not finite counts as none.
function countOf(value) {
  return typeof value === 'number' && Number.isFinite(value) && value > 0 ? value : 0;
}

// The current library with the file's tags and records merged in, as a new object; `current` is
// left as it is, so a failure half-way changes nothing.
function mergedLibrary(current, file) {
  const tags = Array.isArray(current.tags) ? current.tags.slice() : [];
  const ids = new Set(); // ids of the tags that take part
  const byName = new Map(); // tag name -> id of the first tag bearing it
  // Tag ids as the accessors see them: any tag object's id.
  const known = new Set();
  for (const tag of tags) {
    if (!isObject(tag)) continue;
    known.add(tag.id);
    if (!isTag(tag)) continue;
    ids.add(tag.id);
    if (!byName.has(tag.name)) byName.set(tag.name, tag.id);
  }
  for (const tag of file.tags) {
    if (!isTag(tag) || ids.has(tag.id) || byName.has(tag.name)) continue;
    tags.push(tag);
    ids.add(tag.id);
    known.add(tag.id);
    byName.set(tag.name, tag.id);
  }
  const translate = new Map();
  for (const tag of file.tags) {
    if (!isTag(tag) || translate.has(tag.id)) continue;
    const to = byName.get(tag.name);
    if (to !== undefined) translate.set(tag.id, to);
  }

  const fonts = ownCopy(current.fonts);
  for (const id of Object.keys(file.fonts)) {
    const from = isObject(file.fonts[id]) ? file.fonts[id] : {};
    const rec = ownCopy(own(fonts, id));
    if (hasText(own(from, 'alias')) && !hasText(own(rec, 'alias'))) put(rec, 'alias', from.alias);
    if (own(from, 'fav') === true) put(rec, 'fav', true);
    if (hasText(own(from, 'st')) && !hasText(own(rec, 'st'))) put(rec, 'st', from.st);
    put(rec, 'used', Math.max(countOf(own(rec, 'used')), countOf(own(from, 'used'))));
    const mine = own(rec, 'tags');
    const theirs = own(from, 'tags');
    const list = new Set(Array.isArray(mine) ? textIds(mine) : []);
    if (Array.isArray(theirs)) for (const tagId of textIds(theirs)) list.add(translate.has(tagId) ? translate.get(tagId) : tagId);
    const kept = [...list].filter((tagId) => known.has(tagId));
    if (kept.length) put(rec, 'tags', kept);
    else delete rec.tags;
    put(fonts, id, rec);
  }
  const next = ownCopy(current);
  next.tags = tags;
  next.fonts = fonts;
  return next;
}

// The file's tags and records with the current first-seen times and settings; nothing else of
// either side (the commercial-use cache included). Tag ids that are not texts are dropped.
function replacedLibrary(current, file) {
  const fonts = ownCopy(file.fonts);
  for (const id of Object.keys(fonts)) {
    const rec = fonts[id];
    if (!isObject(rec) || !Array.isArray(rec.tags)) continue;
    const ids = textIds(rec.tags);
    if (ids.length === rec.tags.length) continue;
    const copy = ownCopy(rec);
    if (ids.length) copy.tags = ids;
    else delete copy.tags;
    put(fonts, id, copy);
  }
  return { v: 1, tags: file.tags, fonts, first: current.first, settings: current.settings };
}

// Merges or replaces into the library current now. The result is writable again: both the file's
// library and the current one nest within LIBRARY_DEPTH_MAX (checked as they were read), and the
// merge builds nothing deeper of them. False when the file cannot be taken; the library is then
// unchanged.
function applyImport(file, replace) {
  let next;
  try {
    next = replace ? replacedLibrary(lib, file) : mergedLibrary(lib, file);
  } catch (error) {
    console.warn('import refused: ' + errorText(error));
    return false;
  }
  lib = next;
  for (const id of [...S.tags]) if (!tagById(id)) S.tags.delete(id);
  return true;
}

async function importLibrary() {
  // Nothing can be saved over a library file that could not be read, so an import would be lost
  // at the next start while the panel said it was done: say so before any file is chosen.
  if (libUnreadable) {
    toast(NOT_IMPORTED, 3000);
    return;
  }
  let reply;
  try {
    reply = await Host.call('importLib', {});
  } catch (error) {
    toast(errorText(error), 3000);
    return;
  }
  if (!isObject(reply) || reply.json === null || reply.json === undefined || reply.json === '') return;
  const file = readExport(reply.json);
  if (!file) {
    toast(NOT_EXPORT);
    return;
  }
  const merge = await dialog({
    title: '导入资料库',
    msg: '文件里有 ' + file.tags.length + ' 个标签、' + Object.keys(file.fonts).length + ' 个字体的记录。<br>'
      + '「合并」：保留现有内容，补上文件里的标签和记录。<br>「替换」：用文件内容替换现有资料库。',
    ok: '合并',
  });
  if (merge === null) {
    const replace = await dialog({
      title: '改为替换？',
      msg: '替换会清掉现在的全部标签、收藏和别名，不能撤销。',
      ok: '替换',
      danger: true,
    });
    if (replace === null) return;
  }
  // A library event during the dialogs replaced `lib`: the import goes into that one.
  if (!applyImport(file, merge === null)) {
    toast(NOT_EXPORT);
    return;
  }
  save();
  // With thousands of tags the merge and the drawing each hold the page's thread a good while: the
  // drawing waits for a task of its own, so that the page answers in between.
  await nextTask();
  render();
  toast('已导入');
}

function nextTask() {
  return new Promise((resolve) => setTimeout(resolve, 0));
}
