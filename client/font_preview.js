// Previews of folder fonts. The web view renders in a process of its own and cannot see fonts
// that are not installed, so font-face rules point it at the files through the asset protocol.

// Folders opened to the asset protocol in this run; a grant is never taken back.
const allowed = new Set();
const PREVIEW_STYLE_ID = 'clientFaces';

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
  placePreviewRules(previewRules());
}

// The face a family previews from: among its faces in an enabled folder, the weight nearest to
// 400, upright before italic, then the family's own face order.
function previewFace(fam) {
  let best = null;
  let bestRank = null;
  for (const face of fam.faces) {
    const entry = scanned.get(face.ps);
    if (!entry || !folderOf(entry.file)) continue;
    const rank = [Math.abs((Number(entry.weight) || 0) - 400), entry.italic ? 1 : 0];
    if (!best || rank[0] < bestRank[0] || (rank[0] === bestRank[0] && rank[1] < bestRank[1])) {
      best = entry;
      bestRank = rank;
    }
  }
  return best;
}

// One rule per name the panel may use for the family: `css`, `zh`, `en`. Names and addresses go
// in as JSON strings, which are valid CSS strings, so no text of a font file can end the rule.
function previewRules() {
  const rules = [];
  for (const fam of fams) {
    const face = previewFace(fam);
    if (!face) continue;
    const url = JSON.stringify(window.__SHELL__.assetUrl(face.file));
    for (const name of [fam.css, fam.zh, fam.en]) {
      if (name) rules.push('@font-face{font-family:' + JSON.stringify(name) + ';src:url(' + url + ')}');
    }
  }
  return rules.join('\n');
}

function placePreviewRules(text) {
  if (typeof document === 'undefined' || !document.head) return;
  let style = document.getElementById(PREVIEW_STYLE_ID);
  if (!style) {
    style = document.createElement('style');
    style.id = PREVIEW_STYLE_ID;
    document.head.appendChild(style);
  }
  style.textContent = text;
}
