// The markup of one row of the font list. Every outside text goes through `esc`; the previews carry
// the queries of their images (preview_images.js), escaped as a whole.

const EXT_ON_TITLE = '字体文件夹里的字体，已临时启用，设计软件能用';
const EXT_OFF_TITLE = '字体文件夹里的字体，还没启用：点一下就启用并应用';

// The row's two buttons draw their icons as masks of the style sheet, not as inline SVG: every row
// entering the list lays its buttons out, and two SVG trees a row cost more than the rest of its
// line.
const ROW_STAR = '<i class="ic rico star"></i>';
const ROW_DOTS = '<i class="ic rico dots"></i>';

function aliasOf(fam) {
  const alias = record(fam.id)?.alias;
  return typeof alias === 'string' ? alias : '';
}

function famFaces(fam) {
  return Array.isArray(fam.faces) ? fam.faces : [];
}

function infoHtml(fam, name, faces) {
  let h = '';
  if (isNew(fam)) h += '<span class="new">新</span>';
  if (fam.ext) {
    h += fam.on
      ? '<span class="ext y" title="' + EXT_ON_TITLE + '">已启用</span>'
      : '<span class="ext" title="' + EXT_OFF_TITLE + '">未启用</span>';
  }
  if (fam.com) {
    const lic = textOf(isObject(fam.com) ? fam.com.lic : '');
    h += '<span class="com" title="' + esc('可商用（据网络整理：' + (lic || '免费商用') + '），仅供参考，商用前请自行核实') + '">商</span>';
  }
  if (S.pt) h += '<span class="nm">' + esc(name) + '</span>';
  if (aliasOf(fam)) h += '<span class="old" title="' + esc('原名：' + fam.name) + '">原名 ' + esc(fam.name) + '</span>';
  h += faces.length > 1
    ? '<span class="cnt"><button type="button" data-open title="展开样式">' + (S.open.has(fam.id) ? '▾' : '▸') + ' ' + faces.length + ' 种样式</button></span>'
    : '<span class="cnt">' + faces.length + ' 种样式</span>';
  const stl = styleName(styleOf(fam));
  if (stl) h += '<span class="stl">' + esc(stl) + '</span>';
  const langs = Array.isArray(fam.langs) ? fam.langs : [];
  for (const lang of LANGS) h += '<span class="lg' + (langs.includes(lang.key) ? ' y' : '') + '">' + esc(lang.label) + '</span>';
  let dots = '';
  for (const id of tagsOf(fam)) {
    const tag = tagById(id);
    if (!tag) continue;
    const c = tagPaint(tag, tagPlace(tag));
    dots += '<i' + (c ? ' style="--c:' + c + '"' : '') + ' title="' + esc(tag.name) + '"></i>';
  }
  if (dots) h += '<span class="dots">' + dots + '</span>';
  return '<div class="info">' + h + '</div>';
}

// The image of one face's preview: `size` is the CSS size the element shows it at, `width` the CSS
// width its line has.
function previewOf(cls, fam, face, text, size, width) {
  const src = face ? faceCss(face.ps, fam, face) : '';
  return previewAttrs(cls, previewQuery(src, text, size, disp(fam), width), ff(fam));
}

// Style lines show at 0.72 × the list size, rounded, as the style sheet lays them out (`--fs2`).
function styleSize() {
  return Math.round(S.fs * 0.72);
}

function stylesHtmlOf(fam, text, faces) {
  let h = '<div class="styles">';
  faces.forEach((face, i) => {
    if (!isObject(face)) return;
    const chosen = S.sel === fam.id && S.selFace !== null && S.selFace === face.ps;
    h += '<div data-face="' + i + '"' + (chosen ? ' class="sel"' : '') + '><span' + previewOf('sv', fam, face, text, styleSize(), styleLineWidth(face.style)) + '>' + esc(text) +
      '</span><span>' + esc(face.style) + '</span></div>';
  });
  return h + '</div>';
}

function rowHtml(fam) {
  const name = disp(fam);
  const text = S.pt || name;
  const faces = famFaces(fam);
  let h = '<div class="row' + (S.sel === fam.id ? ' sel' : '') + '" data-id="' + esc(fam.id) + '">';
  h += '<div' + previewOf('pv', fam, repFace(fam), text, S.fs, previewLineWidth()) + '>' + esc(text) + '</div>';
  h += infoHtml(fam, name, faces);
  if (S.open.has(fam.id)) h += stylesHtmlOf(fam, text, faces);
  h += '<div class="acts"><button type="button" data-fav title="收藏"' + (isFav(fam) ? ' class="starred"' : '') + '>' + ROW_STAR +
    '</button><button type="button" data-menu title="更多">' + ROW_DOTS + '</button></div>';
  return h + '</div>';
}

// The row as the list paints it. A row whose markup cannot be made (a family record no rule here
// expected) is drawn plainly, by its name, and logged: one family never keeps the rest of the list
// from drawing.
function listRowHtml(fam) {
  try {
    return rowHtml(fam);
  } catch (error) {
    const rec = isObject(fam) ? fam : {};
    console.error('字体行画不出来，只列名字：' + wellFormed(rec.id), error);
    return '<div class="row" data-id="' + esc(rec.id) + '"><div class="pv">' + esc(textOf(rec.name) || textOf(rec.id)) + '</div></div>';
  }
}
