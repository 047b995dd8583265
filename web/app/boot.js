// Start-up of the panel: the one `init` request that brings the family list and the stored library,
// and the host layer's events about fonts and theme.

let fams = [];
let byId = new Map();
let hostName = '';
let version = '';
let booted = false;
let booting = null;
let firstRun = false;

const LOAD_TEXT = '正在读取字体…';

function setTheme(t) {
  document.documentElement.setAttribute('data-t', t ? String(t) : '1');
}

function setFams(list) {
  fams = Array.isArray(list) ? list : [];
  byId = new Map(fams.map((fam) => [fam.id, fam]));
  stampFirstSeen(fams);
  primeSearchKeys(fams);
  sampleCache.clear();
  dropCover();
  // The commercial-use marks come with their own source.
  markCom();
  save();
}

// Stored view settings of the wrong type or out of range count as absent.
function restoreView() {
  const settings = librarySettings();
  const fs = settings.fs;
  if (typeof fs === 'number' && Number.isFinite(fs) && fs) {
    S.fs = Math.min(48, Math.max(12, Math.round(fs)));
    showSize(S.fs);
  }
  if (SORTS.some((s) => s.key === settings.sort)) {
    S.sort = settings.sort;
    const select = pageEl('sort');
    if (select) select.value = S.sort;
  }
  if (settings.fold === true) S.fold = true;
  if (typeof settings.pt === 'string' && settings.pt) {
    S.pt = settings.pt.slice(0, 60);
    const field = pageEl('pt');
    if (field) field.value = S.pt;
  }
}

// Work other panel parts add to the end of boot, not awaited: the first-run tour, the update check
// and the commercial-use list.
function afterBoot() {
  const later = (fn) => Promise.resolve().then(fn).catch((error) => console.error(error));
  if (firstRun) later(() => openTour(false));
  later(() => checkUpdate(false));
  later(() => loadCom());
}

function tellUnreadable(why) {
  dialog({
    title: '资料库读不出来',
    msg: esc(why) + '<br>为了不覆盖它，这次对收藏、标签、别名等的改动不会保存。修好这个文件后会自动重新读入。',
    ok: '知道了',
    alone: true,
  });
}

async function runBoot() {
  pageEl('loading')?.classList.remove('hide');
  const reply = await Host.call('init', {});
  if (!isObject(reply)) throw new Error('宿主软件的回答不对');
  hostName = typeof reply.host === 'string' ? reply.host : '';
  version = typeof reply.version === 'string' ? reply.version : '';
  const ver = pageEl('ver');
  if (ver) ver.textContent = version;
  setTheme(reply.theme);
  loadLibrary(reply.library, reply.libraryError);
  restoreView();
  firstRun = !libUnreadable && (!isObject(lib.first) || Object.keys(lib.first).length === 0);
  setFams(reply.fams);
  render();
  booted = true;
  pageEl('loading')?.classList.add('hide');
  if (libUnreadable) tellUnreadable(libUnreadable);
  afterBoot();
}

// Runs its body once: a call while it runs gets that boot, a call after success does nothing, and
// a failure stays on the overlay for the rest of the run.
function boot() {
  if (booted) return Promise.resolve();
  if (booting) return booting;
  booting = runBoot()
    .catch((error) => {
      dropProgress();
      const text = pageEl('loadText');
      if (text) text.textContent = '读取字体失败：' + errorText(error);
      console.error(error);
    })
    .finally(() => {
      booting = null;
    });
  return booting;
}

Host.on('theme', setTheme);

Host.on('progress', (data) => {
  if (isObject(data)) showProgress(data);
});

// With 不缺字 ticked the new list is drawn only once its coverage set is up to date: the set of
// the old list would filter the new one wrongly, and no set at all would not filter it.
Host.on('fams', async (data) => {
  if (!isObject(data)) return;
  setFams(data.fams);
  if (S.cover) await updateCover();
  render();
  const added = Number(data.added) || 0;
  toast(added > 0 ? '扫描完成：新增 ' + added + ' 个字体家族，已标「新」' : '扫描完成，共 ' + fams.length + ' 个字体家族');
});

Host.on('extState', (data) => {
  if (isObject(data)) {
    for (const id of Object.keys(data)) {
      const fam = byId.get(id);
      if (!fam) continue;
      fam.ext = true;
      fam.on = Boolean(data[id]);
      fam.off = !fam.on;
    }
  }
  render();
});
