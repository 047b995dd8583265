// A bench's page in Chromium, against native-driver (tests/support/page.mjs): the report its probe
// prints after "BENCH-RESULT ".
import { openPage } from '../tests/support/page.mjs';

// Opens the page, `beforeLoad` putting the probe in, at `viewport`; resolves with the report, or
// fails after `wait` ms without one.
export async function chromiumReport({ env, viewport, wait, beforeLoad }) {
  let reportIt;
  let timer;
  const reported = new Promise((resolve, reject) => {
    reportIt = resolve;
    timer = setTimeout(() => reject(new Error('no report from the page')), wait);
  });
  const session = await openPage({ env, beforeLoad });
  try {
    session.page.on('console', (message) => {
      const text = message.text();
      if (text.startsWith('BENCH-RESULT ')) reportIt(JSON.parse(text.slice('BENCH-RESULT '.length)));
    });
    await session.page.setViewportSize(viewport);
    return await reported;
  } finally {
    clearTimeout(timer);
    await session.close();
  }
}
