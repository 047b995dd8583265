// The program's real GTK file choosers answered with xdotool. Each key waits on the chooser's own
// window: until its picture shows what the key did and holds still, never for a fixed time.
import { createHash } from 'node:crypto';
import { execFileSync } from 'node:child_process';

import { xdotool } from './program.mjs';
import { WAIT_MS, until } from './wait.mjs';

// How long the chooser is given to show what one key did before the entry is tried again: a key
// dropped while the chooser builds its field shows nothing.
const KEY_SHOWN_MS = 4000;
const LOOK_EVERY_MS = 100;

function viewable(display, win) {
  try {
    return /IsViewable/.test(execFileSync('xwininfo', ['-id', win, '-display', display], { stdio: ['ignore', 'pipe', 'ignore'] }).toString());
  } catch {
    return false;
  }
}

// A digest of the window's pixels as the screen shows them; '' when it cannot be read.
function picture(display, win) {
  try {
    const pixels = execFileSync('import', ['-display', display, '-window', win, 'rgb:-'], { stdio: ['ignore', 'pipe', 'ignore'], maxBuffer: 1 << 26 });
    return createHash('sha1').update(pixels).digest('hex');
  } catch {
    return '';
  }
}

// Resolves with the picture the window settles on, once it shows one other than `from` (any, when
// not given) and the next look finds the same; null when that does not happen within `ms`.
export async function windowSettles(display, win, { from = null, ms = WAIT_MS } = {}) {
  let last = picture(display, win);
  let settled = null;
  await until(() => {
    const now = picture(display, win);
    if (now && now === last && now !== from) settled = now;
    last = now;
    return settled !== null;
  }, ms, LOOK_EVERY_MS);
  return settled;
}

// Once the chooser `win` has drawn its folder: `keys` (each shown by the chooser before the next),
// then `text` typed into the field they open and Return, until `done(ms)` resolves. A busy machine
// may drop keys while the field appears, so the entry is tried again while the chooser stays open.
export async function answerChooser(display, win, { keys = [], text, done }) {
  let seen = await windowSettles(display, win);
  for (let attempt = 0; ; attempt++) {
    if (attempt > 0 && !viewable(display, win)) return done(WAIT_MS);
    xdotool(display, ['windowfocus', '--sync', win]);
    for (const key of keys) {
      xdotool(display, ['key', key]);
      seen = (await windowSettles(display, win, { from: seen, ms: KEY_SHOWN_MS })) ?? seen;
    }
    xdotool(display, ['key', 'ctrl+a']);
    xdotool(display, ['type', '--delay', '30', text]);
    seen = (await windowSettles(display, win, { from: seen, ms: KEY_SHOWN_MS })) ?? seen;
    xdotool(display, ['key', 'Return']);
    try {
      return await done(KEY_SHOWN_MS);
    } catch (error) {
      if (attempt === 3) throw error;
    }
  }
}

// Once the chooser `win` has drawn its folder: Escape, which cancels it.
export async function cancelChooser(display, win) {
  await windowSettles(display, win);
  xdotool(display, ['windowfocus', '--sync', win]);
  xdotool(display, ['key', 'Escape']);
}
