// The panel booted in Chromium (tests/support/page.mjs) at the program's window size: resolves
// once the loading overlay is hidden and a row is painted, with the page's requests collected. The
// welcome tour of a first start is skipped unless `tour` is true.
import { openPage } from './page.mjs';

export async function openPanel({ env, intercept, tour = false } = {}) {
  const session = await openPage({ env, intercept });
  const requests = [];
  session.page.on('request', (request) => requests.push(request.url()));
  try {
    await session.page.setViewportSize({ width: 400, height: 780 });
    await session.page.waitForFunction(() => document.getElementById('loading').classList.contains('hide') &&
      document.querySelector('#list .row'));
    // Boot opens the tour in the same turn as it hides the overlay.
    if (!tour && await session.page.evaluate(() => document.getElementById('tour').classList.contains('show'))) {
      await session.page.click('#tourSkip');
    }
  } catch (error) {
    await session.close();
    throw error;
  }
  return {
    ...session,
    requests,
    // Uncaught errors of the page so far.
    pageErrors: () => session.console.filter((line) => /pageerror|Uncaught/.test(line)),
  };
}
