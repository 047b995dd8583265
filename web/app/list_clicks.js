// Clicks in the font list, taken at the list itself since its rows come and go.

function toggleFav(fam) {
  const rec = meta(fam.id);
  // Un-starring leaves false in place, as the other editions sharing the file expect.
  const fav = rec.fav !== true;
  rec.fav = fav;
  save();
  render();
  toast(fav ? '已收藏' : '已取消收藏');
}

function onListClick(event) {
  const row = event.target.closest('.row');
  const fam = row && byId.get(row.dataset.id);
  if (!fam) return;
  const hit = (selector) => event.target.closest(selector);
  let el;
  if (hit('[data-fav]')) {
    toggleFav(fam);
  } else if ((el = hit('[data-menu]'))) {
    select(fam.id, false);
    const box = el.getBoundingClientRect();
    openCtx(fam, box.left, box.bottom);
  } else if (hit('[data-open]')) {
    if (S.open.has(fam.id)) S.open.delete(fam.id);
    else S.open.add(fam.id);
    renderList();
  } else if ((el = hit('[data-face]'))) {
    const face = famFaces(fam)[Number(el.dataset.face)];
    if (!isObject(face) || typeof face.ps !== 'string') return;
    select(fam.id, false);
    S.selFace = face.ps;
    markFace(el);
    apply(fam, face, false);
  } else {
    select(fam.id, false);
    apply(fam, null, false);
  }
}

// The system's own menu never shows over the row's.
function onListMenu(event) {
  const row = event.target.closest('.row');
  if (!row) return;
  event.preventDefault();
  const fam = byId.get(row.dataset.id);
  if (!fam) return;
  select(fam.id, false);
  openCtx(fam, event.clientX, event.clientY);
}

function bindListClicks() {
  const list = pageEl('list');
  list.addEventListener('click', onListClick);
  list.addEventListener('contextmenu', onListMenu);
}
