// Tags: finding or creating one by name, and the tag manager sheet (rename, recolour, delete and
// reorder). Rows name their tag by id and look it up at each action, since a library written by
// another program may replace every tag object while the sheet shows.

let dragId = null; // id of the tag row being dragged, null when no row drag started here

function tagIndex(id) {
  return Array.isArray(lib.tags) ? lib.tags.findIndex((tag) => isObject(tag) && tag.id === id) : -1;
}

// "t", the time in base 36 and a random number below 10,000 in base 36; drawn again while taken,
// since many tags made in one go share the same millisecond.
function newTagId() {
  let id;
  do id = 't' + Date.now().toString(36) + Math.floor(Math.random() * 10000).toString(36);
  while (tagById(id));
  return id;
}

// The first tag named exactly `name` (callers trim), else a new one at the end; the caller saves.
function ensureTag(name) {
  const found = libTags().find((tag) => tag.name === name);
  if (found) return found;
  if (!Array.isArray(lib.tags)) lib.tags = [];
  const tag = { id: newTagId(), name, c: PALETTE[lib.tags.length % PALETTE.length] };
  lib.tags.push(tag);
  return tag;
}

function tagCounts() {
  const counts = new Map();
  const fonts = isObject(lib.fonts) ? lib.fonts : {};
  for (const id of Object.keys(fonts)) {
    const rec = fonts[id];
    if (!isObject(rec) || !Array.isArray(rec.tags)) continue;
    for (const tag of new Set(rec.tags)) counts.set(tag, (counts.get(tag) || 0) + 1);
  }
  return counts;
}

const SWATCH = 'display:inline-block;flex:none;width:16px;height:16px;border-radius:50%;border:1px solid var(--line2);padding:0;background:';
const DELETE_ICON = '<svg class="ic" viewBox="0 0 16 16"><path d="M4.5 4.5l7 7M11.5 4.5l-7 7"/></svg>';

function tagRowHtml(tag, i, n) {
  const colour = tagPaint(tag, i);
  let h = '<div class="trow" draggable="true" data-id="' + esc(tag.id) + '">';
  h += '<span style="cursor:grab;color:var(--tx3)">⋮⋮</span>';
  h += '<button type="button" data-sw title="改颜色" style="' + SWATCH + colour + '"></button>';
  h += '<input type="text" data-name spellcheck="false" value="' + esc(tag.name) + '">';
  h += '<span style="color:var(--tx3);white-space:nowrap">' + n + ' 个</span>';
  h += '<button type="button" data-del title="删除标签">' + DELETE_ICON + '</button></div>';
  h += '<div id="pal' + i + '" data-id="' + esc(tag.id) + '">';
  for (const c of PALETTE) h += '<button type="button" data-pc="' + c + '" style="' + SWATCH + c + '"></button>';
  return h + '<input type="text" data-hex spellcheck="false" value="' + colour + '" style="width:80px"></div>';
}

function renderTags() {
  const list = pageEl('tlist');
  if (!list) return;
  const tags = libTags();
  if (!tags.length) {
    list.innerHTML = '<p class="hint">还没有标签。点「新建标签」，或在字体上右键加标签。</p>';
    return;
  }
  const counts = tagCounts();
  list.innerHTML = tags.map((tag, i) => tagRowHtml(tag, i, counts.get(tag.id) || 0)).join('');
}

function openTags() {
  pageEl('sheetTags').classList.add('show');
  renderTags();
}

function tagsShown() {
  return typeof document !== 'undefined' && Boolean(pageEl('sheetTags')?.classList.contains('show'));
}

// The tag of the row (or palette row) an event happened in, as the library holds it now.
function rowTag(el) {
  const holder = el.closest('[data-id]');
  return holder ? tagById(holder.dataset.id) : undefined;
}

function setTagColour(tag, c) {
  tag.c = c;
  save();
  render();
}

function onTagsClick(event) {
  const hit = (selector) => event.target.closest(selector);
  let el;
  if ((el = hit('[data-sw]'))) {
    const row = el.closest('.trow');
    const palette = row && row.nextElementSibling;
    if (palette) palette.classList.toggle('show');
  } else if ((el = hit('[data-pc]'))) {
    const tag = rowTag(el);
    if (!tag) return renderTags();
    setTagColour(tag, el.dataset.pc);
    renderTags();
  } else if ((el = hit('[data-del]'))) {
    const tag = rowTag(el);
    if (tag) deleteTag(tag.id);
    else renderTags();
  }
}

