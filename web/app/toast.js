// The short message at the bottom of the panel.

let toastTimer = null;

// What a failure says to the user: its message, or the failure itself when it has none.
function errorText(error) {
  return String(error && error.message || error);
}

// The text shows as plain text; a newer toast replaces the text and restarts the time.
function toast(text, ms) {
  const el = pageEl('toast');
  if (!el) return;
  el.textContent = text === undefined || text === null ? '' : String(text);
  el.classList.add('show');
  clearTimeout(toastTimer);
  toastTimer = setTimeout(() => {
    toastTimer = null;
    el.classList.remove('show');
  }, typeof ms === 'number' && ms >= 0 ? ms : 2000);
}
