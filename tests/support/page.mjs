// The real page in Debian's Chromium, served from build/assets on an http origin, with a
// `window.__SHELL__` shim whose `invoke` forwards "native" calls to a native-driver child process.
import fs from 'node:fs';
import path from 'node:path';

import { chromium } from 'playwright-core';

import { assetsDir } from './paths.mjs';
import { startDriver } from './driver.mjs';
import { WAIT_MS } from './wait.mjs';

export const ORIGIN = 'http://glyphary.test';

const CHROMIUM_ARGS = [
  '--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
  '--disable-background-networking', '--disable-component-update', '--disable-sync',
];

// Runs in the page before any of its scripts: the same surface as the program's injected object.
function shimScript() {
  const listeners = Object.create(null);
  window.__SHELL__ = {
    invoke(command, args) {
      let message;
      try {
        message = JSON.parse(JSON.stringify({ cmd: String(command), args: args === undefined ? {} : args }));
      } catch (e) {
        return Promise.reject(String(e && e.message || e));
      }
      return window.__glypharyInvoke(message).then((reply) => {
        if (reply.ok) return reply.value;
        throw reply.error;
      });
    },
    listen(event, handler) {
      (listeners[event] = listeners[event] || []).push(handler);
      return Promise.resolve(() => {
        const list = listeners[event] || [];
        const i = list.indexOf(handler);
        if (i >= 0) list.splice(i, 1);
      });
    },
    assetUrl(file) {
      return location.origin + '/__asset__/' + encodeURIComponent(file);
    },
    // The window operations granted to the page; each call is recorded in `__windowOps`.
    window: (() => {
      const ops = (window.__windowOps = []);
      let maximized = false;
      const op = (name, answer) => () => {
        ops.push(name);
        return Promise.resolve(answer());
      };
      return {
        startDragging: op('startDragging', () => null),
        toggleMaximize: op('toggleMaximize', () => {
          maximized = !maximized;
          return null;
        }),
        minimize: op('minimize', () => null),
        close: op('close', () => null),
        isMaximized: op('isMaximized', () => maximized),
      };
    })(),
    __deliver(event, payload) {
      for (const handler of (listeners[event] || []).slice()) handler({ event, payload });
    },
  };
}

// The page makes one native call of its own; calls answer in order, so every call the page made
// before has reached the test by the time this resolves: nothing more is coming from those.
export const roundTrip = (page) => page.evaluate(() => window.__SHELL__.invoke('native', { m: 'info', a: {} }));

// The index among the page's native `calls` of the stat that ends the first save of the library
// `file` at or after call number `from`: the host layer takes the file's stamp once the write is
// answered. -1 while there is none.
export function librarySaveEnd(calls, file, from = 0) {
  const onFile = (m) => (call) => call.m === m && call.a && call.a.path === file;
  const write = calls.findIndex((call, i) => i >= from && onFile('writeText')(call));
  return write < 0 ? -1 : calls.findIndex((call, i) => i > write && onFile('stat')(call));
}

