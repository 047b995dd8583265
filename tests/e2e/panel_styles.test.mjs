// The panel's style sheet in Chromium: the four colour schemes and the layout rules that the page
// script depends on, with sample content standing in for what the script draws.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import test from 'node:test';

import { ORIGIN, openPage } from '../support/page.mjs';
import { buildDir } from '../support/paths.mjs';
import { makeSandbox } from '../support/sandbox.mjs';

const SCHEMES = {
  1: {
    '--bg': '#262626', '--bg2': '#2f2f2f', '--bg3': '#3a3a3a', '--line': '#3d3d3d', '--line2': '#4a4a4a',
    '--tx': '#e8e8e8', '--tx2': '#a3a3a3', '--tx3': '#707070', '--ac': '#5b8cff', '--ac-soft': 'rgba(91,140,255,.16)',
    '--hover': 'rgba(255,255,255,.05)', '--sel': 'rgba(91,140,255,.14)', '--shadow': '0 12px 32px rgba(0,0,0,.45)',
    '--mask': 'rgba(0,0,0,.4)', '--star': '#f2b84b', '--ok': '#4fbf7a', '--danger': '#ff6b6b',
  },
  2: {
    '--bg': '#353535', '--bg2': '#3d3d3d', '--bg3': '#484848', '--line': '#484848', '--line2': '#575757',
    '--tx': '#ececec', '--tx2': '#acacac', '--tx3': '#7c7c7c',
  },
  3: {
    '--bg': '#b8b8b8', '--bg2': '#c4c4c4', '--bg3': '#a9a9a9', '--line': '#a6a6a6', '--line2': '#959595',
    '--tx': '#1d1d1d', '--tx2': '#3f3f3f', '--tx3': '#626262', '--ac': '#2a63e0', '--ac-soft': 'rgba(42,99,224,.15)',
    '--hover': 'rgba(0,0,0,.05)', '--sel': 'rgba(40,90,220,.14)', '--shadow': '0 12px 32px rgba(0,0,0,.25)', '--mask': 'rgba(0,0,0,.2)',
  },
  4: {
    '--bg': '#f3f3f3', '--bg2': '#fff', '--bg3': '#e6e6e6', '--line': '#e0e0e0', '--line2': '#cfcfcf',
    '--tx': '#1d1d1d', '--tx2': '#5c5c5c', '--tx3': '#9a9a9a', '--ac': '#2a63e0', '--ac-soft': 'rgba(42,99,224,.1)',
    '--hover': 'rgba(0,0,0,.035)', '--sel': 'rgba(42,99,224,.09)', '--shadow': '0 12px 32px rgba(0,0,0,.14)', '--mask': 'rgba(0,0,0,.18)',
  },
};
const expected = (n) => ({ ...SCHEMES[1], ...SCHEMES[n] });

// What the page script would draw, enough to see every region in a screenshot.
const SAMPLE = `
  document.getElementById('loading').classList.add('hide');
  document.getElementById('views').innerHTML =
    '<button class="on" data-v="all">全部<span>128</span></button><button data-v="fav">收藏<span>6</span></button>'
    + '<button data-v="recent">最近<span>9</span></button><button data-v="untag">未标签<span>80</span></button>'
    + '<button data-v="doc">本文档<span></span></button><span class="sp"></span><button id="ftog" class="on" title="收起筛选">筛选</button>';
  document.getElementById('langs').innerHTML = '<button class="on" data-l="zh">中文</button><button data-l="tc">繁体</button><button data-l="en">英文</button><button data-l="ja">日文</button>';
  document.getElementById('tags').innerHTML = '<button class="on" data-tag="t1" style="--c:#e5484d;--cs:#e5484d33"><i class="dot"></i>标题</button>'
    + '<button data-tag="t2" style="--c:#4fbf7a;--cs:#4fbf7a33"><i class="dot"></i>手写</button><button data-a="tags" title="管理标签">＋</button>';
  document.getElementById('ghs').innerHTML = '<span>中文风格</span><button class="more" data-more="st">更多</button>';
  document.getElementById('styles').className = 'sgrid clip';
  document.getElementById('styles').innerHTML = ['黑体','宋体','楷体','圆体','手写'].map((n, i) =>
    '<button data-st="s' + i + '" class="' + (i === 1 ? 'on' : i === 4 ? 'zero' : '') + '"><span class="g">永</span><span>' + n + '</span><span class="n">' + (12 - i) + '</span></button>').join('');
  document.getElementById('ghf').innerHTML = '<span>字体特征</span>';
  document.getElementById('feats').innerHTML = '<button data-ft="var">可变字体 <span class="n">3</span></button><button data-ft="com" class="on">可商用 <span class="n">21</span></button>';
  document.getElementById('count').innerHTML = '128 个字体家族<a id="clr">清除筛选</a>';
  const row = (name, info, cls, extra) => '<div class="row ' + cls + '" data-id="' + name + '"><div class="pv">' + name + ' 天地玄黄 宇宙洪荒</div>'
    + '<div class="info">' + info + '</div>' + (extra || '') + '<div class="acts"><button data-fav title="收藏" class="' + (cls.includes('fav') ? 'starred' : '') + '">'
    + '<i class="ic rico star"></i></button><button data-menu title="更多"><i class="ic rico dots"></i></button></div></div>';
  const langs = '<span class="lg y">中</span><span class="lg">繁</span><span class="lg y">英</span>';
  document.getElementById('list').innerHTML =
    row('思源黑体', '<span class="new">新</span><span class="cnt"><button data-open title="展开样式">▾ 3 种样式</button></span><span class="stl">黑体</span>' + langs
      + '<span class="dots"><i style="--c:#e5484d"></i></span>', 'sel fav',
      '<div class="styles"><div data-face="0"><span>思源黑体 Light</span><span>Light</span></div><div data-face="1" class="sel"><span>思源黑体 Regular</span><span>Regular</span></div></div>')
    + row('霞鹜文楷', '<span class="ext y" title="">已启用</span><span class="com">商</span><span class="cnt">1 种样式</span><span class="stl">楷体</span>' + langs, '')
    + row('站酷快乐体', '<span class="ext">未启用</span><span class="old">原名 ZCOOL</span><span class="cnt">1 种样式</span>' + langs, 'fav');
  document.getElementById('comnote').hidden = false;
`;

