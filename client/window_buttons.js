// Close, minimise and maximise, drawn by the page in the slot the title bar keeps free at its left:
// on Linux the system draws nothing over our window's top. They act only through the window
// operations granted to the page; close is the close request, so close-to-background applies.

function shellWindow() {
  const shell = window.__SHELL__;
  return shell && shell.window ? shell.window : null;
}

// Runs one window operation; one the framework lacks does nothing.
function windowOp(name) {
  const win = shellWindow();
  if (!win || typeof win[name] !== 'function') return Promise.resolve(null);
  return Promise.resolve().then(() => win[name]());
}

// The maximise button's title follows the window's state, which also changes outside the page.
function renderMaxButton() {
  const button = byId('cWinMax');
  if (!button) return;
  windowOp('isMaximized').then(
    (maximized) => {
      button.title = maximized ? '还原' : '最大化';
    },
    () => {},
  );
}

// The button group, or null when the page has no window interface to act through.
function windowButtons() {
  if (!shellWindow()) return null;
  const group = fromHtml(`
<div id="cWinBtns" class="wbtns">
  <button id="cWinClose" class="wclose" type="button" title="关闭">${ICONS.close}</button>
  <button id="cWinMin" class="wmin" type="button" title="最小化">${ICONS.minimize}</button>
  <button id="cWinMax" class="wmax" type="button" title="最大化">${ICONS.maximize}</button>
</div>`);
  const actions = {
    cWinClose: () => windowOp('close'),
    cWinMin: () => windowOp('minimize'),
    cWinMax: () => windowOp('toggleMaximize').then(renderMaxButton),
  };
  group.addEventListener('click', (e) => {
    const button = e.target.closest('button');
    // The second click of a double click would undo the first (or close twice): one act per double click.
    if (!button || !actions[button.id] || e.detail > 1) return;
    actions[button.id]().catch((error) => toastBar(failText(error)));
  });
  // A resize comes in bursts while the window changes; one query after it settles is enough.
  let timer = 0;
  window.addEventListener('resize', () => {
    clearTimeout(timer);
    timer = setTimeout(renderMaxButton, 150);
  });
  return group;
}
