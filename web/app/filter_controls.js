// What the search field, view tabs, filter area, sort select and count line do when used. Their
// drawing lives with the list; the handlers here change the view state and refilter.

const SEARCH_DELAY = 120;

let searchTimer = null;

// Drawing and the commands of other panel parts (tag manager, document fonts, notice) come with
// their own sources and are called only when present; the state changes either way.
function pageEl(id) {
  return document.getElementById(id);
}

function librarySettings() {
  if (!isObject(lib.settings)) lib.settings = {};
  return lib.settings;
}

function flip(set, key) {
  if (set.has(key)) set.delete(key);
  else set.add(key);
}

// Start over from the top: the drawing keeps the scroll position, which may not fit the new list.
function refilter() {
  const list = pageEl('list');
  if (list) list.scrollTop = 0;
  render();
  if (list) list.scrollTop = 0;
}

function showClear(shown) {
  pageEl('qx')?.classList.toggle('show', shown);
}

function onSearchInput() {
  const field = pageEl('q');
  showClear(field.value !== '');
  clearTimeout(searchTimer);
  searchTimer = setTimeout(() => {
    searchTimer = null;
    S.q = field.value.trim();
    refilter();
  }, SEARCH_DELAY);
}

function clearSearchField() {
  clearTimeout(searchTimer);
  searchTimer = null;
  const field = pageEl('q');
  if (field) field.value = '';
  showClear(false);
  S.q = '';
}

function onSearchClear(event) {
  event?.preventDefault();
  clearSearchField();
  refilter();
}

function chooseView(key) {
  if (!VIEWS.some((v) => v.key === key)) return;
  S.view = key;
  refilter();
  if (key === 'doc') loadDocFonts();
}

// Folding only hides the area; the list stays as it is. The group heads measure their groups,
// which cannot be done while folded, so unfolding draws the area again.
function toggleFold() {
  S.fold = !S.fold;
  librarySettings().fold = S.fold;
  save();
  renderViews();
  if (!S.fold) renderFilters();
}

function toggleLang(key) {
  flip(S.langs, key);
  refilter();
}

function toggleTag(id) {
  flip(S.tags, id);
  refilter();
}

function toggleLogic() {
  S.logic = S.logic === 'and' ? 'or' : 'and';
  refilter();
}

function toggleStyle(key) {
  flip(S.styles, key);
  refilter();
}

// The first time 可商用 is switched on, the commercial-use notice comes first; the filter goes on
// only when the notice is confirmed. Resolves once the filter is settled.
function toggleFeat(key) {
  if (key !== 'com' || S.feats.has(key) || librarySettings().comAck) {
    flip(S.feats, key);
    refilter();
    return Promise.resolve();
  }
  const notice = comAck();
  return Promise.resolve(notice).then((confirmed) => {
    if (!confirmed || S.feats.has('com')) return;
    S.feats.add('com');
    refilter();
  });
}

function clearGroup(key) {
  if (key === 'st') S.styles.clear();
  else if (key === 'ft') S.feats.clear();
  else return;
  refilter();
}

// "更多" / "收起": only the group's height changes, so the list is left alone.
function toggleGroupOpen(key) {
  if (key === 'tg') {
    toggleTagsOpen();
    return;
  }
  if (key !== 'st' && key !== 'ft') return;
  const settings = librarySettings();
  if (!isObject(settings.open)) settings.open = {};
  settings.open[key] = !settings.open[key];
  save();
  renderFilters();
}

function chooseSort(key) {
  if (!SORTS.some((s) => s.key === key)) return;
  S.sort = key;
  librarySettings().sort = key;
  save();
  refilter();
}

// "清除筛选": every narrowing goes; the view, the tag logic and the coverage set stay.
function clearAllFilters() {
  S.langs.clear();
  S.tags.clear();
  S.styles.clear();
  S.feats.clear();
  clearSearchField();
  S.cover = false;
  const cover = pageEl('cover');
  if (cover) cover.checked = false;
  refilter();
}

// Clicks inside the view tabs and the filter area, which are drawn again and again, are taken at
// their containers.
function onFilterClick(event) {
  const hit = (selector) => event.target.closest(selector);
  let el;
  if ((el = hit('#ftog'))) toggleFold();
  else if ((el = hit('[data-v]'))) chooseView(el.dataset.v);
  else if ((el = hit('[data-l]'))) toggleLang(el.dataset.l);
  else if ((el = hit('[data-tag]'))) toggleTag(el.dataset.tag);
  else if ((el = hit('#logic'))) toggleLogic();
  else if ((el = hit('[data-a="tags"]'))) openTags();
  else if ((el = hit('[data-st]'))) toggleStyle(el.dataset.st);
  else if ((el = hit('[data-ft]'))) toggleFeat(el.dataset.ft);
  else if ((el = hit('[data-clr]'))) clearGroup(el.dataset.clr);
  else if ((el = hit('[data-more]'))) toggleGroupOpen(el.dataset.more);
}

function onCountClick(event) {
  if (!event.target.closest('#clr')) return;
  event.preventDefault();
  clearAllFilters();
}

// Run once by boot, when the page's elements exist.
function bindFilterControls() {
  pageEl('q').addEventListener('input', onSearchInput);
  pageEl('qx').addEventListener('click', onSearchClear);
  pageEl('views').addEventListener('click', onFilterClick);
  pageEl('filters').addEventListener('click', onFilterClick);
  pageEl('sort').addEventListener('change', (event) => chooseSort(event.target.value));
  pageEl('count').addEventListener('click', onCountClick);
}