async function withPage(body, viewport = { width: 360, height: 640 }) {
  const sandbox = makeSandbox();
  // The panel's own page without a host layer: no chrome is added, and nothing boots over what a
  // test puts into the list.
  const withoutHost = (context) => context.route(`${ORIGIN}/host.js`, (route) => route.fulfill({ body: '', contentType: 'text/javascript' }));
  const session = await openPage({ env: sandbox.env, beforeLoad: withoutHost });
  try {
    await session.page.setViewportSize(viewport);
    await body(session);
  } finally {
    await session.close();
    sandbox.remove();
  }
}

// Computed colours, normalised by the page itself, so "#fff" and "rgba(0,0,0,.4)" compare as drawn.
async function variables(page, t) {
  return page.evaluate(([t, names]) => {
    const html = document.documentElement;
    if (t === null) html.removeAttribute('data-t');
    else html.setAttribute('data-t', t);
    const probe = document.createElement('div');
    document.body.appendChild(probe);
    const out = {};
    for (const name of names) {
      const value = getComputedStyle(html).getPropertyValue(name).trim();
      probe.style.cssText = name === '--shadow' ? `box-shadow: ${value}` : `color: ${value}`;
      const style = getComputedStyle(probe);
      out[name] = name === '--shadow' ? style.boxShadow : style.color;
    }
    probe.remove();
    return out;
  }, [t, Object.keys(SCHEMES[1])]);
}

async function drawn(page, values) {
  return page.evaluate((values) => {
    const probe = document.createElement('div');
    document.body.appendChild(probe);
    const out = {};
    for (const [name, value] of Object.entries(values)) {
      probe.style.cssText = name === '--shadow' ? `box-shadow: ${value}` : `color: ${value}`;
      const style = getComputedStyle(probe);
      out[name] = name === '--shadow' ? style.boxShadow : style.color;
    }
    probe.remove();
    return out;
  }, values);
}

test('data-t chooses one of four colour schemes; anything else shows scheme 1', async () => {
  await withPage(async ({ page }) => {
    const cases = [[null, 1], ['1', 1], ['0', 1], ['5', 1], ['dark', 1], ['', 1], ['2', 2], ['3', 3], ['4', 4]];
    for (const [t, scheme] of cases) {
      assert.deepEqual(await variables(page, t), await drawn(page, expected(scheme)), `data-t=${t}`);
    }
    await page.evaluate(() => document.documentElement.setAttribute('data-t', '4'));
    const body = await page.evaluate(() => getComputedStyle(document.body).backgroundColor);
    assert.equal(body, 'rgb(243, 243, 243)');
  });
});

