// Try-font mode: the arrow keys step through the list while the design application previews each
// family; Enter or 完成 keeps the last one, Escape restores the document.

// A try-font start is on its way: the mode is not on yet, and 试字, 完成 and Enter wait for it.
let starting = false;

function showTrial(on) {
  pageEl('trialbar')?.classList.toggle('show', on);
  pageEl('trialBtn')?.classList.toggle('on', on);
}

// Moves the selection one row; in the mode the new row (or the same one at either end) is previewed.
function step(delta) {
  if (!cur.length) return;
  let i = cur.findIndex((fam) => fam.id === S.sel);
  i = i < 0 ? 0 : Math.min(cur.length - 1, Math.max(0, i + delta));
  const fam = cur[i];
  select(fam.id, true);
  if (S.trial) apply(fam, null, true);
}

function startTrial() {
  if (S.trial || starting) return;
  starting = true;
  laneTrial({ on: true }, (result) => {
    starting = false;
    if (!result.ok) {
      toast(errorText(result.error), 3000);
      return;
    }
    S.trial = true;
    showTrial(true);
    // A row clicked while the start was on its way belongs to the mode.
    if (pending) pending.trial = true;
    if (S.sel === null && cur.length) select(cur[0].id, true);
    const fam = S.sel !== null ? byId.get(S.sel) : undefined;
    if (fam) apply(fam, null, false);
    pageEl('list')?.focus();
  }, true);
}

// Leaving shows at once; the request follows whatever is out. Keeping sends the waiting preview
// first, so the document holds the family that is counted; restoring and a silent leave drop it.
function endTrial(keep, silent) {
  if (!S.trial) return;
  S.trial = false;
  showTrial(false);
  const kept = keep && !silent;
  if (!kept) dropPreviews();
  const fam = kept && S.sel !== null ? byId.get(S.sel) : undefined;
  laneTrial({ end: true, keep: Boolean(keep) }, (result) => {
    if (!result.ok && !silent) toast(errorText(result.error));
    if (silent) return;
    if (keep) {
      if (!fam) return;
      countUse(fam);
      if (result.ok) toast('已确定「' + disp(fam) + '」');
    } else if (result.ok) {
      toast('已还原');
    }
  }, kept);
}

function setTrial(on, keep, silent) {
  if (on) startTrial();
  else endTrial(Boolean(keep), Boolean(silent));
}

function onTrialButton() {
  if (starting) return;
  if (S.trial) setTrial(false, true);
  else setTrial(true);
}

function onTrialDone() {
  if (!starting && S.trial) setTrial(false, true);
}

// The host layer ended the mode itself (the design application went away): nothing is asked for
// and nothing counted.
function trialEnded() {
  if (!S.trial) return;
  S.trial = false;
  showTrial(false);
  dropPreviews();
}

Host.on('trialEnded', trialEnded);
