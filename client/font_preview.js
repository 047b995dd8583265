// Previews of folder fonts. The native side draws every preview from the font's file, and draws
// files only inside the system font folders and the folders opened to it, so each enabled folder
// is opened before the panel asks for its images.

// Folders opened in this run; a grant is never taken back.
const allowed = new Set();

async function buildPreview() {
  for (const folder of enabledFolders()) {
    if (allowed.has(folder.path)) continue;
    try {
      await native('allowDir', { path: folder.path });
      allowed.add(folder.path);
    } catch (error) {
      // The next load tries again.
      console.warn('预览放行失败', folder.path, error);
    }
  }
}
