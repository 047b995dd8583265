// The loading overlay's progress line. A cold scan reports hundreds of times, and each paint of
// the overlay costs far more than the event, so the line is painted at most every
// PROGRESS_PAINT_MS; it always ends on the latest event, so the count shown is the true count.
// The bar's fill still grows over 0.2 s at each change, in two steps (app.css), so a change costs
// no more paints than the line itself.

const PROGRESS_PAINT_MS = 100;
let progressPainted = -Infinity; // when the line was last painted
let progressLatest = null; // the latest event not painted yet
let progressTimer = 0;

function paintProgress(data) {
  progressPainted = performance.now();
  const text = pageEl('loadText');
  if (text) text.textContent = typeof data.text === 'string' && data.text ? data.text : LOAD_TEXT;
  const n = Number(data.n);
  const bar = pageEl('loadBar');
  if (n && bar) bar.style.width = Math.round((Number(data.i) / n) * 100) + '%';
}

function showProgress(data) {
  const since = performance.now() - progressPainted;
  if (!progressTimer && since >= PROGRESS_PAINT_MS) {
    paintProgress(data);
    return;
  }
  // Events in between only replace what the next paint shows; one without `n` keeps the bar of
  // an earlier one, as it would have painted in turn.
  progressLatest = progressLatest && !Number(data.n) ? { ...progressLatest, text: data.text } : data;
  if (progressTimer) return;
  progressTimer = setTimeout(() => {
    progressTimer = 0;
    const latest = progressLatest;
    progressLatest = null;
    if (latest) paintProgress(latest);
  }, PROGRESS_PAINT_MS - since);
}

// A failed start's text is the overlay's last word: no progress still waiting paints over it.
function dropProgress() {
  clearTimeout(progressTimer);
  progressTimer = 0;
  progressLatest = null;
}
