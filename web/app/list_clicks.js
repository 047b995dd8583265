// Clicks in the font list, taken at the list itself since its rows come and go: the style-count
// button expands or folds the family's style lines.

function onListClick(event) {
  const row = event.target.closest('.row');
  const fam = row && byId.get(row.dataset.id);
  if (!fam) return;
  if (event.target.closest('[data-open]')) {
    if (S.open.has(fam.id)) S.open.delete(fam.id);
    else S.open.add(fam.id);
    renderList();
  }
}

function bindListClicks() {
  pageEl('list').addEventListener('click', onListClick);
}
