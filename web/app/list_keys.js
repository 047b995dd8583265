// The panel's one key handler.

// A text field, check box or slider has the keys, unless try-font mode is on.
function typing() {
  if (S.trial) return false;
  const el = document.activeElement;
  const tag = el && el.tagName ? el.tagName.toUpperCase() : '';
  return tag === 'INPUT' || tag === 'TEXTAREA';
}

function sheetShown() {
  for (const el of document.querySelectorAll('.sheet')) if (el.classList.contains('show')) return true;
  return false;
}

function onKey(event) {
  // Keys that compose Chinese text (choosing a candidate, committing pinyin) belong to the input method.
  if (event.isComposing || event.keyCode === 229) return;
  const key = event.key;
  if ((event.ctrlKey || event.metaKey) && (key === 'f' || key === 'F')) {
    event.preventDefault();
    const q = pageEl('q');
    if (q) {
      q.focus();
      q.select();
    }
    return;
  }
  if (key === 'Escape') {
    if (S.trial) {
      event.preventDefault();
      setTrial(false, false);
      return;
    }
    closeMenus();
    closeSheets();
    return;
  }
  if (key !== 'ArrowDown' && key !== 'ArrowUp' && key !== 'Enter') return;
  if (typing() || sheetShown()) return;
  event.preventDefault();
  if (key === 'ArrowDown') step(1);
  else if (key === 'ArrowUp') step(-1);
  else if (S.trial) setTrial(false, true);
  else if (!starting) {
    // A selection a rescan took away applies nothing.
    const fam = S.sel !== null ? byId.get(S.sel) : undefined;
    if (fam) apply(fam, null, false);
  }
}
