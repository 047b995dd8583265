// The panel's two pop-up menus (the "⋯" menu of the head and a family's context menu): placing
// them, closing them, and the "⋯" menu's actions. bindMenus also binds the sheets' close buttons,
// the tag manager and the batch-tagging sheet.

const PALETTE = ['#e5484d', '#f76b15', '#f2b84b', '#4fbf7a', '#12a594', '#3e8ed0', '#5b8cff', '#8e4ec6', '#d6409f', '#8d8d8d'];

const MENU_MARGIN = 6;
const MENU_WIDTH = 200; // assumed while a menu measures 0

// Where a menu of size w x h opened at (x, y) goes in a viewport of vw x vh: 6 px from the right
// and bottom edges, and never above or left of 6 px.
function menuSpot(x, y, w, h, vw, vh) {
  return {
    left: Math.max(MENU_MARGIN, Math.min(x, vw - w - MENU_MARGIN)),
    top: Math.max(MENU_MARGIN, Math.min(y, vh - h - MENU_MARGIN)),
  };
}

function place(menu, x, y) {
  menu.classList.add('show');
  const w = menu.offsetWidth || MENU_WIDTH;
  const h = menu.offsetHeight || 0;
  const spot = menuSpot(x, y, w, h, window.innerWidth, window.innerHeight);
  menu.style.left = spot.left + 'px';
  menu.style.top = spot.top + 'px';
}

function closeMenus() {
  for (const menu of document.querySelectorAll('.menu')) menu.classList.remove('show');
}

// Hides every sheet. The dialog loses its handlers as well, so that its question, unanswered,
// can never be answered by a later dialog's buttons.
function closeSheets() {
  if (dropDialog) dropDialog();
  for (const sheet of document.querySelectorAll('.sheet')) sheet.classList.remove('show');
}

// A press outside the menus closes them; a press on a "⋯" button leaves that to its click, which
// builds the new menu.
function onPagePress(event) {
  const target = event.target;
  if (!(target instanceof Element)) return;
  if (target.closest('.menu, #moreBtn, [data-menu]')) return;
  closeMenus();
}

function onMoreBtn() {
  const more = pageEl('more');
  if (more.classList.contains('show')) {
    closeMenus();
    return;
  }
  closeMenus();
  const box = pageEl('moreBtn').getBoundingClientRect();
  place(more, box.right - MENU_WIDTH, box.bottom + 4);
}

function rescanFonts() {
  toast('正在重新扫描字体…');
  Host.call('rescan', {}).catch((error) => toast(errorText(error), 3000));
}

function showAbout() {
  dialog({
    title: 'Glyphary ' + version,
    msg: '字体管理面板 · 当前在 ' + esc(hostName) + ' 中运行<br>资料库（标签、收藏、别名）在本机各个设计软件里共用。<br>共 ' +
      famList().length + ' 个字体家族。',
    ok: '好',
    alone: true,
  });
}


const MORE_ACTIONS = {
  tags: () => openTags(),
  txt: () => openTxtSheet(),
  rescan: rescanFonts,
  export: () => exportLibrary(),
  import: () => importLibrary(),
  update: () => manualUpdate(),
  tour: () => showTour(),
  about: showAbout,
};

// Items the host layer puts into the menu carry their own handlers; here they only close it.
function onMoreClick(event) {
  const item = event.target.closest('[data-a]');
  if (!item) return;
  closeMenus();
  const action = Object.prototype.hasOwnProperty.call(MORE_ACTIONS, item.dataset.a) ? MORE_ACTIONS[item.dataset.a] : null;
  if (action) action();
}

function onCloseClick(event) {
  if (event.target.closest('[data-close]')) closeSheets();
}

function bindMenus() {
  document.addEventListener('mousedown', onPagePress, true);
  pageEl('moreBtn').addEventListener('click', onMoreBtn);
  pageEl('more').addEventListener('click', onMoreClick);
  pageEl('ctx').addEventListener('click', onCtxClick);
  document.addEventListener('click', onCloseClick);
  bindTagManager();
  bindBatchSheet();
}
