// The permission card: why the design application cannot be driven, and the ways to allow it.
// Automation (Photoshop, Illustrator, InDesign) can be asked again through a reset that restarts
// the program; the Accessibility permission (CorelDRAW) is only watched until it is granted.

// The interval of the Accessibility watch, 0 when none runs.
let axTimer = 0;

function axMessage(app) {
  return (
    '<b>Glyphary需要「辅助功能」权限才能操作「' + esc(app) + '」。</b><br>' +
    'Mac 版 CorelDRAW 不支持外部脚本，Glyphary是替你在它的字体框里选字体（换字体时会切到 CorelDRAW 一下再切回来）。' +
    '点「打开系统设置」，在「隐私与安全性 → 辅助功能」（新版系统叫「设备控制和数据访问」）里打开「Glyphary」的开关。<br>' +
    '<span style="opacity:.75">如果开关已经是打开的（比如Glyphary刚更新过），在列表里选中「Glyphary」，点下面的「−」删掉，' +
    '再回来点「打开系统设置」，重新打开新出现的「Glyphary」开关。</span>'
  );
}

function automationMessage(app) {
  return (
    '<b>Glyphary还不能控制「' + esc(app) + '」。</b><br>' +
    '第一次用时 macOS 会问「是否允许Glyphary控制 ' + esc(app) + '」，如果当时点了「不允许」，Glyphary就没法帮你换字体。'
  );
}

function showPerm(app, state, ax) {
  const card = byId('pcard');
  if (!card) return;
  const accessibility = ax === true || Boolean(perm && perm.ax) || Boolean(target && target.kind === 'cdr');
  perm = { state: state || 'denied', ax: accessibility };
  renderBar();
  const message = byId('pcardMsg');
  if (message) message.innerHTML = accessibility ? axMessage(app) : automationMessage(app);
  // Accessibility cannot be asked for again from here: only the settings pane helps.
  for (const id of ['pcAsk', 'pcHint']) {
    const el = byId(id);
    if (el) el.hidden = accessibility;
  }
  card.classList.add('show');
  if (accessibility) watchAx();
}

function hidePerm() {
  const card = byId('pcard');
  if (card) card.classList.remove('show');
}

function stopAxWatch() {
  if (axTimer) clearInterval(axTimer);
  axTimer = 0;
}

// Until the Accessibility permission is granted or the target is no longer CorelDRAW. A check
// that fails is tried again at the next tick; a check that answers after the watch stopped is
// dropped, so the toast comes once.
function watchAx() {
  if (axTimer) return;
  const timer = setInterval(() => {
    native('perm', { action: 'check' }).then(
      (reply) => {
        if (axTimer !== timer) return;
        const ax = Boolean(reply && reply.ax);
        if (ax && reply.state !== 'ok') return;
        stopAxWatch();
        if (!ax) return;
        perm = reply;
        renderBar();
        hidePerm();
        toastBar('已获得辅助功能权限，可以换字体了');
      },
      () => {},
    );
  }, 2000);
  axTimer = timer;
}

async function askAgain() {
  const button = byId('pcAsk');
  const label = (text) => {
    if (button) button.textContent = text;
  };
  if (button) button.disabled = true;
  label('等待系统弹窗…');
  try {
    const reply = await native('perm', { action: 'reset' });
    // The program ends in a moment and comes back asking; the button stays as it is until then.
    if (reply && reply.state === 'restart') {
      label('Glyphary正在重启…');
      return;
    }
    perm = reply;
    renderBar();
    const state = reply && reply.state;
    if (state === 'ok') {
      hidePerm();
      toastBar('已获得授权，可以换字体了');
    } else if (state === 'norun') {
      toastBar('先打开 Photoshop、Illustrator 或 InDesign，再请求授权');
    } else {
      toastBar('还是没有授权，可以点「打开系统设置」手动打开');
    }
  } catch (error) {
    toastBar(failText(error));
  }
  if (button) button.disabled = false;
  label('重新请求授权');
}

function openPermSettings() {
  native('perm', { action: 'settings' }).catch(() => {});
}

function closePerm() {
  hidePerm();
}
