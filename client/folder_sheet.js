// The folder sheet 字体添加: the user's font folders (show or hide, activate or deactivate all their
// fonts, open, remove), the cloud-drive entries and adding folders. A folder change reaches the
// font list only through the rescan that 完成 starts.

// A folder was added, removed, shown or hidden since the sheet last rescanned.
let foldersDirty = false;
// Folder path -> whether it lies on a network volume or in a synchronised folder.
const remoteMap = new Map();
// The cloud-drive entries: fetched at the first showing, kept for the run (empty when that failed).
let clouds = [];
let cloudsAsked = false;
// The folders shown by the latest redraw, by row; a click resolves its folder record at once, so a
// later redraw can never point it at another folder.
let shownFolders = [];
// Folder records whose removal is under way: a second 移除 on the same row does nothing.
const removing = new Set();

const CLOUD_NOTE =
  '网盘里的字体需要先在网盘客户端里下载（或设成同步）到电脑。网盘里加了新字体，再下载一次，Glyphary下次扫描就会出现。';
const OPEN_TIP = '在文件管理器里打开这个文件夹';

// The settings' folder list itself, made an array when the file held something else.
function folderList() {
  if (!Array.isArray(settings.folders)) settings.folders = [];
  return settings.folders;
}

function sheetEl(tag, className, text) {
  const node = document.createElement(tag);
  if (className) node.className = className;
  if (text !== undefined) node.textContent = text;
  return node;
}

function sheetButton(className, text, title) {
  const node = sheetEl('button', className, text);
  node.type = 'button';
  if (title) node.title = title;
  return node;
}

// Folder prefix -> the indexes of the folders with that prefix, and the prefix lengths in order.
function prefixIndex(folders) {
  const byPrefix = new Map();
  folders.forEach((folder, i) => {
    const prefix = folderPrefix(folder);
    if (!byPrefix.has(prefix)) byPrefix.set(prefix, []);
    byPrefix.get(prefix).push(i);
  });
  const lengths = [...new Set([...byPrefix.keys()].map((prefix) => prefix.length))].sort((a, b) => a - b);
  return { byPrefix, lengths };
}

// Adds 1 to `into` for each folder that holds the file. A prefix ends with "/", so only the prefix
// lengths at which the file has a "/" are looked up.
function tallyFile(file, { byPrefix, lengths }, into) {
  for (const length of lengths) {
    if (length > file.length) break;
    if (file.charCodeAt(length - 1) !== 47) continue;
    const hits = byPrefix.get(file.slice(0, length));
    if (hits) for (const i of hits) into[i]++;
  }
}

// The file counts of the latest scan map for a folder list. The list is redrawn after every
// activation, which changes neither, so the pass over the map is made once per scan and list.
let fileCountCache = { map: null, key: '', n: [] };

// n: the distinct folder-font files of the scan map in each folder, in one pass over the map;
// installed: those the system has installed already (never activated here); on: the paths of
// `active` in each folder.
function folderCounts(folders) {
  const index = prefixIndex(folders);
  const key = JSON.stringify(folders.map(folderPrefix));
  if (fileCountCache.map !== scanned || fileCountCache.key !== key) {
    const n = new Array(folders.length).fill(0);
    const installed = new Array(folders.length).fill(0);
    let last = null;
    for (const face of scanned.values()) {
      const file = face && face.file;
      // The scan map takes in every face of a file together, so counting a file where its run of
      // faces starts counts it once, without a set of every file seen.
      if (typeof file !== 'string' || file === last) continue;
      last = file;
      tallyFile(file, index, systemFontFile(file) ? installed : n);
    }
    fileCountCache = { map: scanned, key, n, installed };
  }
  const on = new Array(folders.length).fill(0);
  for (const file of new Set(activeList())) if (typeof file === 'string') tallyFile(file, index, on);
  return { n: fileCountCache.n, installed: fileCountCache.installed, on };
}

function folderName(path) {
  return path.split(/[/\\]/).pop() || path;
}

function folderRow(folder, i, n, on, installed) {
  const row = sheetEl('div', 'frow2');
  row.dataset.i = String(i);
  const check = sheetEl('input', 'fon');
  check.type = 'checkbox';
  check.checked = folder.on === true;
  check.title = '在列表里显示这个文件夹的字体';
  row.appendChild(check);

  const name = sheetEl('span', 'p', folderName(folder.path));
  name.title = folder.path;
  if (typeof folder.src === 'string' && folder.src) {
    name.appendChild(sheetEl('span', 'tag ' + folder.src, folder.src === 'baidu' ? '百度网盘' : '夸克网盘'));
  } else if (remoteMap.get(folder.path) === true) {
    name.appendChild(sheetEl('span', 'tag', '网络'));
  }
  row.appendChild(name);
  row.appendChild(sheetEl('span', 's', folder.path));
  const counts = n + ' 个字体，已临时启用 ' + on + ' 个' + (installed ? '；另有 ' + installed + ' 个系统已安装' : '');
  row.appendChild(sheetEl('span', 's', folder.on === true ? counts : '已隐藏'));

  const busy = removing.has(folder);
  const buttons = [];
  if (folder.on === true && on < n) buttons.push(sheetButton('fen', '全部启用'));
  if (on > 0) buttons.push(sheetButton('foff', '停用'));
  buttons.push(sheetButton('fopen', '打开', OPEN_TIP));
  buttons.push(sheetButton('fdel', '移除'));
  for (const b of buttons) {
    b.disabled = busy;
    row.appendChild(b);
  }
  check.disabled = busy;
  return row;
}

