// The font catalogue: scanning, the family list, coverage and activation before an apply.
// This build does not carry it yet; its entry points answer that the font list is not ready.

function loadFonts(force) {
  return Promise.reject(notBuilt('字体列表'));
}

function coverCmd(payload) {
  return Promise.reject(notBuilt('字体列表'));
}

// With no scanned faces every field of the hint is empty.
function hintOf(ps) {
  return { family: '', familyZh: '', style: '', styleZh: '' };
}

function ensureActive(ps) {
  return Promise.reject(notBuilt('字体列表'));
}
