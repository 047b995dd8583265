// Start-up: the native side's start information, the shared data folder and the replay of
// "client.json" to the native side, which keeps none of the user's choices itself.

let info = null;
let shared = '';
let libFile = '';
let setFile = '';

const ready = start();
// Every request waits on `ready` and reports its failure; nothing else needs to.
ready.catch(() => {});
// The folder sheet's network marks, asked once the folder list is known.
ready.then(askRemotes, () => {});

async function start() {
  info = await native('info');
  shared = join(info.support, 'Quillon');
  libFile = join(shared, 'library.json');
  setFile = join(shared, 'client.json');
  // A settings file the native side will not read (past its size bound) counts as none, as a
  // broken one does: it must not stop every later start.
  settings = mergeSettings(await readJSON(setFile).catch(() => null));
  replaySettings();
}

// Started in this order and not awaited; only a hotkey that fails to register is shown.
function replaySettings() {
  const quietly = (promise) => promise.catch(() => {});
  if (settings.active && settings.active.length) quietly(native('fontOn', { paths: settings.active }));
  if (settings.onTop) quietly(native('onTop', { on: true }));
  if (!settings.dock) quietly(native('dock', { on: false }));
  if (settings.closeToBg === false) quietly(native('closeToBg', { on: false }));
  if (settings.hotkey) {
    const hotkey = settings.hotkey;
    Promise.resolve()
      .then(() => applyHotkey(hotkey))
      .catch((error) => {
        setTimeout(() => toastBar('快捷键 ' + hotkeyText(hotkey) + ' 没注册上：' + failText(error)), 1500);
      });
  }
  if (settings.theme !== 'auto') quietly(native('theme', { mode: settings.theme }));
}
