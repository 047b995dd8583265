// Commercial-use marks, the welcome tour and the update notice in Chromium against the real host
// layer and a loopback service: the daily list, its cache and marks, the one-time notice, signed
// update offers, the download page, a self-update held back and refused, and the manual check.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import test from 'node:test';

import { startLoopbackService } from '../support/loopback_service.mjs';
import { roundTrip } from '../support/page.mjs';
import { openPanel } from '../support/panel_session.mjs';
import { makeSandbox } from '../support/sandbox.mjs';
import { makeSyntheticCatalogue } from '../support/synthetic_catalogue.mjs';
import { signed } from '../support/update_signing.mjs';
import { until } from '../support/wait.mjs';

const SITE = 'https://site.example/';
const EVIL = '<img src=x onerror="window.__owned=1">';
const HOUR = 3600000;

function offer(version, extra = {}) {
  return { ok: true, update: signed({ type: 'update', product: 'quillon-app', platform: 'mac', version, url: `${SITE}download`, ...extra }) };
}

// The loopback service, with counts of the two requests these tests look at.
async function startService() {
  const service = await startLoopbackService();
  return {
    ...service,
    json: service.serve,
    lists: () => service.requests('/quillon/commercial.json').length,
    updates: () => service.requests('/v1/update').length,
  };
}

async function withPanel({ library, setup }, body) {
  const sandbox = makeSandbox('panel-com-');
  const service = await startService();
  service.json('/v1/update', { ok: true, update: null });
  const made = await makeSyntheticCatalogue(sandbox, { count: 30, library: false });
  const families = made.families.filter((f) => !f.id.startsWith('ST'));
  if (library) fs.writeFileSync(made.libraryFile, JSON.stringify(library(families)));
  if (setup) setup({ service, families, sandbox });
  const opened = path.join(sandbox.root, 'opened.txt');
  sandbox.fakeCommand('xdg-open', `#!/bin/sh\nprintf '%s\\n' "$1" >> '${opened}'\n`);
  const env = { ...sandbox.env, GLYPHARY_SERVICE_URL: service.address, GLYPHARY_WEBSITE_URL: SITE };
  for (const name of ['http_proxy', 'https_proxy', 'HTTP_PROXY', 'HTTPS_PROXY', 'ALL_PROXY', 'all_proxy']) delete env[name];
  // The service actions whose answers have gone back to the page.
  const answered = [];
  const intercept = {
    service: async (a, forward) => {
      try {
        return await forward();
      } finally {
        answered.push(a && a.action);
      }
    },
  };
  // The tour is part of what is tested here: the session leaves it as the panel shows it.
  const session = await openPanel({ env, intercept, tour: true });
  try {
    const read = () => JSON.parse(fs.readFileSync(made.libraryFile, 'utf8'));
    // Waits until the stored library passes `check`.
    const untilStored = async (check, what) => assert.ok(await until(() => {
      try {
        return check(read());
      } catch {
        return false;
      }
    }), what);
    const openedUrls = () => (fs.existsSync(opened) ? fs.readFileSync(opened, 'utf8').split('\n').filter(Boolean) : []);
    await body({ ...session, service, families, read, untilStored, answered, libraryFile: made.libraryFile, openedUrls });
    assert.deepEqual(session.pageErrors(), []);
    assert.equal(await session.page.evaluate(() => window.__owned), undefined);
  } finally {
    await session.close();
    await service.close();
    sandbox.remove();
  }
}

const seenOnce = (families) => ({ [families[0].id]: 1 });

function listOf(families, n = 50) {
  const fonts = [[families[0].en, 'PS-Name', `<b>OFL</b>${EVIL}`, 'extra'], 'not a row', null, { a: 1 }, [7, 'x']];
  for (let i = fonts.length; i < n; i++) fonts.push([`Filler Face ${i}`, '', i % 2 ? '' : 'free']);
  return { v: 1, updated: `2026-01-01${EVIL}`, fonts };
}

async function dialogShown(page, title) {
  await page.waitForSelector('#dialog.show');
  assert.equal(await page.textContent('#dlgTitle'), title);
}

async function moreItem(page, action) {
  await page.click('#moreBtn');
  await page.click(`#more [data-a="${action}"]`);
}

