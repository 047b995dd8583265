// The context menu of a family (`#ctx`): its facts, its actions, its Chinese style and its tags.
// Style and tag chips keep the menu open and build it again in place; items close it first.

let ctxId = null; // family id of the menu last built
let ctxAt = { x: 0, y: 0 };

function chipHtml(attr, value, text, on, colour) {
  return '<button type="button" ' + attr + '="' + esc(value) + '"' + (on ? ' class="on"' : '') +
    (colour ? ' style="--c:' + colour + ';--cs:' + colour + '33"' : '') + '>' +
    (colour ? '<span class="dot"></span>' : '') + esc(text) + '</button>';
}

function ctxHtml(fam) {
  const langs = Array.isArray(fam.langs) ? fam.langs : [];
  let h = '<div style="padding:4px 8px 0;font-weight:600;overflow-wrap:anywhere">' + esc(disp(fam)) + '</div>';
  h += '<div style="padding:2px 8px 4px;font-size:11px;color:var(--tx2)">' + famFaces(fam).length + ' 种样式 · ' +
    LANGS.map((lang) => esc(lang.label) + (langs.includes(lang.key) ? '<b>✓</b>' : '✗')).join(' ') + '</div>';
  if (fam.com) {
    const lic = textOf(isObject(fam.com) ? fam.com.lic : '');
    h += '<div style="padding:2px 8px 4px;font-size:11px;color:var(--tx2)"><span class="badge">商</span> 可商用（据网络整理 · ' +
      esc(lic || '免费商用') + '）<br>仅供参考，商用前请自行核实</div>';
  }
  h += '<hr>';
  h += '<button class="mi" type="button" data-c="apply">应用到选中文字<span class="k">单击</span></button>';
  h += '<button class="mi" type="button" data-c="fav">' + (isFav(fam) ? '取消收藏' : '收藏') + '</button>';
  h += '<button class="mi" type="button" data-c="rename">重命名…<span class="k">原名仍可搜索</span></button>';
  h += '<button class="mi" type="button" data-c="copy">复制字体名</button>';
  if (Array.isArray(fam.files) && fam.files.length) h += '<button class="mi" type="button" data-c="reveal">在文件管理器中显示</button>';
  h += '<hr>';
  const manual = record(fam.id)?.st;
  if (langs.includes('zh') || langs.includes('tc')) {
    h += '<div style="padding:4px 8px;font-size:11px;color:var(--tx2)">' +
      (typeof manual === 'string' && manual ? '中文风格（已手动指定，可改）' : '中文风格（自动判断，可改）') + '</div>';
    const current = styleOf(fam);
    h += '<div class="chips" style="padding:0 6px 4px">' +
      STYLES.map((style) => chipHtml('data-cst', style.key, style.name, style.key === current, '')).join('') + '</div>';
  }
  h += '<div style="padding:4px 8px;font-size:11px;color:var(--tx2)">标签（点击添加 / 移除）</div><div class="chips" style="padding:0 6px 4px">';
  const carried = tagsOf(fam);
  libTags().forEach((tag, i) => {
    h += chipHtml('data-ctag', tag.id, tag.name, carried.includes(tag.id), tagPaint(tag, i));
  });
  return h + '<button type="button" data-c="newtag">＋ 新标签</button></div>';
}

// Builds the family's menu and places it at (x, y) in viewport pixels: the pointer for a
// right-click, the left and bottom edges of the row's "⋯" button otherwise.
function openCtx(fam, x, y) {
  if (!isObject(fam)) return;
  const menu = pageEl('ctx');
  ctxId = fam.id;
  ctxAt = { x, y };
  menu.innerHTML = ctxHtml(fam);
  place(menu, x, y);
}

function reopenCtx(fam) {
  render();
  openCtx(fam, ctxAt.x, ctxAt.y);
}

function setStyle(fam, key) {
  const rec = meta(fam.id);
  if (key === fam.st) delete rec.st;
  else rec.st = key;
  save();
  reopenCtx(fam);
}

function toggleFamTag(fam, id) {
  const rec = meta(fam.id);
  const tags = Array.isArray(rec.tags) ? rec.tags : [];
  const kept = tags.includes(id) ? tags.filter((tag) => tag !== id) : [...tags, id];
  if (kept.length) rec.tags = kept;
  else delete rec.tags;
  save();
  reopenCtx(fam);
}

function favFromMenu(fam) {
  const rec = meta(fam.id);
  rec.fav = rec.fav !== true;
  save();
  render();
}

async function renameFam(fam) {
  const alias = aliasOf(fam);
  const answer = await dialog({
    title: '重命名',
    msg: '给「' + esc(fam.name) + '」起个好记的名字。只改Glyphary里的显示名，原名会保留并且可以搜索；留空恢复原名。',
    input: '新名字',
    value: alias,
  });
  if (answer === null || answer === undefined) return;
  const value = String(answer).trim();
  const rec = meta(fam.id);
  if (!value || value === fam.name) delete rec.alias;
  else rec.alias = value;
  save();
  render();
}

function copyName(fam) {
  Host.call('copy', { text: fam.name }).then(
    () => toast('已复制：' + fam.name),
    (error) => toast(errorText(error), 3000),
  );
}

function revealFam(fam) {
  Host.call('reveal', { file: fam.files[0] }).catch((error) => toast(errorText(error), 3000));
}

async function addNewTag(fam) {
  const answer = await dialog({
    title: '给「' + disp(fam) + '」加标签',
    msg: '输入标签名；已有同名标签就直接加上。',
    input: '标签名',
  });
  const name = answer === null || answer === undefined ? '' : String(answer).trim();
  if (!name) return;
  const tag = ensureTag(name);
  const rec = meta(fam.id);
  const tags = Array.isArray(rec.tags) ? rec.tags : [];
  if (!tags.includes(tag.id)) rec.tags = [...tags, tag.id];
  save();
  render();
  toast('已加上「' + tag.name + '」');
}

const CTX_ITEMS = {
  apply: (fam) => apply(fam, null),
  fav: favFromMenu,
  rename: renameFam,
  copy: copyName,
  reveal: (fam) => {
    if (Array.isArray(fam.files) && fam.files.length) revealFam(fam);
  },
  newtag: addNewTag,
};

// The family is looked up again at each click: a rescan may have replaced the list meanwhile.
function onCtxClick(event) {
  const fam = byId.get(ctxId);
  const hit = (selector) => event.target.closest(selector);
  let el;
  if (!fam) {
    closeMenus();
    return;
  }
  if ((el = hit('[data-cst]'))) setStyle(fam, el.dataset.cst);
  else if ((el = hit('[data-ctag]'))) toggleFamTag(fam, el.dataset.ctag);
  else if ((el = hit('[data-c]'))) {
    const action = Object.prototype.hasOwnProperty.call(CTX_ITEMS, el.dataset.c) ? CTX_ITEMS[el.dataset.c] : null;
    closeMenus();
    if (action) action(fam);
  }
}
