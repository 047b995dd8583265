// The global hotkey part of the sheet 快捷键与后台运行: recording a key combination, handing it to
// the native side (which holds at most one) and keeping it in "client.json".

const MODS = ['Control', 'Alt', 'Shift', 'Super'];
// The modifiers as a Linux keyboard names them.
const MOD_WORDS = { Control: 'Ctrl', Alt: 'Alt', Shift: 'Shift', Super: 'Super' };
const HOTKEY_CODE = /^(?:Key[A-Z]|Digit[0-9]|F(?:[1-9]|1[0-2])|Space)$/;
const LONE_MODIFIERS = new Set(['Control', 'Alt', 'Shift', 'Meta', 'OS', 'Super']);
const SUPER_CODES = new Set(['OSLeft', 'OSRight', 'MetaLeft', 'MetaRight']);
const HOW = '按住 Ctrl、Alt 或 Super 不放，再按一个字母或数字（例如 Ctrl+Alt+Z）';
const LONE_KEY_HINT = '只按一个键不行：要先按住 Ctrl、Alt 或 Super 不放，再按一个字母或数字（F1～F12 可以单独用）';

// True while the sheet waits for a key combination.
let recording = false;
// WebKitGTK never sets `metaKey` for Super, so whether it is held is followed from its own key events.
let superHeld = false;
// The latest `hotkey` call: each waits for the one before, so the native side ends up with the
// shortcut asked for last (starting a recording clears it, the key pressed right after sets it).
let hotkeyCall = Promise.resolve();

function applyHotkey(acc) {
  const accel = acc ? String(acc) : '';
  const call = hotkeyCall.then(() => native('hotkey', { accel }));
  hotkeyCall = call.catch(() => {});
  return call;
}

function keyLabel(code) {
  return String(code).replace(/^Key/, '').replace(/^Digit/, '').replace(/^Space$/, '空格');
}

// Alt+Super+KeyZ shows as Alt+Super+Z: the modifiers in their fixed order, then the key, joined
// by "+" as Linux desktops write shortcuts. The stored form stays as it is.
function hotkeyText(acc) {
  if (!acc) return '未设置';
  const tokens = String(acc).split('+');
  const key = tokens.pop();
  return MODS.filter((mod) => tokens.includes(mod)).map((mod) => MOD_WORDS[mod]).concat(keyLabel(key)).join('+');
}

function isSuperKey(e) {
  return e.key === 'Super' || e.key === 'Meta' || e.key === 'OS' || SUPER_CODES.has(e.code);
}

// The combination of a key press, or '' when it cannot be one: letters, digits and Space need
// Control, Alt or Super held; F1 to F12 may stand alone.
function hotkeyOf(e) {
  const code = String(e.code);
  if (!HOTKEY_CODE.test(code)) return '';
  const superOn = Boolean(e.metaKey) || superHeld;
  const mods = [];
  if (e.ctrlKey) mods.push('Control');
  if (e.altKey) mods.push('Alt');
  if (e.shiftKey) mods.push('Shift');
  if (superOn) mods.push('Super');
  if (!code.startsWith('F') && !(e.ctrlKey || e.altKey || superOn)) return '';
  return mods.concat(code).join('+');
}

function renderWin(msg, bad) {
  const hkButton = byId('hkBtn');
  if (!hkButton) return;
  const acc = settings.hotkey;
  hkButton.textContent = recording ? '请按组合键…' : acc ? hotkeyText(acc) : '点击录入';
  hkButton.classList.toggle('rec', recording);
  hkButton.classList.toggle('none', !recording && !acc);
  const clear = byId('hkClr');
  if (clear) clear.hidden = recording || !acc;
  const line = byId('hkMsg');
  if (line) {
    line.textContent = msg
      ? String(msg)
      : recording
        ? '现在' + HOW + '，按 Esc 取消'
        : '在任何软件里按下就叫出Glyphary，Glyphary在最前面时再按就藏起来。' + HOW + '，F1～F12 可以单独用。';
    line.classList.toggle('err', Boolean(bad));
  }
  const bg = byId('bgChk');
  if (bg) bg.checked = settings.closeToBg !== false;
  const item = byId('cWinMi');
  const state = item && item.querySelector('.k');
  if (state) state.textContent = acc ? hotkeyText(acc) : '';
}

// The current shortcut is dropped while recording, so pressing it records it instead of hiding
// the window.
function startRecord() {
  recording = true;
  applyHotkey('').catch(() => {});
  renderWin();
}

// Without `acc` the recording is cancelled and the old shortcut comes back. A refused shortcut
// leaves none registered, so the old one is applied again and the setting keeps it.
function stopRecord(acc) {
  recording = false;
  const old = settings.hotkey || '';
  if (acc === undefined) {
    applyHotkey(old).catch(() => {});
    renderWin();
    return Promise.resolve();
  }
  return applyHotkey(acc).then(
    () => {
      settings.hotkey = acc;
      saveSettingsLater();
      renderWin(acc ? '已设置：' + hotkeyText(acc) : '已清除快捷键');
    },
    (error) => {
      applyHotkey(old).catch(() => {});
      renderWin(failText(error), true);
    },
  );
}

// Follows Super for every key event, recording or not, since it may go down before the recording starts.
function trackSuper(e) {
  if (!isSuperKey(e)) return;
  if (e.type === 'keydown') superHeld = true;
  else if (e.type === 'keyup') superHeld = false;
}

// While recording every key belongs to the recording: nothing else on the page sees it, the
// chrome's Escape (which would close the sheet) included.
function recordKey(e) {
  trackSuper(e);
  if (!recording) return;
  e.preventDefault();
  e.stopImmediatePropagation();
  if (e.type !== 'keydown') return;
  if (e.key === 'Escape') {
    stopRecord();
    return;
  }
  if (LONE_MODIFIERS.has(e.key) || isSuperKey(e)) return;
  const acc = hotkeyOf(e);
  if (!acc) {
    renderWin(LONE_KEY_HINT, true);
    return;
  }
  stopRecord(acc);
}

function watchHotkeyKeys() {
  if (typeof window.addEventListener !== 'function') return;
  window.addEventListener('keydown', recordKey, true);
  window.addEventListener('keyup', recordKey, true);
  // A Super released while the page had no focus sends no keyup here.
  const release = () => {
    superHeld = false;
  };
  window.addEventListener('blur', release);
  window.addEventListener('pagehide', release);
  if (typeof document !== 'undefined') {
    document.addEventListener('visibilitychange', () => {
      if (document.hidden) release();
    });
  }
}

watchHotkeyKeys();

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