const HEX = /^#?([0-9a-fA-F]{6})$/;

function onTagsInput(event) {
  const el = event.target;
  const tag = rowTag(el);
  if (!tag) return;
  if (el.matches('[data-hex]')) {
    const m = HEX.exec(el.value.trim());
    if (!m) return;
    const row = el.parentElement.previousElementSibling;
    const swatch = row && row.querySelector('[data-sw]');
    if (swatch) swatch.style.background = '#' + m[1];
    setTagColour(tag, '#' + m[1]);
  } else if (el.matches('[data-name]')) {
    const name = el.value.trim();
    if (!name) return;
    tag.name = name;
    save();
    renderFilters();
  }
}

async function deleteTag(id) {
  const tag = tagById(id);
  if (!tag) return;
  const n = tagCounts().get(id) || 0;
  const confirmed = await dialog({
    title: '删除标签「' + tag.name + '」？',
    msg: n + ' 个字体会去掉这个标签，字体本身不受影响。',
    ok: '删除',
    danger: true,
  });
  if (confirmed !== true) return;
  const at = tagIndex(id);
  if (at >= 0) lib.tags.splice(at, 1);
  const fonts = isObject(lib.fonts) ? lib.fonts : {};
  for (const key of Object.keys(fonts)) {
    const rec = fonts[key];
    if (!isObject(rec) || !Array.isArray(rec.tags) || !rec.tags.includes(id)) continue;
    const kept = rec.tags.filter((t) => t !== id);
    if (kept.length) rec.tags = kept;
    else delete rec.tags;
  }
  S.tags.delete(id);
  save();
  renderTags();
  render();
}

function newTag() {
  ensureTag('新标签 ' + (libTags().length + 1));
  save();
  renderTags();
  render();
  const fields = pageEl('tlist').querySelectorAll('[data-name]');
  const last = fields[fields.length - 1];
  if (last) {
    last.focus();
    last.select();
  }
}

// Moves the dragged tag to the drop row's place: below it when moving down, above it when moving up.
function moveTag(fromId, toId) {
  const from = tagIndex(fromId);
  const to = tagIndex(toId);
  if (from < 0 || to < 0) return false;
  const [tag] = lib.tags.splice(from, 1);
  lib.tags.splice(to, 0, tag);
  tagsChanged();
  return true;
}

function clearDragMarks() {
  for (const row of pageEl('tlist').querySelectorAll('.trow.drag, .trow.over')) row.classList.remove('drag', 'over');
}

function onDragStart(event) {
  const row = event.target.closest && event.target.closest('.trow');
  if (!row) return;
  dragId = row.dataset.id;
  row.classList.add('drag');
  if (event.dataTransfer) {
    event.dataTransfer.effectAllowed = 'move';
    try {
      event.dataTransfer.setData('text/plain', String(tagIndex(dragId)));
    } catch (e) {
      // The drag works without the data; only other targets would read it.
    }
  }
}

function onDragOver(event) {
  const row = event.target.closest('.trow');
  if (!row || dragId === null) return;
  event.preventDefault();
  if (event.dataTransfer) event.dataTransfer.dropEffect = 'move';
  for (const other of pageEl('tlist').querySelectorAll('.trow.over')) if (other !== row) other.classList.remove('over');
  row.classList.add('over');
}

function onDrop(event) {
  const row = event.target.closest('.trow');
  const from = dragId;
  dragId = null;
  clearDragMarks();
  if (!row || from === null) return;
  event.preventDefault();
  if (!moveTag(from, row.dataset.id)) return;
  save();
  renderTags();
  render();
}

function onDragEnd() {
  dragId = null;
  clearDragMarks();
}

function bindTagManager() {
  const list = pageEl('tlist');
  list.addEventListener('click', onTagsClick);
  list.addEventListener('input', onTagsInput);
  list.addEventListener('dragstart', onDragStart);
  list.addEventListener('dragover', onDragOver);
  list.addEventListener('drop', onDrop);
  list.addEventListener('dragend', onDragEnd);
  pageEl('newTag').addEventListener('click', newTag);
}

// A library written by another program replaces the tag objects: the rows are rebuilt from it.
Host.on('library', () => {
  if (tagsShown()) renderTags();
});
