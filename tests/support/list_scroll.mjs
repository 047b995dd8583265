// Page functions for tests that scroll the font list (run with page.evaluate).

// One scroll to `to`, then frames until the list is at rest: the scroll event and its paint have
// run, and so have the later frames that bring in the rest of the rows beyond the view (each may
// correct estimated heights above and move the scroll offset to keep the view in place).
export async function scrollList(to) {
  const list = document.getElementById('list');
  list.scrollTop = to;
  for (let i = 0; i < 2; i++) await new Promise(requestAnimationFrame);
  for (let still = 0, count = -1; still < 5;) {
    await new Promise(requestAnimationFrame);
    still = list.children.length === count ? still + 1 : 0;
    count = list.children.length;
  }
}
