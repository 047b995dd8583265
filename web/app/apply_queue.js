// Applying families to the design application. Applies, try-font starts and try-font ends travel in
// one ordered lane with one request out at a time: a try-font end must not pass an apply still on
// its way (the preview would run after the restore), and a start must not pass a normal apply (a
// preview could undo it). Behind them waits at most one apply; a newer one replaces it, so held
// arrow keys never build a backlog in the design application.

let applying = null; // PostScript name of the apply in flight, or null
let pending = null; // the waiting apply: { fam, face, quiet, trial, ps }
let trialOut = false; // a try-font request is in flight
const lane = []; // requests that must go out before `pending`, in order

// The trial flag is taken when the apply is asked for: leaving the mode clears `trial` at once, and
// a kept preview still on its way must go out as the preview it was.
function apply(fam, face, quiet) {
  const f = face || repFace(fam);
  if (!fam || !f || typeof f.ps !== 'string' || !f.ps) return;
  pending = { kind: 'apply', fam, face: face || null, quiet: Boolean(quiet), trial: S.trial, ps: f.ps };
  pump();
}

// Sends the next request when none is out.
function pump() {
  if (applying !== null || trialOut) return;
  let job = lane.shift();
  if (!job && pending) {
    job = pending;
    pending = null;
  }
  if (!job) return;
  if (job.kind === 'apply') sendApply(job);
  else sendTrialJob(job);
}

// Queues a try-font request behind everything asked for before it. `done` runs with
// { ok, value, error } before the lane moves on, so that what it asks for comes next.
function laneTrial(payload, done, keepPending) {
  if (pending) {
    if (keepPending) lane.push(pending);
    pending = null;
  }
  lane.push({ kind: 'trial', payload, done });
  pump();
}

// Drops the waiting apply and every preview queued in the lane.
function dropPreviews() {
  pending = null;
  for (let i = lane.length - 1; i >= 0; i--) if (lane[i].kind === 'apply' && lane[i].trial) lane.splice(i, 1);
}

function sendTrialJob(job) {
  trialOut = true;
  const finish = (result) => {
    trialOut = false;
    try {
      job.done(result);
    } finally {
      pump();
    }
  };
  Host.call('trial', job.payload).then((value) => finish({ ok: true, value }), (error) => finish({ ok: false, error }));
}

// Counts a use of the family now.
function countUse(fam) {
  const rec = meta(fam.id);
  rec.used = (typeof rec.used === 'number' && Number.isFinite(rec.used) ? rec.used : 0) + 1;
  rec.last = Date.now();
  save();
}

function applyText(fam, face, reply) {
  let text = '已应用「' + disp(fam);
  if (face) text += ' ' + textOf(face.style);
  text += '」';
  const count = isObject(reply) ? Number(reply.count) : 0;
  if (count > 1) {
    const unit = isObject(reply) && typeof reply.unit === 'string' && reply.unit ? reply.unit : '个图层';
    text += '到 ' + count + ' ' + unit;
  }
  return text + '，可撤销';
}

// A preview never counts or toasts, whenever its reply comes; a normal apply always counts.
function sendApply(job) {
  applying = job.ps;
  const done = () => {
    applying = null;
    pump();
  };
  Host.call('apply', { ps: job.ps, trial: job.trial }).then(
    (reply) => {
      if (!job.trial) {
        countUse(job.fam);
        if (!job.quiet) toast(applyText(job.fam, job.face, reply));
      }
      done();
    },
    (error) => {
      toast(errorText(error), 3000);
      try {
        if (S.trial && job.trial) setTrial(false, true, true);
      } finally {
        done();
      }
    },
  );
}

// Paints the selection on the rows in the page; with `scroll`, brings the family's row into view.
function select(id, scroll) {
  S.sel = id;
  S.selFace = null;
  const list = pageEl('list');
  if (!list) return;
  for (const el of list.children) {
    if (!el.dataset || el.dataset.id === undefined) continue;
    el.classList.toggle('sel', el.dataset.id === id);
  }
  markFace(null);
  if (!scroll) return;
  const i = cur.findIndex((fam) => fam.id === id);
  if (i >= 0) revealIndex(i);
  const row = rowById(id);
  if (row && typeof row.scrollIntoView === 'function') row.scrollIntoView({ block: 'nearest' });
}

// Marks one style line (or none) as the chosen one among all painted style lines.
function markFace(el) {
  const list = pageEl('list');
  if (list && typeof list.querySelectorAll === 'function') {
    for (const line of list.querySelectorAll('[data-face].sel')) if (line !== el) line.classList.remove('sel');
  }
  if (el) el.classList.add('sel');
}

let applyBound = false;

// Run once by the page's start.
function bindApplyControls() {
  if (applyBound) return;
  applyBound = true;
  const list = pageEl('list');
  // Try-font mode puts the keyboard on the list.
  if (list && list.tabIndex < 0 && !list.hasAttribute('tabindex')) list.tabIndex = -1;
  pageEl('trialBtn').addEventListener('click', onTrialButton);
  pageEl('trialDone').addEventListener('click', onTrialDone);
  pageEl('cover').addEventListener('change', onCoverChange);
  document.addEventListener('keydown', onKey);
}
