// The client settings, "client.json" in the shared data folder.

function defaultSettings() {
  return { folders: [], active: [], onTop: false, theme: 'auto', dock: true, hotkey: '', closeToBg: true };
}

let settings = defaultSettings();

// Members of the file win over the defaults one level deep; members this program does not know
// are kept so the next save writes them back. Only an object can be merged: an array, a text or a
// number in the file counts as a broken file and leaves the defaults.
function mergeSettings(stored) {
  const merged = defaultSettings();
  if (stored && typeof stored === 'object' && !Array.isArray(stored)) Object.assign(merged, stored);
  return merged;
}

// The latest write, failed or not: the next one starts only after it, so the native side never
// sees two writes of the file at once and an older content can never land after a newer one.
let settingsWrite = Promise.resolve();

// Writes the whole settings object as it is now; the promise settles with this write. Callers
// choose whether to wait for it.
function saveSettings() {
  const text = JSON.stringify(settings, null, 1);
  const write = settingsWrite.then(() => writeText(setFile, text));
  settingsWrite = write.catch(() => {});
  return write;
}

// For changes whose save nobody waits for: a failure still reaches the page log.
function saveSettingsLater() {
  saveSettings().catch((error) => console.warn('client.json 没有保存：' + failText(error)));
}
