// The permission card. This build records the refused permission for the title bar; the card's
// message and its actions are not built yet.

function showPerm(app, state, ax) {
  const accessibility = ax === true || Boolean(perm && perm.ax) || Boolean(target && target.kind === 'cdr');
  perm = { state: state || 'denied', ax: accessibility };
  renderBar();
  if (byId('pcard')) toastBar(notBuilt('授权提示').message);
}

function askAgain() {
  toastBar(notBuilt('重新请求授权').message);
}

function openPermSettings() {
  toastBar(notBuilt('打开系统设置').message);
}

function closePerm() {
  const card = byId('pcard');
  if (card) card.classList.remove('show');
}
