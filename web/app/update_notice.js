// New versions: the update check through the service, the notice bar and the dialogs that lead to
// self-update or to the download page.

const UPDATE_GAP = 6 * 3600 * 1000;
const UPDATE_TICK = 30 * 60 * 1000;
const UPDATE_NOTE = '暂时连不上Glyphary的服务器，请检查网络后再试。';
const UPDATE_OFF = '这个版本不会自动更新，也不检查新版本。需要新版本请到Glyphary官网下载。';

let upd = null; // the offer shown: {version, notes, url, auto}
let updAt = 0; // time of the last check, in memory only
let updTimer = null;
// Set from sending selfUpdate until it fails: the native side installs one update at a time.
let updating = false;
let updBound = false;

// Compares the first three pieces of two versions split on "." and "-" by their leading numbers.
function newer(a, b) {
  const pieces = (v) => String(v === undefined || v === null ? '' : v).split(/[.-]/);
  const num = (piece) => {
    const hit = /^\d+/.exec(piece || '');
    return hit ? Number(hit[0]) : 0;
  };
  const pa = pieces(a);
  const pb = pieces(b);
  for (let i = 0; i < 3; i++) {
    const x = num(pa[i]);
    const y = num(pb[i]);
    if (x !== y) return x > y;
  }
  return false;
}

// Every 30 minutes once booted, the automatic check (which itself keeps 6 hours between checks).
// Started with the first check, which boot runs: before that nothing is checked anyway.
function startUpdateTimer() {
  if (updTimer !== null) return;
  const tick = () => {
    updTimer = setTimeout(tick, UPDATE_TICK);
    if (booted) checkUpdate(false).catch((error) => console.error(error));
  };
  updTimer = setTimeout(tick, UPDATE_TICK);
}

function updateOffer(update) {
  if (!isObject(update) || typeof update.version !== 'string' || !newer(update.version, version)) return null;
  return {
    version: update.version,
    notes: typeof update.notes === 'string' ? update.notes : '',
    url: typeof update.url === 'string' ? update.url : '',
    auto: update.auto === true,
  };
}

function showUpdateBar() {
  const bar = pageEl('upbar');
  if (!bar) return;
  if (!updBound) {
    updBound = true;
    pageEl('upBtn')?.addEventListener('click', () => showUpdate());
  }
  const text = pageEl('upText');
  if (text) text.textContent = upd ? 'Glyphary有新版本 ' + upd.version : '';
  bar.classList.toggle('show', Boolean(upd));
}

// manual: from the menu. Resolves {offline} after a check, {error} when a manual one failed,
// {skipped: true} when an automatic one was not due.
async function checkUpdate(manual) {
  startUpdateTimer();
  if (!manual && (Date.now() - updAt < UPDATE_GAP || !/^\d+\.\d+\.\d+/.test(version))) return { skipped: true };
  updAt = Date.now();
  let reply;
  try {
    reply = await Host.call('service', { action: 'update' });
    if (!isObject(reply)) throw new Error('服务的回答不对');
  } catch (error) {
    return manual ? { error: errorText(error) } : {};
  }
  upd = updateOffer(reply.update);
  showUpdateBar();
  // `disabled`: a build that does not update itself checked nothing.
  return { offline: reply.offline === true, disabled: reply.disabled === true };
}

// The menu's 检查更新.
async function manualUpdate() {
  if (updating) {
    toast('正在下载更新…', 60000);
    return;
  }
  toast('正在检查更新…');
  const result = await checkUpdate(true);
  if (upd) return showUpdate();
  let msg = '当前版本 ' + esc(version) + ' 已是最新版本。';
  if (result.disabled) msg = UPDATE_OFF;
  else if (result.error || result.offline) msg = UPDATE_NOTE;
  await dialog({ title: '检查更新', msg, ok: '好' });
}

function openSite(url) {
  return Host.call('shop', { url }).catch((error) => toast(errorText(error)));
}

// Sends a save still waiting in its delay, since the program ends soon after a successful update;
// a save that failed stops the update, so no change is lost to the relaunch.
async function installUpdate() {
  if ((await flushSave()) === false) throw new Error('资料库没能保存，这次没有更新。');
  await Host.call('selfUpdate', {});
}

// The offer: the bar's 查看 and the menu's 检查更新.
async function showUpdate() {
  if (updating) {
    toast('正在下载更新…', 60000);
    return;
  }
  if (!upd) return;
  const offer = upd;
  const notes = offer.notes ? esc(offer.notes).replace(/\r\n|\r|\n/g, '<br>') + '<br><br>' : '';
  const title = 'Glyphary ' + offer.version;
  const current = '当前版本 ' + esc(version) + '。';
  if (!offer.auto) {
    const go = await dialog({ title, msg: notes + current + '下载新版安装后重启设计软件即可，资料库会保留。', ok: '下载新版本' });
    if (go === true) await openSite(offer.url);
    return;
  }
  const go = await dialog({ title, msg: notes + current + '点「立即更新」会自动下载新版、替换并重新打开Glyphary，资料库会保留。', ok: '立即更新' });
  if (go !== true) return;
  if (updating) {
    toast('正在下载更新…', 60000);
    return;
  }
  updating = true;
  toast('正在下载更新…', 60000);
  try {
    await installUpdate();
  } catch (error) {
    updating = false;
    const msg = esc(errorText(error)) + '<br>可以到官网下载新版手动替换。';
    const site = await dialog({ title: '没能自动更新', msg, ok: '打开官网' });
    if (site === true) await openSite(offer.url);
    return;
  }
  // The program ends and reopens; `updating` stays set until then.
  toast('更新好了，Glyphary正在重新打开…', 10000);
}
