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
  placePreviewRules(previewRuleMap());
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

// One rule per name the panel may use for the family: `css`, `zh`, `en`; none when the family has
// no face in an enabled folder. Names and addresses go in as JSON strings, which are valid CSS
// strings, so no text of a font file can end the rule.
function previewRules(fam) {
  const face = previewFace(fam);
  if (!face) return [];
  const url = JSON.stringify(window.__SHELL__.assetUrl(face.file));
  const own = [];
  for (const name of [fam.css, fam.zh, fam.en]) {
    if (name) own.push('@font-face{font-family:' + JSON.stringify(name) + ';src:url(' + url + ')}');
  }
  return own;
}

// Family id -> family, in list order: the families whose rules the sheet still lacks. Only
// families marked as having files in an enabled folder can have any.
function previewRuleMap() {
  const pending = new Map();
  for (const fam of fams) if (fam.ext) pending.set(fam.id, fam);
  return pending;
}

// Families whose rules are not yet in the sheet: family id -> family. With thousands of folder
// families, writing all their rules at once made the web view parse megabytes of rules before it
// could paint the first row; so the rules of the rows the list paints are made and go in as the
// rows appear, and the others follow a batch at a time while the page is idle. A new load starts
// over.
let pendingRules = new Map();
let rulesRound = 0;
let rowWatch = null;
const RULES_PER_BATCH = 300;

function placePreviewRules(rules) {
  if (typeof document === 'undefined' || !document.head) return;
  let style = document.getElementById(PREVIEW_STYLE_ID);
  if (!style) {
    style = document.createElement('style');
    style.id = PREVIEW_STYLE_ID;
    document.head.appendChild(style);
  }
  const list = document.getElementById('list');
  if (!list || !style.sheet || typeof MutationObserver !== 'function') {
    style.textContent = Array.from(rules.values(), previewRules).flat().join('\n');
    return;
  }
  style.textContent = '';
  pendingRules = new Map(rules);
  const round = ++rulesRound;
  if (!rowWatch) {
    rowWatch = new MutationObserver((changes) => {
      for (const change of changes) for (const node of change.addedNodes) if (node.dataset) insertRulesOf(node.dataset.id);
    });
    rowWatch.observe(list, { childList: true });
  }
  for (const row of list.children) if (row.dataset) insertRulesOf(row.dataset.id);
  const more = () => {
    if (round !== rulesRound) return;
    let left = RULES_PER_BATCH;
    for (const id of pendingRules.keys()) {
      if (left <= 0) break;
      left -= insertRulesOf(id);
    }
    if (pendingRules.size) setTimeout(more, 0);
  };
  setTimeout(more, 0);
}

// Makes the family's pending rules and puts them into the sheet; returns how many.
function insertRulesOf(id) {
  const fam = pendingRules.get(id);
  if (!fam) return 0;
  pendingRules.delete(id);
  const rules = previewRules(fam);
  const sheet = document.getElementById(PREVIEW_STYLE_ID)?.sheet;
  if (!sheet) return 0;
  for (const rule of rules) {
    try {
      sheet.insertRule(rule, sheet.cssRules.length);
    } catch (e) {
      // A rule the web view refuses only costs that family its preview.
    }
  }
  return rules.length;
}
