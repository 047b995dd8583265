// The global hotkey part of the sheet 快捷键与后台运行. This build shows the stored shortcut and the
// close-to-background switch; registering and recording a shortcut are not built yet.

const MODS = ['Control', 'Alt', 'Shift', 'Super'];
const MOD_SYMBOLS = { Control: '⌃', Alt: '⌥', Shift: '⇧', Super: '⌘' };

// True while the sheet waits for a key combination; this build never records.
let recording = false;

function applyHotkey(acc) {
  return Promise.reject(notBuilt('快捷键设置'));
}

function keyLabel(code) {
  return String(code).replace(/^Key/, '').replace(/^Digit/, '').replace(/^Space$/, '空格');
}

// Alt+Super+KeyZ shows as ⌥⌘Z: the modifiers in their fixed order, then the key.
function hotkeyText(acc) {
  if (!acc) return '未设置';
  const tokens = String(acc).split('+');
  const key = tokens.pop();
  return MODS.filter((mod) => tokens.includes(mod)).map((mod) => MOD_SYMBOLS[mod]).join('') + keyLabel(key);
}

function renderWin(msg, bad) {
  const button = byId('hkBtn');
  if (!button) return;
  const acc = settings.hotkey;
  button.textContent = acc ? hotkeyText(acc) : '点击录入';
  button.classList.toggle('rec', false);
  button.classList.toggle('none', !acc);
  const clear = byId('hkClr');
  if (clear) clear.hidden = !acc;
  const line = byId('hkMsg');
  if (line) {
    line.textContent = msg || notBuilt('快捷键录入').message;
    line.classList.toggle('err', Boolean(bad));
  }
  const bg = byId('bgChk');
  if (bg) bg.checked = settings.closeToBg !== false;
  const item = byId('cWinMi');
  const state = item && item.querySelector('.k');
  if (state) state.textContent = acc ? hotkeyText(acc) : '';
}

function startRecord() {
  toastBar(notBuilt('快捷键录入').message);
}

function stopRecord(acc) {
  recording = false;
  toastBar(notBuilt('快捷键设置').message);
}

// Keys while recording; never reached in this build, since nothing starts a recording.
function recordKey(e) {}

function openWinSet() {
  const sheet = byId('cWinSet');
  if (!sheet) return;
  renderWin();
  sheet.classList.add('show');
}

function closeWinSet() {
  if (recording) stopRecord();
  const sheet = byId('cWinSet');
  if (sheet) sheet.classList.remove('show');
}
