// The folder sheet 字体添加 in the real page against the real native methods (native-driver), with a
// temporary HOME, folders of real fonts, the folder picker and `remote` answered by the test, a fake
// folder handler and gtk-launch.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import test from 'node:test';

import { fakeDesktop } from '../support/file_manager_fakes.mjs';
import { roundTrip } from '../support/page.mjs';
import { openPanel } from '../support/panel_session.mjs';
import { makeSandbox } from '../support/sandbox.mjs';
import { makeFonts } from '../support/catalogue_fonts.mjs';
import { WAIT_MS, until } from '../support/wait.mjs';

const waitFor = async (check, what) => assert.ok(await until(check), what);

// Two folders of fonts: A with two faces of one family, B with one family.
function fontFolders(sandbox) {
  const a = path.join(sandbox.root, 'fonts', 'alpha');
  const b = path.join(sandbox.root, 'fonts', 'beta');
  makeFonts([
    { file: path.join(a, 'Alpha-Regular.ttf'), family: 'Sheet Alpha' },
    { file: path.join(a, 'sub', 'Alpha-Bold.ttf'), family: 'Sheet Alpha', style: 'Bold', weight: 700 },
    { file: path.join(b, 'Beta.ttf'), family: 'Sheet Beta' },
  ]);
  return { a, b, aFiles: [path.join(a, 'Alpha-Regular.ttf'), path.join(a, 'sub', 'Alpha-Bold.ttf')] };
}

// `stored`: "client.json" at start; `prepare(sandbox)` runs before the page opens and may return
// intercepts (method -> (a, forward) => value) and anything the body needs.
async function withSheet({ stored, prepare }, body) {
  const sandbox = makeSandbox('folder-sheet-');
  const settingsFile = path.join(sandbox.dataHome, 'Quillon', 'client.json');
  fs.mkdirSync(path.dirname(settingsFile), { recursive: true });
  fs.writeFileSync(path.join(path.dirname(settingsFile), 'library.json'), JSON.stringify({ first: { earlier: 1 } }));
  if (stored) fs.writeFileSync(settingsFile, JSON.stringify(typeof stored === 'function' ? stored(sandbox) : stored));
  const extra = prepare ? prepare(sandbox) : {};
  const session = await openPanel({ env: extra.env || sandbox.env, intercept: extra.intercept || {} });
  try {
    const stored = () => JSON.parse(fs.readFileSync(settingsFile, 'utf8'));
    await session.page.evaluate(() => {
      window.famsEvents = [];
      Host.on('fams', (data) => window.famsEvents.push(data.fams.map((f) => f.id)));
    });
    await body({ ...session, sandbox, stored, ...extra });
    assert.deepEqual(session.pageErrors(), []);
    assert.deepEqual(session.console.filter((l) => /host\.js/.test(l)), [], 'the host layer raised an error');
  } finally {
    await session.close();
    sandbox.remove();
  }
}

async function openSheet(page) {
  await page.evaluate(() => {
    const more = document.getElementById('more');
    more.style.left = '190px';
    more.style.top = '40px';
    more.classList.add('show');
  });
  await page.click('[data-a="clientSettings"]');
  await page.waitForSelector('#cSettings.show');
}

const toastIs = (page, text) =>
  page.waitForFunction((text) => {
    const t = document.getElementById('cToast');
    return t.classList.contains('show') && t.textContent === text;
  }, text, { timeout: WAIT_MS });

// A folder-sheet rescan is told once, by the panel's toast with the family count; the host's
// "正在扫描…" is gone by then.
async function scanDone(page) {
  await page.waitForFunction(() => {
    const t = document.getElementById('toast');
    return t.classList.contains('show') && /^扫描完成/.test(t.textContent);
  }, null, { timeout: WAIT_MS });
  // The host's bar may still show another message of its own (a save answered late); never a
  // second word on the scan.
  const bar = await page.evaluate(() => {
    const t = document.getElementById('cToast');
    return t.classList.contains('show') ? t.textContent : '';
  });
  assert.ok(!/扫描/.test(bar), `the host's bar still speaks of the scan: ${bar}`);
  // Taken as read, so that the next scan's toast is told from this one.
  await page.evaluate(() => document.getElementById('toast').classList.remove('show'));
}