test('the commercial-use list: one fetch, a cleaned cache, the badge and the one-time notice', async () => {
  await withPanel({
    library: (families) => ({ v: 1, tags: [], fonts: {}, first: seenOnce(families) }),
    setup: ({ service, families }) => service.json('/quillon/commercial.json', listOf(families)),
  }, async ({ page, service, families, read, untilStored }) => {
    const id = families[0].id;
    await page.waitForSelector(`#list .row[data-id="${id}"] .com`);
    assert.equal(service.lists(), 1);
    assert.equal(await page.getAttribute(`#list .row[data-id="${id}"] .com`, 'title'),
      `可商用（据网络整理：<b>OFL</b>${EVIL}），仅供参考，商用前请自行核实`);
    await untilStored((library) => library.com, 'the list is cached');
    const com = read().com;
    assert.equal(com.fonts.length, 46);
    assert.deepEqual(com.fonts[0], [families[0].en, 'PS-Name', `<b>OFL</b>${EVIL}`]);
    assert.equal(com.updated, `2026-01-01${EVIL}`);

    // The first 可商用 asks first; Escape leaves the filter off and the notice due.
    const com0 = () => page.evaluate(() => document.querySelector('[data-ft="com"]').click());
    await com0();
    await dialogShown(page, '关于「可商用」标记');
    assert.equal(await page.locator('#dlgMsg img, #dlgMsg b').count(), 0);
    assert.match(await page.textContent('#dlgMsg .dsub'), /^列表更新于 2026-01-01<img/);
    await page.keyboard.press('Escape');
    await page.waitForSelector('#dialog:not(.show)', { state: 'attached' });
    assert.equal(await page.isHidden('#comnote'), true);
    assert.equal(read().settings?.comAck, undefined);

    await com0();
    await dialogShown(page, '关于「可商用」标记');
    await page.click('#dlgOk');
    await page.waitForSelector('#comnote:not([hidden])');
    await untilStored((library) => library.settings?.comAck === 1, 'the notice is stored as read');
    // Off and on again, each turn seen in the note under the filters.
    await com0();
    await page.waitForSelector('#comnote[hidden]', { state: 'attached' });
    await com0();
    await page.waitForSelector('#comnote:not([hidden])');
    assert.equal(await page.isHidden('#dialog'), true, 'asked only once');
    assert.equal(service.lists(), 1);
  });
});

test('the cache decides when to fetch, and a refused list leaves it as it was', async (t) => {
  const cases = [
    { name: '23 hours old', age: 23 * HOUR, list: (f) => listOf(f), gets: 0 },
    { name: '25 hours old, v a text', age: 25 * HOUR, list: (f) => ({ ...listOf(f), v: '1' }), gets: 1 },
    { name: '49 rows', age: 25 * HOUR, list: (f) => listOf(f, 49), gets: 1 },
    { name: '404', age: 25 * HOUR, list: null, gets: 1 },
    { name: 'not JSON', age: 25 * HOUR, list: () => '<html>', gets: 1 },
  ];
  for (const c of cases) {
    await t.test(c.name, async () => {
      let stored;
      await withPanel({
        library: (families) => {
          stored = { updated: 'old', at: Date.now() - c.age, fonts: [[families[1].en, '', '旧']] };
          return { v: 1, tags: [], fonts: {}, first: seenOnce(families), com: stored };
        },
        setup: ({ service, families }) => {
          if (c.list) service.json('/quillon/commercial.json', c.list(families));
        },
      }, async ({ page, service, families, read, untilStored, answered }) => {
        await page.waitForSelector(`#list .row[data-id="${families[1].id}"] .com`);
        // The check runs right after boot: a fetch, if any, is answered and handled through the
        // same channel before a later call comes back. Then a save of the panel's own shows the
        // library as the panel holds it.
        if (c.gets) assert.ok(await until(() => answered.includes('comlist')), 'the list is fetched');
        await page.evaluate(() => Host.call('uiResult'));
        await page.selectOption('#sort', 'n');
        await untilStored((library) => library.settings?.sort === 'n', 'the sort is saved');
        assert.equal(service.lists(), c.gets);
        assert.deepEqual(read().com, stored);
      });
    });
  }
});

