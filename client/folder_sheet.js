// The folder sheet 字体添加. This build carries its skeleton (built with the window chrome) but not
// the folder list, the cloud-drive entries or adding folders.

// A folder was added, removed, shown or hidden since the sheet last rescanned.
let foldersDirty = false;

function renderFolders() {}

function renderClouds() {}

function openSettings() {
  toastBar(notBuilt('字体添加').message);
}

function addFolders(src, dir) {
  toastBar(notBuilt('添加字体文件夹').message);
}

function rescanAll() {
  toastBar(notBuilt('扫描字体文件夹').message);
}