// What each row of the folder list shows.
const rows = (page) =>
  page.evaluate(() =>
    [...document.querySelectorAll('#cFlist .frow2')].map((row) => ({
      checked: row.querySelector('.fon').checked,
      name: row.querySelector('.p').firstChild.textContent,
      title: row.querySelector('.p').title,
      tag: row.querySelector('.tag') ? row.querySelector('.tag').className + ' ' + row.querySelector('.tag').textContent : '',
      lines: [...row.querySelectorAll('.s')].map((s) => s.textContent),
      buttons: [...row.querySelectorAll('button')].map((b) => b.textContent),
    })));

const rowButton = (page, i, cls) => page.click(`#cFlist .frow2:nth-child(${i + 1}) .${cls}`);
const calls = (session, m) => session.calls.filter((c) => c.m === m).map((c) => c.a);
const lastFams = (page) => page.evaluate(() => window.famsEvents[window.famsEvents.length - 1] || null);

// Closing the sheet (`close`) with no change scans nothing. Shown by what comes after: a closing
// with a change (a click on the first row's switch) scans, after any scan before it, and `scanned`
// tells that scan's list from the ones before; the list then came once.
async function closeScansNothing(page, close, scanned) {
  const events = await page.evaluate(() => window.famsEvents.length);
  await openSheet(page);
  await close();
  await openSheet(page);
  await page.click('#cFlist .fon');
  await close();
  await waitFor(async () => scanned(await lastFams(page)), 'the change was not scanned');
  assert.equal(await page.evaluate(() => window.famsEvents.length), events + 1, 'the closing with no change scanned');
}

function fcListFiles(env) {
  const out = execFileSync('fc-list', [':', 'file'], { env, encoding: 'utf8' });
  // The session's fonts are links to the files.
  return new Set(out.split('\n').map((line) => line.replace(/: *$/, '')).filter((file) => file && fs.existsSync(file)).map((file) => fs.realpathSync(file)));
}