// The sheet sits in the middle of the window: a list that got shorter would move 完成 (and every
// row) under the pointer, and the next click would miss. While the sheet shows, its box keeps the
// height it had; it may grow, and takes its own height again when the sheet opens next.
function holdSheetHeight(list) {
  const sheet = byId('cSettings');
  const box = list.closest('.box');
  if (!sheet || !box) return;
  if (!sheet.classList.contains('show')) {
    box.style.minHeight = '';
    return;
  }
  // Never beyond the box's own limit, should the window get lower meanwhile.
  box.style.minHeight = 'min(' + box.getBoundingClientRect().height + 'px, 88vh)';
}

function renderFolders() {
  const list = byId('cFlist');
  if (!list) return;
  wireFolderList(list);
  holdSheetHeight(list);
  const folders = fontFolders();
  shownFolders = folders;
  if (!folders.length) {
    list.replaceChildren(sheetEl('div', 'fempty', '还没有添加。点上面的按钮选一个放字体的文件夹。'));
    return;
  }
  const { n, installed, on } = folderCounts(folders);
  const rows = document.createDocumentFragment();
  folders.forEach((folder, i) => rows.appendChild(folderRow(folder, i, n[i], on[i], installed[i])));
  list.replaceChildren(rows);
}

let folderListWired = false;

function wireFolderList(list) {
  if (folderListWired) return;
  folderListWired = true;
  list.addEventListener('change', (e) => {
    const folder = rowFolder(e.target);
    if (!folder || !e.target.classList.contains('fon')) return;
    folder.on = e.target.checked;
    foldersDirty = true;
    saveSettingsLater();
    renderFolders();
  });
  list.addEventListener('click', (e) => {
    const target = e.target.closest('button');
    const folder = target && rowFolder(target);
    if (!folder || target.disabled) return;
    if (target.classList.contains('fopen')) openFolder(folder);
    else if (target.classList.contains('fdel')) removeFolder(folder);
    else if (target.classList.contains('fen')) enableAll(folder, target);
    else if (target.classList.contains('foff')) switchOff(folder);
  });
}

function rowFolder(node) {
  const row = node.closest('.frow2');
  return row ? shownFolders[Number(row.dataset.i)] || null : null;
}

function openFolder(folder) {
  native('openDir', { path: folder.path }).catch((error) => toastBar(failText(error)));
}

async function removeFolder(folder) {
  if (removing.has(folder)) return;
  removing.add(folder);
  renderFolders();
  try {
    await deactivate(folder);
  } catch (error) {
    // The files have left `active` in memory; the save below writes that too.
    toastBar(failText(error));
  }
  removing.delete(folder);
  const folders = folderList();
  const at = folders.indexOf(folder);
  if (at >= 0) folders.splice(at, 1);
  foldersDirty = true;
  saveSettingsLater();
  renderFolders();
}

function enableAll(folder, target) {
  target.disabled = true;
  target.textContent = '启用中…';
  // Also redrawn when there was nothing to enable, which leaves the list as it was.
  enableFolder(folder).then(renderFolders, (error) => {
    toastBar(failText(error));
    renderFolders();
  });
}

async function switchOff(folder) {
  try {
    await deactivate(folder);
  } catch (error) {
    renderFolders();
    toastBar(failText(error));
    return;
  }
  renderFolders();
  toastBar('已停用。设计软件里的字体菜单要重启软件后才会去掉它们');
}

// Unregisters the folder's active files and drops them from `active` whatever the rows said: a
// file that failed to unregister is gone at logout anyway.
async function deactivate(folder) {
  const paths = activeList().filter((file) => inFolder(file, folder));
  if (paths.length) await native('fontOff', { paths }).catch(() => {});
  const gone = new Set(paths);
  settings.active = activeList().filter((file) => !gone.has(file));
  try {
    await saveSettings();
  } finally {
    pushExt();
  }
}