// `intercept` maps a native method name to a function (a, forward) => value that answers it in
// place of the driver (for dialogs; `forward()` asks the driver after all); `log` collects the page's console lines.
export async function openPage({ env, intercept = {}, page: pagePath = '/web/index.html', beforeLoad } = {}) {
  // Playwright gives every launch a fresh, empty profile of its own.
  const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: CHROMIUM_ARGS });
  const context = await browser.newContext();
  const driver = startDriver({ env });
  const calls = [];
  let forwarded = 0;
  const console = [];

  let previews = 0;
  let byteReads = 0;
  await context.route(`${ORIGIN}/**`, async (route) => {
    const url = new URL(route.request().url());
    // Preview images, drawn by native-driver as the program's "preview" path draws them.
    if (url.pathname.endsWith('/preview')) {
      const id = `v${++previews}`;
      const answer = await driver.sendRaw(JSON.stringify({ id, preview: url.search.slice(1) }), id);
      if (!answer || !answer.ok) return route.fulfill({ status: (answer && answer.status) || 500, body: '' }).catch(() => {});
      const headers = { 'content-type': 'image/png', 'preview-width': String(answer.w) };
      return route.fulfill({ body: Buffer.from(answer.png, 'base64'), headers }).catch(() => {});
    }
    // Font bytes for the page's scan worker, read by native-driver as the program's "bytes" path reads them.
    if (url.pathname.endsWith('/bytes')) {
      const id = `b${++byteReads}`;
      const answer = await driver.sendRaw(JSON.stringify({ id, bytes: url.search.slice(1) }), id);
      if (!answer || !answer.ok) {
        const body = answer && typeof answer.error === 'string' ? answer.error : '';
        return route.fulfill({ status: (answer && answer.status) || 500, body, contentType: 'text/plain; charset=utf-8' }).catch(() => {});
      }
      return route.fulfill({ body: Buffer.from(answer.body, 'base64'), contentType: 'application/octet-stream' }).catch(() => {});
    }
    if (url.pathname.startsWith('/__asset__/')) {
      const file = decodeURIComponent(url.pathname.slice('/__asset__/'.length));
      try {
        return route.fulfill({ body: fs.readFileSync(file), headers: { 'access-control-allow-origin': '*' } });
      } catch {
        return route.fulfill({ status: 404, body: '' });
      }
    }
    const file = path.join(assetsDir, path.normalize(url.pathname));
    if (!file.startsWith(assetsDir) || !fs.existsSync(file) || fs.statSync(file).isDirectory())
      return route.fulfill({ status: 404, body: 'not found' });
    const type = file.endsWith('.html') ? 'text/html' : file.endsWith('.css') ? 'text/css' : 'text/javascript';
    return route.fulfill({ body: fs.readFileSync(file), contentType: `${type}; charset=utf-8` });
  });

  await context.exposeBinding('__glypharyInvoke', async (_source, message) => {
    const { cmd, args } = message;
    if (cmd !== 'native') return { ok: false, error: `command ${cmd} not found` };
    calls.push(args);
    if (args && typeof args.m === 'string' && intercept[args.m]) {
      // `forward` answers the call through the driver, for intercepts that only watch or delay.
      const id = `f${++forwarded}`;
      const forward = async () => {
        const answer = await driver.sendRaw(JSON.stringify({ ...args, id }), id);
        if (!answer.ok) throw new Error(answer.error);
        return answer.value;
      };
      try {
        return { ok: true, value: await intercept[args.m](args.a, forward) };
      } catch (e) {
        return { ok: false, error: String(e && e.message || e) };
      }
    }
    const line = JSON.stringify({ id: `p${calls.length}`, ...args });
    const answer = await driver.sendRaw(line, `p${calls.length}`);
    return answer.ok ? { ok: true, value: answer.value } : { ok: false, error: answer.error };
  });
  await context.addInitScript(shimScript);
  if (beforeLoad) await beforeLoad(context);

  const page = await context.newPage();
  // Playwright's own waits share the one bound too.
  page.setDefaultTimeout(WAIT_MS);
  page.on('console', (message) => console.push(message.text()));
  page.on('pageerror', (error) => console.push(`pageerror: ${error.message}`));
  // Forward native events to the page's listeners, as the program does.
  const sent = { count: 0 };
  const pump = setInterval(async () => {
    while (sent.count < driver.events.length) {
      const event = driver.events[sent.count++];
      await page.evaluate(([name, payload]) => window.__SHELL__.__deliver(name, payload), [event.event, event.payload]).catch(() => {});
    }
  }, 20);
  await page.goto(`${ORIGIN}${pagePath}`);

  return {
    browser,
    page,
    driver,
    calls,
    console,
    async close() {
      clearInterval(pump);
      await browser.close();
      await driver.close();
    },
  };
}