test('adding, 完成, 全部启用, 停用, 移除 and hiding, as the list, "client.json" and fontconfig see them', async () => {
  const picks = [];
  await withSheet({
    prepare: (sandbox) => {
      const folders = fontFolders(sandbox);
      picks.push([folders.a, folders.a, folders.a + '/']);
      return { folders, intercept: { pickFolders: () => picks.shift() || [] } };
    },
  }, async (session) => {
    const { page, stored, folders, sandbox } = session;
    const { a, aFiles } = folders;
    await openSheet(page);
    assert.equal(await page.textContent('#cFlist'), '还没有添加。点上面的按钮选一个放字体的文件夹。');

    await page.click('#cFAdd');
    await toastIs(page, '点「完成」后开始扫描');
    assert.deepEqual(calls(session, 'pickFolders'), [{ title: '选择字体文件夹（可多选）', dir: '' }]);
    assert.deepEqual(stored().folders, [{ path: a, on: true }, { path: a + '/', on: true }]);
    // Not scanned yet: no counts.
    assert.deepEqual(await rows(page), [
      { checked: true, name: 'alpha', title: a, tag: '', lines: [a, '0 个字体，已临时启用 0 个'], buttons: ['打开', '移除'] },
      { checked: true, name: a + '/', title: a + '/', tag: '', lines: [a + '/', '0 个字体，已临时启用 0 个'], buttons: ['打开', '移除'] },
    ]);
    assert.equal(await page.getAttribute('#cFlist .fopen', 'title'), '在文件管理器里打开这个文件夹');

    await page.click('#cFDone');
    await scanDone(page);
    assert.equal(await page.evaluate(() => document.getElementById('cSettings').classList.contains('show')), false);
    assert.ok((await lastFams(page)).includes('Sheet Alpha'));
    await page.fill('#q', 'Sheet Alpha');
    await page.waitForSelector('#list .row[data-id="Sheet Alpha"]');

    await openSheet(page);
    assert.deepEqual((await rows(page)).map((r) => [r.lines[1], r.buttons]), [
      ['2 个字体，已临时启用 0 个', ['全部启用', '打开', '移除']],
      ['2 个字体，已临时启用 0 个', ['全部启用', '打开', '移除']],
    ]);
    await rowButton(page, 0, 'fen');
    await toastIs(page, '已启用 2 个字体。已经打开的设计软件要重启后才能看到');
    assert.deepEqual(stored().active.sort(), aFiles.slice().sort());
    for (const file of aFiles) assert.ok(fcListFiles(sandbox.env).has(file), `fc-list does not see ${file}`);
    assert.deepEqual((await rows(page)).map((r) => [r.lines[1], r.buttons]), [
      ['2 个字体，已临时启用 2 个', ['停用', '打开', '移除']],
      ['2 个字体，已临时启用 2 个', ['停用', '打开', '移除']],
    ]);

    // 停用 on the second row: the same files, through the other record.
    await rowButton(page, 1, 'foff');
    await toastIs(page, '已停用。设计软件里的字体菜单要重启软件后才会去掉它们');
    assert.deepEqual(stored().active, []);
    for (const file of aFiles) assert.ok(!fcListFiles(sandbox.env).has(file), `fc-list still sees ${file}`);

    // 移除 takes the folder and its active files.
    await rowButton(page, 0, 'fen');
    await toastIs(page, '已启用 2 个字体。已经打开的设计软件要重启后才能看到');
    await rowButton(page, 0, 'fdel');
    await waitFor(() => stored().folders.length === 1, 'the folder was not removed');
    assert.deepEqual(stored(), { ...stored(), folders: [{ path: a + '/', on: true }], active: [] });
    assert.deepEqual(calls(session, 'fontOff').pop().paths.sort(), aFiles.slice().sort());

    // Hiding: 已隐藏 at once, the fonts leave the list at the next 完成.
    await page.click('#cFlist .fon');
    assert.deepEqual((await rows(page))[0].lines[1], '已隐藏');
    await waitFor(() => stored().folders[0].on === false, 'hiding was not saved');
    await page.click('#cFDone');
    await scanDone(page);
    assert.ok(!(await lastFams(page)).includes('Sheet Alpha'));

    // Closing without a change rescans nothing.
    await closeScansNothing(page, () => page.click('#cFDone'), (fams) => fams.includes('Sheet Alpha'));
  });
});

