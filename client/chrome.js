// The window chrome the host layer adds to the panel page: the title bar with the target, the theme
// button and the pin; the toast under it; the edge strip; the host's items of the "⋯" menu; the
// skeletons of the permission card and the two sheets. Also the switches behind them, each kept in
// "client.json" and passed to the native side.

const THEMES = { auto: '跟随系统', light: '日间', dark: '夜间' };
const THEME_ORDER = ['auto', 'light', 'dark'];

function themeLabel(theme) {
  return Object.prototype.hasOwnProperty.call(THEMES, theme) ? THEMES[theme] : THEMES.auto;
}

// 2 is the dark scheme, 4 the light one; "auto" follows the system's colour scheme.
function themeNo() {
  if (settings.theme === 'dark') return 2;
  if (settings.theme === 'light') return 4;
  const dark = typeof matchMedia === 'function' && matchMedia('(prefers-color-scheme: dark)').matches;
  return dark ? 2 : 4;
}

function cycleTheme() {
  const i = THEME_ORDER.indexOf(settings.theme);
  const theme = i < 0 ? 'auto' : THEME_ORDER[(i + 1) % THEME_ORDER.length];
  settings.theme = theme;
  saveSettingsLater();
  // The window's appearance can change what the media query says, so the number is sent again.
  native('theme', { mode: theme })
    .catch(() => {})
    .then(() => event('theme', themeNo()));
  event('theme', themeNo());
  renderBar();
  toastBar('外观：' + themeLabel(theme));
}

// The system's scheme matters whatever the setting: the panel gets the number either way.
function watchColourScheme() {
  if (typeof matchMedia !== 'function') return;
  const query = matchMedia('(prefers-color-scheme: dark)');
  const changed = () => event('theme', themeNo());
  if (typeof query.addEventListener === 'function') query.addEventListener('change', changed);
  else if (typeof query.addListener === 'function') query.addListener(changed);
}

// The latest request of each switch. A refusal puts the old state back only when no newer request
// has been made since; otherwise that one decides.
const switchSeq = { onTop: 0, dock: 0, closeToBg: 0 };

// Saves the switch and tells the native side; success shows only once the native side has taken
// it, and a refusal shows its reason and puts back what the window really has.
function setSwitch(key, on, redraw, okText) {
  const before = settings[key];
  const seq = ++switchSeq[key];
  settings[key] = on;
  saveSettingsLater();
  return native(key, { on }).then(
    () => {
      redraw();
      toastBar(okText);
    },
    (error) => {
      if (seq === switchSeq[key]) {
        settings[key] = before;
        saveSettingsLater();
      }
      redraw();
      toastBar(failText(error));
    },
  );
}

function setOnTop(on) {
  return setSwitch('onTop', on, renderBar, on ? '窗口已置顶' : '已取消置顶');
}

function setDock(on) {
  return setSwitch('dock', on, renderDockMi, on ? '已开启贴边隐藏：把窗口拖到屏幕边缘就行' : '已关闭贴边隐藏');
}

function setCloseToBg(on) {
  const redraw = () => {
    const box = byId('bgChk');
    if (box) box.checked = settings.closeToBg !== false;
  };
  return setSwitch('closeToBg', on, redraw, on ? '关闭窗口后会在' + BG_WHERE + '里继续运行' : '关闭窗口就直接退出');
}

function renderDockMi() {
  const item = byId('cDockMi');
  if (!item) return;
  item.innerHTML = ICONS.dock + '贴边自动隐藏<span class="k"></span>';
  item.querySelector('.k').textContent = settings.dock ? '已开' : '已关';
}

let toastTimer = 0;

// A newer toast replaces the shown one at once and gets the full time. Without the title bar the
// text still reaches the page log.
function toastBar(text) {
  const toast = byId('cToast');
  if (!toast) {
    console.warn(text);
    return;
  }
  toast.textContent = String(text);
  toast.classList.add('show');
  clearTimeout(toastTimer);
  toastTimer = setTimeout(() => toast.classList.remove('show'), 2500);
}

// Takes a toast down before its time, when what it announced is over and the panel says so.
function hideToastBar() {
  clearTimeout(toastTimer);
  byId('cToast')?.classList.remove('show');
}

// A press on the bar drags the window; the second press of a double click toggles maximisation.
// Buttons in the bar (the window buttons too) do neither.
function titleBar(bar) {
  if (!shellWindow()) return;
  bar.addEventListener('mousedown', (e) => {
    if (e.button !== 0) return;
    const button = e.target.closest('button');
    if (button && bar.contains(button)) return;
    const op = e.detail === 2 ? windowOp('toggleMaximize').then(renderMaxButton) : windowOp('startDragging');
    op.catch(() => {});
  });
}

