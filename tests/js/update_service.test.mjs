// The `service` method through native-driver and the real curl, against a loopback service
// started here: the update check with signed answers, and the commercial-use list.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import test from 'node:test';

import { startDriver } from '../support/driver.mjs';
import { makeSandbox } from '../support/sandbox.mjs';
import { signed } from '../support/update_signing.mjs';

// A loopback service whose answer each case sets; it remembers every request it saw.
async function startService() {
  const seen = [];
  let answer = (request, response) => response.end('{}');
  const server = http.createServer((request, response) => {
    const chunks = [];
    request.on('data', (chunk) => chunks.push(chunk));
    request.on('end', () => {
      seen.push({ method: request.method, url: request.url, type: request.headers['content-type'],
        body: Buffer.concat(chunks).toString() });
      answer(request, response);
    });
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return {
    seen,
    address: `http://127.0.0.1:${server.address().port}`,
    answer(fn) { answer = fn; },
    json(value, status = 200) {
      answer = (request, response) => {
        response.writeHead(status, { 'Content-Type': 'application/json' });
        response.end(typeof value === 'string' ? value : JSON.stringify(value));
      };
    },
    close: () => new Promise((resolve) => { server.closeAllConnections(); server.close(resolve); }),
  };
}

function cleanEnv(sandbox, extra) {
  const env = { ...sandbox.env, ...extra };
  for (const name of ['http_proxy', 'https_proxy', 'HTTP_PROXY', 'HTTPS_PROXY', 'ALL_PROXY', 'all_proxy'])
    delete env[name];
  return env;
}

async function withService(fn) {
  const sandbox = makeSandbox();
  const service = await startService();
  // A trailing "/" on the setting is dropped before the path is added.
  const driver = startDriver({ env: cleanEnv(sandbox, {
    GLYPHARY_SERVICE_URL: `${service.address}//`, GLYPHARY_WEBSITE_URL: 'https://site.example/' }) });
  try {
    await fn({ service, driver, sandbox });
  } finally {
    await driver.close();
    await service.close();
    sandbox.remove();
  }
}

const offer = {
  type: 'update', product: 'quillon-app', platform: 'mac', version: '2.1.0',
  url: 'https://site.example/download', notes: '修复了若干问题',
};

test('update check: request, accepted answers, refusals and untrusted payloads', async () => {
  await withService(async ({ service, driver }) => {
    const cases = [
      {
        name: 'a qualifying package over plain http is automatic while the service is overridden',
        answer: () => service.json({ ok: true, update: signed({ ...offer,
          package: { url: `${service.address}/Glyphary.zip`, sha256: 'AB'.repeat(32), size: 10 } }) }),
        reply: { update: { version: '2.1.0', notes: '修复了若干问题', url: offer.url, auto: true } },
      },
      {
        name: 'an HTTP error status with ok true: the body is used',
        answer: () => service.json({ ok: true, update: signed(offer) }, 500),
        reply: { update: { version: '2.1.0', notes: '修复了若干问题', url: offer.url } },
      },
      {
        name: 'ok false is a refusal',
        answer: () => service.json({ ok: false, update: signed(offer) }),
        reply: { update: null, offline: true },
      },
      { name: 'ok as text "true"', answer: () => service.json({ ok: 'true' }), reply: { update: null, offline: true } },
      { name: 'an answer that is not JSON', answer: () => service.json('<html>'), reply: { update: null, offline: true } },
      { name: 'a JSON array', answer: () => service.json([{ ok: true }]), reply: { update: null, offline: true } },
      { name: 'nothing to offer', answer: () => service.json({ ok: true, update: null }), reply: { update: null } },
      {
        name: 'a payload for another platform',
        answer: () => service.json({ ok: true, update: signed({ ...offer, platform: 'win' }) }),
        reply: { update: null },
      },
      {
        name: 'a download page on another site',
        answer: () => service.json({ ok: true, update: signed({ ...offer, url: 'https://evil.example/site.example/' }) }),
        reply: { update: null },
      },
      {
        name: 'an unsigned payload',
        answer: () => service.json({ ok: true, update: { ...signed(offer), payload: signed({ ...offer, version: '9' }).payload } }),
        reply: { update: null },
      },
    ];
    for (const c of cases) {
      c.answer();
      service.seen.length = 0;
      assert.deepEqual(await driver.call('service', { action: 'update', version: '0.1.5' }), c.reply, c.name);
      // Exactly the fixed body, whatever else the panel's argument object held.
      assert.deepEqual(service.seen, [{ method: 'POST', url: '/v1/update', type: 'application/json',
        body: '{"platform":"mac","product":"quillon-app"}' }], c.name);
    }
  });
});

test('update check: an unreachable service is offline', async () => {
  const sandbox = makeSandbox();
  const service = await startService();
  const address = service.address;
  await service.close();
  const driver = startDriver({ env: cleanEnv(sandbox, { GLYPHARY_SERVICE_URL: address }) });
  try {
    assert.deepEqual(await driver.call('service', { action: 'update' }), { update: null, offline: true });
  } finally {
    await driver.close();
    sandbox.remove();
  }
});

test('curl is run with a fixed argument vector, and a setting that is not an http address never reaches it', async () => {
  const sandbox = makeSandbox();
  const log = path.join(sandbox.root, 'curl.log');
  // Records one argument per line, then its standard input.
  sandbox.fakeCommand('curl', `#!/bin/sh
for arg in "$@"; do printf '%s\\n' "$arg" >> '${log}'; done
cat >> '${log}'
printf '\\n--\\n' >> '${log}'
printf '{"ok":true}'
`);
  const run = async (serviceUrl, a) => {
    fs.rmSync(log, { force: true });
    const driver = startDriver({ env: cleanEnv(sandbox, { GLYPHARY_SERVICE_URL: serviceUrl }) });
    try {
      return { reply: await driver.call('service', a), log: fs.existsSync(log) ? fs.readFileSync(log, 'utf8') : '' };
    } finally {
      await driver.close();
    }
  };
  try {
    let ran = await run('https://svc.example/api/', { action: 'update' });
    assert.deepEqual(ran.reply, { update: null });
    assert.equal(ran.log, ['-sS', '--max-time', '15', '-X', 'POST', '-H', 'Content-Type: application/json',
      '--data-binary', '@-', 'https://svc.example/api/v1/update', '{"platform":"mac","product":"quillon-app"}', '--', ''].join('\n'));

    ran = await run('https://svc.example', { action: 'comlist' });
    assert.deepEqual(ran.reply, { text: '{"ok":true}' });
    assert.equal(ran.log, ['-sfL', '--max-time', '15', 'https://svc.example/quillon/commercial.json', '', '--', ''].join('\n'));

    for (const bad of ['-K/etc/passwd', 'file:///etc/passwd', 'svc.example']) {
      ran = await run(bad, { action: 'update' });
      assert.deepEqual(ran.reply, { update: null, offline: true }, bad);
      ran = await run(bad, { action: 'comlist' });
      assert.deepEqual(ran.reply, { text: null }, bad);
      assert.equal(ran.log, '', bad);
    }
  } finally {
    sandbox.remove();
  }
});

test('commercial-use list: the text when it downloads whole as UTF-8, else null', async () => {
  await withService(async ({ service, driver }) => {
    const body = (bytes, status = 200) => service.answer((request, response) => {
      response.writeHead(status);
      response.end(bytes);
    });
    const limit = 4_000_000;
    const cases = [
      { name: 'a list', answer: () => body(Buffer.from('{"fonts":["思源黑体"]}')), text: '{"fonts":["思源黑体"]}' },
      { name: 'exactly the limit', answer: () => body(Buffer.alloc(limit, 'a')), text: 'a'.repeat(limit) },
      { name: 'one byte over the limit', answer: () => body(Buffer.alloc(limit + 1, 'a')), text: null },
      { name: 'not UTF-8', answer: () => body(Buffer.from([0x7b, 0xff, 0xfe, 0x7d])), text: null },
      { name: 'status 404', answer: () => body(Buffer.from('{"fonts":[]}'), 404), text: null },
      {
        name: 'a redirection is followed',
        answer: () => service.answer((request, response) => {
          if (request.url === '/moved') return response.end('moved list');
          response.writeHead(302, { Location: '/moved' });
          response.end();
        }),
        text: 'moved list',
      },
    ];
    for (const c of cases) {
      c.answer();
      service.seen.length = 0;
      assert.deepEqual(await driver.call('service', { action: 'comlist' }), { text: c.text }, c.name);
      assert.deepEqual(service.seen[0], { method: 'GET', url: '/quillon/commercial.json', type: undefined, body: '' }, c.name);
    }
  });
});

test('any other action fails with a clear text', async () => {
  const sandbox = makeSandbox();
  const driver = startDriver({ env: sandbox.env });
  try {
    await assert.rejects(driver.call('service', { action: 'delete' }), { message: '不支持的服务操作：delete' });
    await assert.rejects(driver.call('service', {}), { message: '缺少服务操作。' });
    await assert.rejects(driver.call('service', { action: 7 }), { message: '缺少服务操作。' });
  } finally {
    await driver.close();
    sandbox.remove();
  }
});
