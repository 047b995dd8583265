// Waiting in tests: a test waits for the state it watches, never for a fixed time, and every wait
// shares one generous bound, since a loaded machine (CI, a full parallel run) may be many times
// slower than an idle one. The bound only decides how long a failing test takes to say so.
export const WAIT_MS = 120000;

// Only for pacing real input (keys, clicks, drags a person makes at a human speed): no assertion
// follows a bare pause; a test waits for the state it watches with `until`.
export const pace = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// True once `test()` (which may be async) answers truthy, false after `ms`; polls every `every` ms.
export async function until(test, ms = WAIT_MS, every = 50) {
  const end = Date.now() + ms;
  while (!(await test())) {
    if (Date.now() > end) return false;
    await new Promise((resolve) => setTimeout(resolve, every));
  }
  return true;
}
