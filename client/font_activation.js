// Activation of folder fonts for the login session: the family of a face before it is applied,
// and a whole folder at once from the folder sheet.

const HAS_ASKS = 10;
const HAS_WAIT_MS = 300;
const ENABLE_BATCH = 100;

// Running design applications may not refresh their font list, so a font activated meanwhile can
// stay invisible to them until they restart. Spaces set off a Latin name, not the Chinese word.
function restartMsg(name) {
  const app = target && target.name ? ' ' + target.name + ' ' : '设计软件';
  return (
    '已临时启用「' + name + '」，但正在运行的' + app + '不会自动刷新字体列表，重启' + app + '后就能用了。' +
    '可以在「⋯ → 字体添加」里先把要用的文件夹整个启用，再打开设计软件。'
  );
}

async function ensureActive(ps) {
  const face = scanned.get(ps);
  if (!face || !face.file || !folderOf(face.file)) return;
  const fam = famOf.get(ps);
  const files = fam ? fam.files.filter((file) => folderOf(file)) : [face.file];
  const active = new Set(activeList());
  const needed = files.filter((file) => !active.has(file));
  if (!needed.length) return;

  const name = (fam && fam.name) || ps;
  toastBar('正在临时启用「' + name + '」…');
  const rows = await native('fontOn', { paths: needed });
  const list = Array.isArray(rows) ? rows : [];
  let ok = 0;
  for (const row of list) {
    if (row && row.ok === true) {
      addActive(row.path);
      ok++;
    }
  }
  saveSettings().catch(() => {});
  renderFolders();
  pushExt();
  if (!ok) throw new Error('字体启用失败：' + ((list[0] && list[0].error) || ''));
  // No design application to ask: the apply itself says there is none.
  if (!target) return;

  // Partial success is success: the application may list the font all the same.
  for (let ask = 0; ask < HAS_ASKS; ask++) {
    const listed = await hostCall('has', [ps, hintOf(ps)]).catch(() => false);
    if (listed) return;
    await sleep(HAS_WAIT_MS);
  }
  throw new Error(restartMsg(name));
}

// Activates every file of the scan map in the folder that is not active yet, in batches one after
// the other. The folder's `on` is not consulted: the sheet offers this for shown folders only.
async function enableFolder(folder) {
  const active = new Set(activeList());
  const files = [];
  const seen = new Set();
  for (const face of scanned.values()) {
    if (seen.has(face.file)) continue;
    seen.add(face.file);
    if (inFolder(face.file, folder) && !active.has(face.file) && !systemFontFile(face.file)) files.push(face.file);
  }
  if (!files.length) {
    toastBar('这个文件夹的字体都已经启用了');
    return;
  }

  let ok = 0;
  let failed = 0;
  for (let at = 0; at < files.length; at += ENABLE_BATCH) {
    let rows;
    try {
      rows = await native('fontOn', { paths: files.slice(at, at + ENABLE_BATCH) });
    } catch (error) {
      // What earlier batches activated is saved, so a failure loses none of it.
      if (ok) await saveSettings().catch(() => {});
      pushExt();
      throw error;
    }
    for (const row of Array.isArray(rows) ? rows : []) {
      if (row && row.ok === true) {
        addActive(row.path);
        ok++;
      } else {
        failed++;
      }
    }
  }
  await saveSettings();
  renderFolders();
  pushExt();
  toastBar('已启用 ' + ok + ' 个字体' + (failed ? '，' + failed + ' 个失败' : '') + '。已经打开的设计软件要重启后才能看到');
}
