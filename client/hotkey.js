// The global hotkey sheet. This build does not carry it yet.

function applyHotkey(acc) {
  return Promise.reject(notBuilt('快捷键设置'));
}

// Shown as written until the display form is built.
function hotkeyText(acc) {
  return acc ? String(acc) : '';
}