test('a click on a folder family with no design application activates it, then ends with the refusal at once, asking nobody', async () => {
  const NO_APP = '没有找到正在运行的 Photoshop、Illustrator 或 InDesign。';
  await withSheet({
    stored: (sandbox) => ({ folders: [{ path: path.join(sandbox.root, 'fonts', 'alpha'), on: true }] }),
    prepare: (sandbox) => ({ folders: fontFolders(sandbox) }),
  }, async (session) => {
    const { page, stored, folders, sandbox } = session;
    await page.fill('#q', 'Sheet Alpha');
    await page.waitForSelector('#list .row[data-id="Sheet Alpha"] .ext:not(.y)');
    await page.click('#list .row[data-id="Sheet Alpha"] .pv');
    await toastIs(page, '正在临时启用「Sheet Alpha」…');
    // The apply's end: the refusal, or the advice to restart an application that is not there.
    const ended = await page.waitForFunction(() => {
      const t = document.getElementById('toast');
      return t.classList.contains('show') && /^(没有找到|已临时启用)/.test(t.textContent) && t.textContent;
    }, null, { timeout: WAIT_MS });
    assert.equal(await ended.jsonValue(), NO_APP);
    // The apply's own call is the only one the design application got: no asks whether it lists
    // the font, so no restart advice either.
    const entries = calls(session, 'jsx').map((a) => /QLJ\.run\(QLH\.(\w+),/.exec(a.codes.ps)[1]);
    assert.deepEqual(entries, ['apply']);
    assert.deepEqual(stored().active.sort(), folders.aFiles.slice().sort());
    for (const file of folders.aFiles) assert.ok(fcListFiles(sandbox.env).has(file), `fc-list does not see ${file}`);
    await page.waitForSelector('#list .row[data-id="Sheet Alpha"] .ext.y');
  });
});

// One collection file holding the faces of `fonts` (built as single files first).
function makeCollection(file, fonts) {
  const parts = makeFonts(fonts.map((font, i) => ({ ...font, file: `${file}.part${i}.ttf` })));
  const script = 'import sys\nfrom fontTools.ttLib import TTFont\nfrom fontTools.ttLib.ttCollection import TTCollection\n' +
    'c = TTCollection()\nc.fonts = [TTFont(p) for p in sys.argv[2:]]\nc.save(sys.argv[1])\n';
  execFileSync('/usr/bin/python3', ['-c', script, file, ...parts.map((part) => part.file)]);
  for (const part of parts) fs.rmSync(part.file);
}

test('counts: a collection of four faces is one file; a hidden folder keeps 停用 while files of it are active', async () => {
  await withSheet({
    stored: (sandbox) => {
      const shown = path.join(sandbox.root, 'collection');
      makeCollection(path.join(shown, 'Four.ttc'), ['Regular', 'Bold', 'Light', 'Black'].map((style, i) => ({ family: 'Sheet Four', style, weight: [400, 700, 300, 900][i] })));
      const hidden = path.join(sandbox.root, 'hidden');
      return { folders: [{ path: shown, on: true }, { path: hidden, on: false }], active: [path.join(shown, 'Four.ttc'), path.join(hidden, 'H.ttf')] };
    },
  }, async ({ page }) => {
    const faces = await page.evaluate(async () => (await Host.call('init')).fams.find((f) => f.id === 'Sheet Four').faces.length);
    assert.equal(faces, 4);
    await openSheet(page);
    assert.deepEqual((await rows(page)).map((r) => [r.lines[1], r.buttons]), [
      ['1 个字体，已临时启用 1 个', ['停用', '打开', '移除']],
      ['已隐藏', ['停用', '打开', '移除']],
    ]);
  });
});

test('cloud drives and network folders: tags, the entries, opening folders and clients', async () => {
  await withSheet({
    stored: (sandbox) => ({
      folders: [
        { path: path.join(sandbox.root, 'share'), on: false, src: 'baidu' },
        { path: path.join(sandbox.root, 'nas'), on: false },
        { path: path.join(sandbox.root, 'local'), on: false },
      ],
    }),
    prepare: (sandbox) => {
      fs.mkdirSync(path.join(sandbox.home, 'Applications', 'BaiduNetdisk.app'), { recursive: true });
      fs.mkdirSync(path.join(sandbox.home, 'Downloads', 'BaiduNetdisk'), { recursive: true });
      fs.mkdirSync(path.join(sandbox.root, 'nas'));
      const desktop = fakeDesktop(sandbox);
      sandbox.fakeCommand('gtk-launch', '#!/bin/sh\nexit 1\n');
      const quarkPick = path.join(sandbox.root, 'quark fonts');
      return {
        env: desktop.env,
        opened: desktop.opened,
        quarkPick,
        intercept: {
          remote: (a) => !a.path.endsWith('/local'),
          pickFolders: () => [quarkPick],
        },
      };
    },
  }, async (session) => {
    const { page, sandbox, stored, opened, quarkPick } = session;
    await openSheet(page);
    await waitFor(async () => (await page.$$('#cClouds .cloud')).length === 2, 'no cloud entries');
    assert.deepEqual((await rows(page)).map((r) => [r.name, r.tag, r.lines[1], r.buttons]), [
      ['share', 'tag baidu 百度网盘', '已隐藏', ['打开', '移除']],
      ['nas', 'tag 网络', '已隐藏', ['打开', '移除']],
      ['local', '', '已隐藏', ['打开', '移除']],
    ]);

    const entries = await page.evaluate(() =>
      [...document.querySelectorAll('#cClouds > *')].map((node) => ({
        cls: node.className,
        role: node.getAttribute('role'),
        tab: node.tabIndex,
        icon: node.querySelector('.ic') && node.querySelector('.ic').className + ' ' + node.querySelector('.ic').textContent,
        name: node.querySelector('b') && node.querySelector('b').textContent,
        sub: node.querySelector('.t > span') && [node.querySelector('.t > span').textContent, node.querySelector('.t > span').title],
        open: Boolean(node.querySelector('.open')),
        go: node.querySelector('.go') && node.querySelector('.go').textContent,
        text: node.className === 'cnote' ? node.textContent : undefined,
      })));
    const downloads = path.join(sandbox.home, 'Downloads');
    assert.deepEqual(entries, [
      { cls: 'cloud', role: 'button', tab: 0, icon: 'ic baidu 百', name: '百度网盘', sub: ['下载到本机后选它：~/Downloads/BaiduNetdisk', path.join(downloads, 'BaiduNetdisk')], open: true, go: '选择…', text: undefined },
      { cls: 'cloud', role: 'button', tab: 0, icon: 'ic quark 夸', name: '夸克网盘', sub: ['没有检测到客户端，装好后下载字体文件夹再选', downloads], open: false, go: '选择…', text: undefined },
      { cls: 'cnote', role: null, tab: -1, icon: null, name: null, sub: null, open: false, go: null, text: '网盘里的字体需要先在网盘客户端里下载（或设成同步）到电脑。网盘里加了新字体，再下载一次，Glyphary下次扫描就会出现。' },
    ]);

    // 打开网盘 opens the client only; a missing client is toasted.
    await page.click('#cClouds .cloud .open');
    await toastIs(page, '没有找到网盘客户端，请先安装');
    assert.deepEqual(calls(session, 'openCloud'), [{ kind: 'baidu' }]);
    assert.deepEqual(calls(session, 'pickFolders'), []);

    // A client that is not installed still picks, from its folder, and marks the folder.
    await page.click('#cClouds .cloud:nth-child(2)');
    await toastIs(page, '点「完成」后开始扫描');
    assert.deepEqual(calls(session, 'pickFolders'), [{ title: '选择网盘下载到本机的字体文件夹（可多选）', dir: downloads }]);
    assert.deepEqual(stored().folders.at(-1), { path: quarkPick, on: true, src: 'quark' });
    assert.deepEqual((await rows(page)).at(-1).tag, 'tag quark 夸克网盘');

    await page.click('#cFlist .frow2:nth-child(2) .fopen');
    await waitFor(() => opened().length > 0, 'the folder handler was not started');
    assert.deepEqual(opened(), [path.join(sandbox.root, 'nas')]);
  });
});

test('a failing cloudDirs leaves the note only, for the rest of the run', async () => {
  await withSheet({ prepare: () => ({ intercept: { cloudDirs: () => { throw 'no'; } } }) }, async (session) => {
    const { page } = session;
    await openSheet(page);
    await waitFor(() => calls(session, 'cloudDirs').length === 1, 'cloudDirs was not asked');
    await roundTrip(page);
    await page.click('#cFDone');
    await openSheet(page);
    assert.deepEqual(await page.evaluate(() => [...document.querySelectorAll('#cClouds > *')].map((n) => n.className)), ['cnote']);
    assert.equal(calls(session, 'cloudDirs').length, 1);
  });
});

test('outside names and error texts are shown as text, never as markup', async () => {
  const hostile = [
    '/x/<img src=x onerror="window.__pwned=1">',
    '/x/</div><script>window.__pwned=2</script>',
    '/x/a&amp;b "q" \'s\' <b>bold</b>',
    '/x/${1+1} {{x}} \u202e\u05d0',
  ];
  await withSheet({
    stored: { folders: hostile.map((p) => ({ path: p, on: false, src: p.includes('amp') ? 'baidu' : undefined })) },
    prepare: (sandbox) => ({
      intercept: {
        remote: () => false,
        cloudDirs: () => [
          { kind: 'baidu', name: '<i>百度</i>', installed: true, dir: sandbox.home + '/<img src=y onerror="window.__pwned=3">' },
          { kind: 'quark', name: '夸克网盘', installed: true, dir: '/elsewhere/"><svg onload="window.__pwned=4">' },
        ],
        openDir: (a) => { throw '<img src=z onerror="window.__pwned=5">' + a.path; },
      },
    }),
  }, async (session) => {
    const { page, sandbox } = session;
    await openSheet(page);
    await waitFor(async () => (await page.$$('#cClouds .cloud')).length === 2, 'no cloud entries');
    const shown = await rows(page);
    assert.deepEqual(shown.map((r) => [r.name, r.title, r.lines[0]]), hostile.map((p) => [p.split('/').pop(), p, p]));
    const subs = await page.evaluate(() => [...document.querySelectorAll('#cClouds .cloud')].map((n) => [n.querySelector('b').textContent, n.querySelector('.t > span').textContent, n.querySelector('.t > span').title]));
    assert.deepEqual(subs, [
      ['<i>百度</i>', '下载到本机后选它：~/<img src=y onerror="window.__pwned=3">', sandbox.home + '/<img src=y onerror="window.__pwned=3">'],
      ['夸克网盘', '下载到本机后选它：/elsewhere/"><svg onload="window.__pwned=4">', '/elsewhere/"><svg onload="window.__pwned=4">'],
    ]);
    await page.click('#cFlist .frow2:nth-child(1) .fopen');
    await toastIs(page, '<img src=z onerror="window.__pwned=5">' + hostile[0]);
    // An image the page made of these texts would have failed to load, and run its handler, by the
    // time images of the same sources made now have.
    await page.evaluate(() => Promise.all(['x', 'y', 'z'].map((src) => new Promise((resolve) => {
      const image = new Image();
      image.onerror = image.onload = resolve;
      image.src = src;
    }))));
    const injected = await page.evaluate(() => ({
      pwned: window.__pwned,
      nodes: document.querySelectorAll('#cSettings img, #cSettings script, #cSettings svg:not(.ic), #cSettings i, #cSettings b b, #cToast *').length,
    }));
    assert.deepEqual(injected, { pwned: undefined, nodes: 0 });
  });
});

test('two quick 移除 remove exactly their two folders, once each; a second click on a row being removed does nothing; 完成 stays put', async () => {
  let release;
  const held = new Promise((resolve) => (release = resolve));
  await withSheet({
    stored: (sandbox) => {
      const [a, b, c] = ['a', 'b', 'c'].map((n) => path.join(sandbox.root, n));
      return { folders: [a, b, c].map((p) => ({ path: p, on: false })), active: [a + '/A.ttf', b + '/B.ttf'] };
    },
    prepare: () => ({ intercept: { fontOff: (a, forward) => held.then(forward) } }),
  }, async (session) => {
    const { page, stored, sandbox } = session;
    const [a, b, c] = ['a', 'b', 'c'].map((n) => path.join(sandbox.root, n));
    await openSheet(page);
    // Where 完成 is once the sheet has risen into place.
    const done = async () => {
      await page.waitForFunction(() => document.querySelector('#cSettings .box').getAnimations().length === 0, null, { timeout: WAIT_MS });
      return page.evaluate(() => {
        const box = document.getElementById('cFDone').getBoundingClientRect();
        return [box.left, box.top];
      });
    };
    const doneBefore = await done();
    // The first two rows clicked before any answer comes; the first again while it is being removed.
    const removeRow = (i) => page.evaluate((i) => document.querySelectorAll('#cFlist .fdel')[i].click(), i);
    await removeRow(0);
    await removeRow(0);
    await removeRow(1);
    await waitFor(() => calls(session, 'fontOff').length === 2, 'the two removals did not ask for fontOff');
    const busy = await page.evaluate(() =>
      [...document.querySelectorAll('#cFlist .frow2')].map((row) => [...row.querySelectorAll('button, input')].every((b) => b.disabled)));
    assert.deepEqual(busy, [true, true, false]);
    assert.deepEqual((await rows(page)).map((r) => r.lines[0]), [a, b, c]);
    release();
    // One folder is left only with the last of the removals' writes.
    await waitFor(() => stored().folders.length === 1, 'the folders were not removed');
    assert.deepEqual(stored().folders, [{ path: c, on: false }]);
    assert.deepEqual(stored().active, []);
    assert.deepEqual(calls(session, 'fontOff'), [{ paths: [a + '/A.ttf'] }, { paths: [b + '/B.ttf'] }]);
    assert.deepEqual((await rows(page)).map((r) => r.lines[0]), [c]);
    assert.deepEqual(await done(), doneBefore, '完成 moved while the sheet was open');
    // Opened again, the sheet takes the height its one row needs.
    await page.click('#cFDone');
    await openSheet(page);
    assert.ok((await done())[1] < doneBefore[1], `the sheet kept its old height: ${await done()} ${doneBefore}`);
  });
});

test('完成 while an older scan runs waits for it and scans again with the new folder', async () => {
  let hold = false;
  let letGo = null;
  await withSheet({
    prepare: (sandbox) => {
      const folders = fontFolders(sandbox);
      return {
        folders,
        intercept: {
          pickFolders: () => [folders.b],
          // Holds the first listing of the scan the test starts until 完成 is pressed, so that
          // scan is still running then.
          list: async (a, forward) => {
            if (hold) {
              hold = false;
              await new Promise((resolve) => (letGo = resolve));
            }
            return forward();
          },
        },
      };
    },
  }, async (session) => {
    const { page, folders } = session;
    hold = true;
    await page.evaluate(() => Host.call('rescan'));
    await waitFor(() => letGo, 'the running scan listed no folder');
    await openSheet(page);
    await page.click('#cFAdd');
    await toastIs(page, '点「完成」后开始扫描');
    await page.click('#cFDone');
    letGo();
    await waitFor(async () => (await page.evaluate(() => window.famsEvents.length)) === 2, 'the fresh scan did not send its list');
    await scanDone(page);
    const events = await page.evaluate(() => window.famsEvents);
    assert.equal(events.length, 2, 'the running scan and the fresh one each send the list');
    assert.ok(!events[0].includes('Sheet Beta'), 'the older scan knew nothing of the new folder');
    assert.ok(events[1].includes('Sheet Beta'), 'the rescan of 完成 missed the new folder');
    assert.ok(calls(session, 'list').some((a) => a.dir === folders.b));
  });
});

test('saves nobody waits for land in the order made: two quick toggles with the first write held', async () => {
  let writes = 0;
  let landed = 0;
  let release;
  const held = new Promise((resolve) => (release = resolve));
  await withSheet({
    stored: (sandbox) => ({ folders: [{ path: path.join(sandbox.root, 'a'), on: true }] }),
    prepare: () => ({
      intercept: {
        writeText: async (a, forward) => {
          if (!a.path.endsWith('client.json')) return forward();
          if (++writes === 1) await held;
          const value = await forward();
          landed++;
          return value;
        },
      },
    }),
  }, async (session) => {
    const { page, stored } = session;
    await openSheet(page);
    await page.click('#cFlist .fon');
    await page.click('#cFlist .fon');
    // The first write is held until every write the toggles sent at once has come.
    await roundTrip(page);
    release();
    await waitFor(() => landed === 2, 'two writes did not land');
    assert.equal(stored().folders[0].on, true);
    assert.equal(await page.isChecked('#cFlist .fon'), true);
  });
});

test('Escape hides the sheet and scans a folder change, as 完成 does; with no change it scans nothing', async () => {
  await withSheet({
    prepare: (sandbox) => {
      const folders = fontFolders(sandbox);
      return { folders, intercept: { pickFolders: () => [folders.b] } };
    },
  }, async ({ page }) => {
    await openSheet(page);
    await page.click('#cFAdd');
    await toastIs(page, '点「完成」后开始扫描');
    await page.keyboard.press('Escape');
    await page.waitForSelector('#cSettings:not(.show)', { state: 'attached' });
    await scanDone(page);
    assert.ok((await lastFams(page)).includes('Sheet Beta'), 'the added folder was not scanned');

    await closeScansNothing(page, () => page.keyboard.press('Escape'), (fams) => !fams.includes('Sheet Beta'));
  });
});
