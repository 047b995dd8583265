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

// Writes the whole settings object; callers choose whether to wait for it.
function saveSettings() {
  return writeText(setFile, JSON.stringify(settings, null, 1));
}
