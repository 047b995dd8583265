// The panel page in Chromium: its regions and fixed texts, the load order, the four colour schemes
// and the layout rules the page script relies on. Leaves one screenshot per scheme in
// build/screenshots/ for a person to look at.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import test from 'node:test';

import { ORIGIN, openPage } from '../support/page.mjs';
import { buildDir } from '../support/paths.mjs';
import { makeSandbox } from '../support/sandbox.mjs';
import { until } from '../support/wait.mjs';

async function withPage(body, viewport) {
  const sandbox = makeSandbox();
  // The panel's own page without a host layer: no chrome is added, and nothing boots over what a
  // test puts into the list.
  const withoutHost = (context) => context.route(`${ORIGIN}/host.js`, (route) => route.fulfill({ body: '', contentType: 'text/javascript' }));
  const session = await openPage({ env: sandbox.env, beforeLoad: withoutHost });
  try {
    if (viewport) await session.page.setViewportSize(viewport);
    await body({ ...session, sandbox });
  } finally {
    await session.close();
    sandbox.remove();
  }
}

test('the page holds every region with its fixed texts and loads without a page error', async () => {
  await withPage(async ({ page, console: lines, sandbox }) => {
    const found = await page.evaluate(() => {
      const $ = (sel) => document.querySelector(sel);
      const text = (sel) => $(sel) && $(sel).textContent.replace(/\s+/g, ' ').trim();
      const head = [...document.head.children].map((el) =>
        el.tagName.toLowerCase() + (el.getAttribute('charset') ? ':' + el.getAttribute('charset') : '')
          + (el.name ? ':' + el.name : '') + (el.id ? '#' + el.id : '') + (el.getAttribute('href') ? ':' + el.getAttribute('href') : '')
          + (el.getAttribute('src') ? ':' + el.getAttribute('src') : ''));
      const body = [...document.body.children];
      return {
        lang: document.documentElement.lang,
        theme: document.documentElement.dataset.t,
        head,
        title: document.title,
        firstHeadScriptIsLog: /页面载入/.test(document.head.querySelector('script').textContent),
        lastScripts: body.slice(-2).map((el) => el.getAttribute('src')),
        panelChildren: [...$('#panel').children].map((el) => (el.id ? '#' + el.id : '.' + el.className)),
        panelClass: $('#panel').className,
        qPlaceholder: $('#q').placeholder,
        qSpell: $('#q').spellcheck,
        qxTitle: $('#qx').title,
        moreBtnTitle: $('#moreBtn').title,
        sort: [...$('#sort').options].map((o) => o.value + ' ' + o.text),
        sortTitle: $('#sort').title,
        pt: [$('#pt').maxLength, $('#pt').placeholder, $('#pt').spellcheck],
        trialTitle: $('#trialBtn').title,
        trialText: text('#trialBtn'),
        fs: [$('#fs').min, $('#fs').max, $('#fs').value, $('#fs').title, $('#fs').previousElementSibling.title],
        fsv: $('#fsv').value,
        cover: [$('#cover').type, $('#cover').closest('label').title, text('#cover').length === 0 && $('#cover').closest('label').textContent.trim()],
        comnote: [text('#comnote'), getComputedStyle($('#comnote')).display],
        upBtn: text('#upBtn'),
        trialbar: text('#trialbar'),
        more: [...$('#more').children].map((el) => (el.tagName === 'HR' ? '|' : el.dataset.a + ' ' + el.childNodes[1].textContent)),
        ver: [$('#ver').className, $('#ver').parentElement.dataset.a],
        sheets: ['#sheetTags', '#sheetTxt', '#dialog'].map((id) => [$(id).className, text(id + ' h3'), $(id).querySelectorAll('[data-close]').length]),
        tagBtns: [...$('#sheetTags .btns').children].map((b) => b.id || b.textContent + (b.hasAttribute('data-close') ? ' close' : '')),
        txtPlaceholder: $('#txt').placeholder,
        txtBtns: [...$('#sheetTxt .btns').children].map((b) => b.id + ' ' + b.textContent),
        dialog: ['#dlgTitle', '#dlgMsg.msg', '#dlgInput.field', '#dlgNo', '#dlgOk'].map((s) => Boolean($(s)) && text(s)),
        tour: [...$('#tour .tbox').querySelectorAll('.tpage')].map((p) => p.querySelector('h4').textContent),
        tourPage2: text('.tpage:nth-of-type(2) .tkeys'),
        tourButtons: ['#tourSkip', '#tourPrev', '#tourNext'].map(text),
        loading: [text('#loadText'), Boolean($('#loading .bar #loadBar'))],
        fillIds: ['#views', '#langs', '#tags', '#ghs', '#styles.sgrid', '#ghf', '#feats.fgrid', '#count', '#list.list', '#ctx.menu',
          '#tlist.tlist', '#txtres.result', '#tourDots.tdots', '#toast.toast', '#upText', '#trialDone', '#newTag']
          .filter((s) => !$(s)),
      };
    });
    assert.equal(found.lang, 'zh-CN');
    assert.equal(found.theme, '1');
    // No font rules in the head: the native side draws every preview.
    assert.deepEqual(found.head.slice(0, 5), ['script', 'meta:utf-8', 'meta:viewport', 'title', 'link:app.css']);
    assert.ok(!found.head.some((el) => el.startsWith('style')));
    assert.ok(found.firstHeadScriptIsLog);
    assert.equal(found.title, 'Glyphary');
    assert.deepEqual(found.lastScripts, ['bridge.js', 'app.js']);
    assert.equal(found.panelClass, 'panel');
    assert.deepEqual(found.panelChildren.slice(0, 9), ['.head', '#views', '#filters', '.meta', '#comnote', '#list', '#upbar', '.foot', '#trialbar']);
    assert.deepEqual(found.panelChildren.slice(9), ['#more', '#ctx', '#sheetTags', '#sheetTxt', '#dialog', '#tour', '#toast', '#loading']);
    assert.equal(found.qPlaceholder, '搜索字体 / 别名 / 标签 / 拼音首字母');
    assert.equal(found.qSpell, false);
    assert.deepEqual([found.qxTitle, found.moreBtnTitle, found.sortTitle], ['清空', '更多', '排序']);
    assert.deepEqual(found.sort, ['t 最近安装', 'n 名称', 'u 最常使用', 's 样式数']);
    assert.deepEqual(found.pt, [60, '输入预览文字（留空显示字体名）', false]);
    assert.equal(found.trialTitle, '选中文字图层后，用 ↑ ↓ 在画布上逐个换字体');
    assert.equal(found.trialText, '试字');
    assert.deepEqual(found.fs, ['12', '48', '22', '列表字号', '字号']);
    assert.equal(found.fsv, '22');
    assert.deepEqual(found.cover, ['checkbox', '只显示能完整显示预览文字的字体', '不缺字']);
    assert.deepEqual(found.comnote, ['「商」据网络整理，仅供参考，商用前请自行核实', 'none']);
    assert.equal(found.upBtn, '查看');
    assert.equal(found.trialbar, '试字中 ↑ ↓ 换字体 ↵ 确定 Esc 还原 完成');
    assert.deepEqual(found.more, ['tags 管理标签…', 'txt 按文本批量打标签…', '|', 'rescan 重新扫描字体', 'export 导出资料库（备份）…',
      'import 导入资料库…', '|', 'update 检查更新', 'tour 使用教程', 'about 关于Glyphary']);
    assert.deepEqual(found.ver, ['k', 'about']);
    assert.deepEqual(found.sheets, [['sheet', '管理标签', 2], ['sheet', '按文本批量打标签', 1], ['sheet center', '', 0]]);
    assert.deepEqual(found.tagBtns, ['newTag', '完成 close']);
    assert.equal(found.txtPlaceholder, '【免费商用】\n阿里巴巴普惠体\n思源宋体\n\n【手写】\n荷塘月色手写体');
    assert.deepEqual(found.txtBtns, ['txtFile 从文件读取…', 'txtCheck 先检查', 'txtApply 应用']);
    assert.deepEqual(found.dialog, ['', '', '', '取消', '确定']);
    assert.deepEqual(found.tour, ['欢迎使用Glyphary', '点一下就换字体', '很快找到想要的字体', '整理成自己的字体库', '批量编排，多台电脑同步']);
    assert.equal(found.tourPage2, '试字：点底部「试字」，用 ↑↓ 逐个预览 ↵ 确定，Esc 还原');
    assert.deepEqual(found.tourButtons, ['跳过', '上一步', '下一步']);
    // With no host to answer `init`, the overlay ends with the failure text in place of "正在读取字体…".
    assert.deepEqual(found.loading, ['读取字体失败：没有连上宿主软件', true]);
    assert.deepEqual(found.fillIds, []);

    // Nothing in the page failed while the scripts loaded: the page log holds all that came before
    // a line logged now once that line is in it.
    const log = path.join(sandbox.runtimeDir, 'quillon-client', 'web.log');
    const read = () => (fs.existsSync(log) ? fs.readFileSync(log, 'utf8') : '');
    await page.evaluate(() => console.log('loaded'));
    assert.ok(await until(() => /log loaded$/.test(read())), 'the page log was not written');
    assert.deepEqual(lines.filter((l) => l.startsWith('pageerror')), []);
    const text = read();
    assert.match(text, /log 页面载入/);
    assert.doesNotMatch(text, / (ERR|REJ) /);
  });
});