function renderBar() {
  if (!byId('cbar')) return;
  const denied = Boolean(perm && perm.state === 'denied');
  const dot = byId('cDot');
  const name = byId('cTarget');
  if (dot && name) {
    if (!target) {
      name.textContent = '没有检测到 Photoshop、Illustrator、InDesign 或 CorelDRAW';
      dot.className = 'dot';
    } else {
      name.textContent = '应用到：' + String(target.name) + (denied ? '（没有权限）' : '');
      const kind = Object.prototype.hasOwnProperty.call(NAMES, target.kind) ? ' ' + target.kind : '';
      dot.className = 'dot' + kind + (denied ? ' bad' : '');
    }
  }
  const permButton = byId('cPermBtn');
  if (permButton) permButton.hidden = !denied;

  const theme = byId('cTheme');
  if (theme) {
    theme.innerHTML = settings.theme === 'light' ? ICONS.sun : settings.theme === 'dark' ? ICONS.moon : ICONS.auto;
    theme.title = '外观：' + themeLabel(settings.theme) + '（点一下切换）';
  }

  const pin = byId('cPin');
  if (pin) {
    pin.classList.toggle('on', Boolean(settings.onTop));
    pin.title = settings.onTop ? '取消窗口置顶' : '窗口置顶';
  }
}

// The chrome may be built before start-up has read "client.json"; what it shows is drawn again then.
function renderChrome() {
  renderBar();
  renderDockMi();
  renderWin();
}

function onClick(id, fn) {
  const el = byId(id);
  if (el) el.addEventListener('click', () => fn());
}

// While a shortcut is being recorded the keys belong to the recording; otherwise Escape closes the
// sheet 快捷键与后台运行 and every key still reaches the panel.
function chromeKey(e) {
  if (recording) {
    recordKey(e);
    return;
  }
  if (e.key !== 'Escape') return;
  const sheet = byId('cWinSet');
  if (sheet && sheet.classList.contains('show')) closeWinSet();
}

function wireWinSheet() {
  const sheet = byId('cWinSet');
  sheet.addEventListener('mousedown', (e) => {
    if (e.target === sheet) closeWinSet();
  });
  onClick('cWDone', closeWinSet);
  onClick('cQuit', () => native('quit').catch(() => {}));
  onClick('hkBtn', () => (recording ? stopRecord() : startRecord()));
  onClick('hkClr', () => stopRecord(''));
  const box = byId('bgChk');
  box.addEventListener('change', () => setCloseToBg(box.checked));
  window.addEventListener('keydown', chromeKey, true);
}

function wireMenu(more) {
  const actions = {
    clientSettings: openSettings,
    clientDock: () => setDock(!settings.dock),
    clientWin: openWinSet,
  };
  const items = menuItemElements();
  more.prepend(...items);
  for (const item of items) {
    const action = item.dataset && actions[item.dataset.a];
    if (!action) continue;
    item.addEventListener('click', () => {
      action();
      // The panel's own menu handler closes the menu too; doing it here as well is harmless.
      more.classList.remove('show');
    });
  }
}

function closeFolderSheet() {
  const sheet = byId('cSettings');
  if (sheet) sheet.classList.remove('show');
  folderSheetHidden();
}

// The panel hides every sheet on Escape and on its close buttons, the folder sheet too: however it
// goes, a folder change is scanned then, as 完成 does.
function folderSheetHidden() {
  if (!foldersDirty) return;
  foldersDirty = false;
  rescanAll();
}

function watchFolderSheet(sheet) {
  if (typeof MutationObserver !== 'function') return;
  new MutationObserver(() => {
    if (!sheet.classList.contains('show')) folderSheetHidden();
  }).observe(sheet, { attributes: true, attributeFilter: ['class'] });
}

let injected = false;

function inject() {
  const panel = byId('panel');
  if (injected || !panel) return;
  injected = true;
  const body = document.body;

  const style = document.createElement('style');
  style.id = 'clientStyle';
  style.textContent = clientCss();
  document.head.appendChild(style);
  const bar = barElement();
  const buttons = windowButtons();
  if (buttons) bar.insertBefore(buttons, bar.firstChild);
  body.insertBefore(bar, body.firstChild);
  titleBar(bar);
  renderMaxButton();

  panel.insertBefore(permCardElement(), panel.firstChild);
  const toast = document.createElement('div');
  toast.id = 'cToast';
  body.appendChild(toast);
  const strip = document.createElement('div');
  strip.className = 'cdock';
  body.appendChild(strip);
  const folderSheet = folderSheetElement();
  panel.appendChild(folderSheet);
  watchFolderSheet(folderSheet);
  panel.appendChild(winSheetElement());

  wireWinSheet();
  onClick('cPermBtn', () => showPerm(target ? target.name : '设计软件', perm && perm.state));
  const more = byId('more');
  if (more) wireMenu(more);
  renderDockMi();
  renderWin();

  onClick('cPin', () => setOnTop(!settings.onTop));
  onClick('cTheme', cycleTheme);
  onClick('cFDone', closeFolderSheet);
  onClick('cFAdd', () => addFolders());
  onClick('pcAsk', askAgain);
  onClick('pcSet', openPermSettings);
  onClick('pcClose', closePerm);
  renderBar();
}
