// The permission card. This build records the refused permission for the title bar; the card that
// explains it and asks again comes with the permission sheet.

function showPerm(app, state, ax) {
  const accessibility = ax === true || Boolean(perm && perm.ax) || Boolean(target && target.kind === 'cdr');
  perm = { state: state || 'denied', ax: accessibility };
  renderBar();
}