test('screenshots of the four colour schemes', async () => {
  await withPage(async ({ page }) => {
    await page.evaluate(SAMPLE);
    const dir = path.join(buildDir, 'screenshots');
    fs.mkdirSync(dir, { recursive: true });
    for (const t of ['1', '2', '3', '4']) {
      await page.evaluate((t) => document.documentElement.setAttribute('data-t', t), t);
      await page.mouse.move(200, 330);
      const file = path.join(dir, `panel-scheme-${t}.png`);
      await page.screenshot({ path: file });
      assert.ok(fs.statSync(file).size > 1000);
    }
  });
});

test('layout: the list takes the height left over, folding the filters gives it theirs', async () => {
  await withPage(async ({ page }) => {
    await page.evaluate(SAMPLE);
    const measure = () => page.evaluate(() => ({
      filters: document.getElementById('filters').getBoundingClientRect().height,
      list: document.getElementById('list').getBoundingClientRect().height,
      panel: document.getElementById('panel').getBoundingClientRect().height,
      scroll: document.scrollingElement.scrollHeight,
    }));
    const open = await measure();
    assert.ok(open.filters > 40);
    assert.equal(open.panel, 640);
    assert.ok(open.scroll <= 640, 'the page itself never scrolls');
    await page.evaluate(() => document.getElementById('filters').classList.add('fold'));
    const folded = await measure();
    assert.equal(folded.filters, 0);
    assert.ok(Math.abs(folded.list - (open.list + open.filters + 1)) <= 1, `${folded.list} vs ${open.list} + ${open.filters}`);

    await page.setViewportSize({ width: 360, height: 200 });
    assert.ok((await measure()).list >= 80, 'the list keeps at least 80 px');
  });
});

test('layout: a long preview ends in an ellipsis before the row buttons at every size', async () => {
  await withPage(async ({ page }) => {
    await page.evaluate(SAMPLE);
    for (const fs of [12, 22, 48]) {
      const r = await page.evaluate((fs) => {
        document.body.style.setProperty('--fs', fs + 'px');
        const row = document.querySelector('.row');
        const pv = row.querySelector('.pv');
        pv.textContent = '永'.repeat(200);
        const acts = row.querySelector('.acts').getBoundingClientRect();
        const box = pv.getBoundingClientRect();
        const style = getComputedStyle(pv);
        return {
          size: style.fontSize,
          overflow: style.textOverflow,
          cut: pv.scrollWidth > pv.clientWidth,
          textRight: box.right - parseFloat(style.paddingRight),
          actsLeft: acts.left,
          button: acts.height,
        };
      }, fs);
      assert.equal(r.size, `${fs}px`);
      assert.equal(r.overflow, 'ellipsis');
      assert.ok(r.cut, `${fs}: the text is cut`);
      assert.ok(r.textRight <= r.actsLeft, `${fs}: text ends at ${r.textRight}, buttons start at ${r.actsLeft}`);
      assert.equal(r.button, 24);
    }
  });
});

test('stacking: toast above an open sheet, loading overlay above both; menus fit a narrow window', async () => {
  await withPage(async ({ page }) => {
    const z = await page.evaluate(() => {
      document.getElementById('loading').classList.add('hide');
      for (const id of ['more', 'trialbar', 'tour', 'sheetTxt', 'dialog', 'toast']) document.getElementById(id).classList.add('show');
      document.getElementById('toast').textContent = '已保存';
      const zi = (id) => Number(getComputedStyle(document.getElementById(id)).zIndex);
      return ['more', 'ctx', 'trialbar', 'tour', 'sheetTags', 'dialog', 'toast', 'loading'].map(zi);
    });
    assert.deepEqual(z, [20, 20, 25, 27, 30, 30, 40, 50]);
    // The toast ignores the pointer; hit-test it for a moment to see what lies on top.
    const top = await page.evaluate(() => {
      const toast = document.getElementById('toast');
      const ignores = getComputedStyle(toast).pointerEvents;
      const t = toast.getBoundingClientRect();
      toast.style.pointerEvents = 'auto';
      const at = () => document.elementFromPoint(t.left + t.width / 2, t.top + t.height / 2).id;
      const withSheets = at();
      document.getElementById('loading').classList.remove('hide');
      return [withSheets, at(), ignores];
    });
    assert.deepEqual(top, ['toast', 'loading', 'none']);

    await page.setViewportSize({ width: 320, height: 480 });
    const width = await page.evaluate(() => {
      const more = document.getElementById('more');
      more.insertAdjacentHTML('beforeend', '<button class="mi">' + '很长的菜单项'.repeat(20) + '</button>');
      return [more.getBoundingClientRect().width, getComputedStyle(more).position];
    });
    assert.ok(width[0] <= 308, `menu is ${width[0]} px wide`);
    assert.equal(width[1], 'fixed');
  });
});