async function addFolders(src, dir) {
  let picked;
  try {
    picked = await native('pickFolders', {
      title: src ? '选择网盘下载到本机的字体文件夹（可多选）' : '选择字体文件夹（可多选）',
      dir: dir || '',
    });
  } catch (error) {
    console.warn('选择文件夹失败：' + failText(error));
    return;
  }
  if (!Array.isArray(picked) || !picked.length) return;
  for (const path of picked) {
    if (typeof path !== 'string' || path === '') continue;
    const folders = folderList();
    if (folders.some((folder) => folder && folder.path === path)) continue;
    const folder = { path, on: true };
    if (src) folder.src = src;
    folders.push(folder);
    remoteMap.set(path, (await native('remote', { path }).catch(() => false)) === true);
  }
  foldersDirty = true;
  try {
    await saveSettings();
  } catch (error) {
    renderFolders();
    toastBar('client.json 没有保存：' + failText(error));
    return;
  }
  renderFolders();
  toastBar('点「完成」后开始扫描');
}

// A download folder under the home folder reads "~/…".
function homeShort(dir) {
  const home = info && typeof info.home === 'string' ? info.home.replace(/\/+$/, '') : '';
  return home && dir.startsWith(home + '/') ? '~' + dir.slice(home.length) : dir;
}

function cloudEntry(entry, i) {
  const kind = String(entry.kind);
  const dir = typeof entry.dir === 'string' ? entry.dir : '';
  const node = sheetEl('div', 'cloud');
  node.dataset.i = String(i);
  node.setAttribute('role', 'button');
  node.tabIndex = 0;
  node.appendChild(sheetEl('span', 'ic ' + kind, kind === 'baidu' ? '百' : '夸'));
  const text = sheetEl('span', 't');
  text.appendChild(sheetEl('b', '', typeof entry.name === 'string' ? entry.name : ''));
  const sub = sheetEl('span', '', entry.installed === true
    ? '下载到本机后选它' + (dir ? '：' + homeShort(dir) : '')
    : '没有检测到客户端，装好后下载字体文件夹再选');
  sub.title = dir;
  text.appendChild(sub);
  node.appendChild(text);
  if (entry.installed === true) node.appendChild(sheetButton('open', '打开网盘'));
  node.appendChild(sheetEl('span', 'go', '选择…'));
  return node;
}

function renderClouds() {
  const box = byId('cClouds');
  if (!box) return;
  wireClouds(box);
  if (!cloudsAsked) {
    cloudsAsked = true;
    native('cloudDirs', {}).then(
      (list) => {
        clouds = Array.isArray(list) ? list.filter((entry) => entry && typeof entry === 'object') : [];
        renderClouds();
      },
      () => {},
    );
  }
  const parts = document.createDocumentFragment();
  clouds.forEach((entry, i) => parts.appendChild(cloudEntry(entry, i)));
  parts.appendChild(sheetEl('div', 'cnote', CLOUD_NOTE));
  box.replaceChildren(parts);
}

let cloudsWired = false;

function wireClouds(box) {
  if (cloudsWired) return;
  cloudsWired = true;
  const entryOf = (node) => {
    const card = node.closest('.cloud');
    return card ? clouds[Number(card.dataset.i)] || null : null;
  };
  const pick = (entry) => addFolders(String(entry.kind), typeof entry.dir === 'string' ? entry.dir : '');
  box.addEventListener('click', (e) => {
    const entry = entryOf(e.target);
    if (!entry) return;
    if (e.target.closest('.open')) {
      native('openCloud', { kind: entry.kind }).catch((error) => toastBar(failText(error)));
      return;
    }
    pick(entry);
  });
  box.addEventListener('keydown', (e) => {
    if (e.key !== 'Enter' && e.key !== ' ') return;
    if (!e.target.classList.contains('cloud')) return;
    const entry = entryOf(e.target);
    if (!entry) return;
    e.preventDefault();
    pick(entry);
  });
}

function openSettings() {
  const sheet = byId('cSettings');
  if (!sheet) return;
  renderFolders();
  renderClouds();
  sheet.classList.add('show');
}

// A load already running was started with the folder list of its time: the rescan waits for it
// and then starts its own, so the change that 完成 stands for is in the result. The panel tells
// the outcome when the list arrives, with the number of families: one 扫描完成 is enough.
async function rescanAll() {
  toastBar('正在扫描字体文件夹…');
  try {
    while (scanning) await scanning.catch(() => {});
    const result = await loadFonts(false);
    hideToastBar();
    event('fams', result);
    renderFolders();
  } catch (error) {
    // The change is still to be scanned: the next 完成 tries again.
    foldersDirty = true;
    toastBar(failText(error));
  }
}

// At start: which folders are remote, asked all at once; each answer shows at the next redraw.
function askRemotes() {
  for (const folder of fontFolders()) {
    const path = folder.path;
    native('remote', { path }).then((answer) => remoteMap.set(path, answer === true), () => {});
  }
}
