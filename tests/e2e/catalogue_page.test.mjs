// The font catalogue in the real page, through the `__SHELL__` shim and native-driver, over the
// machine's font folders plus a temporary HOME whose "client.json" lists two folders of real fonts,
// one shown and one hidden.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import test from 'node:test';

import { openPage } from '../support/page.mjs';
import { makeSandbox } from '../support/sandbox.mjs';
import { LATIN, makeFonts } from '../support/catalogue_fonts.mjs';

const LOG_LINE = /字体：文件 (\d+) 个（新解析 (\d+)），家族 (\d+) 个，\d+ ms/;

function setUp() {
  const sandbox = makeSandbox('catalogue-page-');
  const on = path.join(sandbox.root, 'fonts on');
  const off = path.join(sandbox.root, 'fonts off');
  makeFonts([
    { file: path.join(on, 'Wide.ttf'), family: 'Catalogue Wide', chars: LATIN + '汉' },
    { file: path.join(on, 'sub', 'Latin.ttf'), family: 'Catalogue Latin' },
    { file: path.join(off, 'Hidden.ttf'), family: 'Catalogue Hidden', chars: LATIN + '汉' },
  ]);
  const shared = path.join(sandbox.dataHome, 'Quillon');
  fs.mkdirSync(shared, { recursive: true });
  const settings = { folders: [{ path: on, on: true }, { path: off, on: false }], active: [] };
  fs.writeFileSync(path.join(shared, 'client.json'), JSON.stringify(settings));
  return { sandbox, on, off, cacheFile: path.join(shared, 'client-scan-cache.json') };
}

async function start(sandbox) {
  const session = await openPage({ env: sandbox.env });
  const init = await session.page.evaluate(() => Host.call('init'));
  const line = session.console.find((l) => LOG_LINE.test(l));
  return { session, init, counts: line && line.match(LOG_LINE).slice(1, 4).map(Number) };
}

test('init lists the system and the shown folder; previews render from the folder files; cover and rescan', async () => {
  const { sandbox, on, off, cacheFile } = setUp();
  let session;
  try {
    let started = await start(sandbox);
    session = started.session;
    const { fams } = started.init;
    const byId = new Map(fams.map((f) => [f.id, f]));
    assert.ok(byId.has('DejaVu Sans'), 'the system font folders are scanned');
    assert.ok(!byId.has('Catalogue Hidden'), 'a hidden folder is not scanned');
    assert.equal(started.counts[2], fams.length);
    assert.equal(started.counts[0], started.counts[1], 'a first start parses every file');
    for (const id of ['Catalogue Wide', 'Catalogue Latin']) {
      const fam = byId.get(id);
      assert.deepEqual([fam.ext, fam.on, fam.off], [true, false, true], id);
    }
    assert.deepEqual([byId.get('DejaVu Sans').ext, byId.get('DejaVu Sans').on], [undefined, undefined]);
    // The cache is written a moment after the load answered.
    for (let i = 0; i < 300 && !fs.existsSync(cacheFile); i++) await new Promise((resolve) => setTimeout(resolve, 100));
    assert.equal(JSON.parse(fs.readFileSync(cacheFile, 'utf8')).v, 6);

    // The folder font previews from its file, which allowDir opened to the native side: every
    // character is one em wide in it.
    const wide = byId.get('Catalogue Wide');
    const widths = await session.page.evaluate(async ([file, ps]) => {
      const width = async (p) => {
        const answer = await fetch('preview?' + new URLSearchParams({ f: file, p, t: 'iiiii', s: '20', r: '1' }));
        return answer.ok ? (await createImageBitmap(await answer.blob())).width : answer.status;
      };
      return { folder: await width(ps), fallback: await width(ps + '-none') };
    }, [wide.files[wide.faces[0].fi], wide.faces[0].ps]);
    assert.equal(widths.folder, 100);
    assert.ok(Math.abs(widths.fallback - widths.folder) > 20, JSON.stringify(widths));

    // "A 汉" needs both characters; the space needs nothing.
    const covered = await session.page.evaluate(() => Host.call('cover', { text: 'A 汉' }));
    assert.ok(covered.includes('Catalogue Wide'));
    for (const id of ['Catalogue Latin', 'DejaVu Sans']) assert.ok(!covered.includes(id), id);
    assert.ok(covered.some((id) => !id.startsWith('Catalogue')), 'system CJK families map both');
    assert.deepEqual(covered, fams.map((f) => f.id).filter((id) => covered.includes(id)), 'in list order');

    // A new font file in the shown folder: rescan answers at once, the event brings it.
    makeFonts([{ file: path.join(on, 'New.ttf'), family: 'Catalogue New' }]);
    const rescanned = await session.page.evaluate(
      () => new Promise((resolve) => {
        Host.on('fams', resolve);
        Host.call('rescan').then((answer) => { if (answer !== true) resolve({ answer }); });
      }),
    );
    assert.equal(rescanned.added, 1);
    assert.ok(rescanned.fams.some((f) => f.id === 'Catalogue New' && f.ext));
    for (let i = 0; i < 300 && !fs.readFileSync(cacheFile, 'utf8').includes('"New.ttf"'); i++) await new Promise((resolve) => setTimeout(resolve, 100));
    await session.close();
    session = null;

    // A second start reads the cache and parses nothing.
    started = await start(sandbox);
    session = started.session;
    assert.equal(started.counts[1], 0);
    assert.equal(started.init.fams.length, rescanned.fams.length);
    await session.close();
    session = null;

    // The shown folder gone and the cache broken: the list holds what can still be read.
    fs.rmSync(on, { recursive: true });
    fs.writeFileSync(cacheFile, '{"v":4,"files":');
    started = await start(sandbox);
    session = started.session;
    const ids = started.init.fams.map((f) => f.id);
    assert.ok(ids.includes('DejaVu Sans'));
    assert.ok(!ids.some((id) => id.startsWith('Catalogue')));
    assert.equal(started.counts[0], started.counts[1]);
    assert.deepEqual(session.console.filter((l) => /pageerror|REJ|Uncaught/.test(l)), []);
    assert.ok(fs.existsSync(off));
  } finally {
    if (session) await session.close();
    sandbox.remove();
  }
});