test('update offers: the bar, the download page, a held-back self-update, offline and up to date', async () => {
  let release = null;
  await withPanel({
    library: (families) => ({ v: 1, tags: [], fonts: {}, first: seenOnce(families) }),
    setup: ({ service }) => service.json('/v1/update', offer('9.9.9', { notes: '<b>x</b>\n二' })),
  }, async ({ page, service, calls, openedUrls }) => {
    await page.waitForSelector('#upbar.show');
    assert.equal(await page.textContent('#upText'), 'Glyphary有新版本 9.9.9');
    assert.equal(service.updates(), 1);
    const version = await page.textContent('#ver');

    await page.click('#upBtn');
    await dialogShown(page, 'Glyphary 9.9.9');
    assert.equal(await page.innerHTML('#dlgMsg'),
      `&lt;b&gt;x&lt;/b&gt;<br>二<br><br>当前版本 ${version}。下载新版安装后重启设计软件即可，资料库会保留。`);
    assert.equal(await page.textContent('#dlgOk'), '下载新版本');
    await page.click('#dlgOk');
    await page.waitForFunction(() => true);
    await until(() => openedUrls().length > 0);
    assert.deepEqual(openedUrls(), [`${SITE}download`]);

    // An offer the native side can install: its archive is held back by the service.
    const pkg = { url: `${service.address}/pkg.zip`, sha256: 'a'.repeat(64), size: 10 };
    service.json('/v1/update', offer('9.9.9', { package: pkg }));
    service.route('/pkg.zip', (request, response) => {
      release = () => {
        response.writeHead(404);
        response.end();
      };
    });
    await moreItem(page, 'update');
    await dialogShown(page, 'Glyphary 9.9.9');
    assert.equal(await page.textContent('#dlgOk'), '立即更新');
    await page.click('#dlgOk');
    await until(() => release);
    assert.ok(release, 'the archive is asked for');
    await page.click('#upBtn');
    await moreItem(page, 'update');
    await page.waitForFunction(() => document.getElementById('toast').textContent === '正在下载更新…');
    await roundTrip(page);
    assert.equal(await page.textContent('#toast'), '正在下载更新…');
    assert.equal(await page.isHidden('#dialog'), true);
    assert.equal(calls.filter((call) => call.m === 'selfUpdate').length, 1);
    release();
    await dialogShown(page, '没能自动更新');
    assert.equal(await page.innerHTML('#dlgMsg'), '下载更新失败，请检查网络后重试。<br>可以到官网下载新版手动替换。');
    assert.equal(await page.textContent('#dlgOk'), '打开官网');
    await page.click('#dlgOk');
    await until(() => openedUrls().length >= 2);
    assert.deepEqual(openedUrls(), [`${SITE}download`, `${SITE}download`]);
    assert.equal(calls.filter((call) => call.m === 'selfUpdate').length, 1);

    // The service refuses: the offer is withdrawn.
    service.json('/v1/update', { ok: false, update: null });
    await moreItem(page, 'update');
    await dialogShown(page, '检查更新');
    assert.equal(await page.textContent('#dlgMsg'), '暂时连不上Glyphary的服务器，请检查网络后再试。');
    assert.equal(await page.isVisible('#upbar'), false);
    await page.click('#dlgOk');
    await page.waitForSelector('#dialog:not(.show)', { state: 'attached' });

    service.json('/v1/update', offer(version));
    await moreItem(page, 'update');
    await dialogShown(page, '检查更新');
    assert.equal(await page.textContent('#dlgMsg'), `当前版本 ${version} 已是最新版本。`);
    await page.click('#dlgOk');
  });
});

test('the tour opens by itself at the first start and from the menu over the panel', async () => {
  await withPanel({ library: null }, async ({ page }) => {
    await page.waitForSelector('#tour.show');
    assert.equal(await page.getAttribute('#tour', 'class'), 'tour show');
    await page.mouse.click(5, 400);
    assert.equal(await page.isVisible('#tour'), true, 'clicks beside the box do nothing');
    assert.equal(await page.isHidden('#tourPrev'), true);
    for (let i = 0; i < 4; i++) await page.click('#tourNext');
    assert.equal(await page.textContent('#tourNext'), '开始使用');
    assert.equal(await page.isHidden('#tourSkip'), true);
    assert.equal(await page.locator('#tourDots > .on').count(), 1);
    await page.click('#tourNext');
    await page.waitForSelector('#tour:not(.show)', { state: 'attached' });

    await moreItem(page, 'tour');
    await page.waitForSelector('#tour.show.over');
    assert.equal(await page.isVisible('.tpage:nth-of-type(1)'), true);
    await page.click('#tourNext');
    await page.click('#tourPrev');
    assert.equal(await page.isHidden('#tourPrev'), true);
    for (let i = 0; i < 4; i++) await page.click('#tourNext');
    assert.equal(await page.textContent('#tourNext'), '知道了');
    await page.mouse.click(5, 400);
    await page.waitForSelector('#tour:not(.show)', { state: 'attached' });
  });
});
