// What the list can be narrowed and ordered by, each in display order.

// Languages a family may cover (its `langs`).
const LANGS = [
  { key: 'zh', label: '中' },
  { key: 'tc', label: '繁' },
  { key: 'en', label: '英' },
  { key: 'ja', label: '日' },
  { key: 'ko', label: '韩' },
  { key: 'ru', label: '俄' },
];

function langTitle(lang) {
  return '只看支持' + lang.label + '文的字体';
}

// Chinese style classes; `glyph` is the one character drawn in the filter item.
const STYLES = [
  { key: 'hei', name: '黑体', glyph: '黑' },
  { key: 'song', name: '宋体', glyph: '宋' },
  { key: 'kai', name: '楷体', glyph: '楷' },
  { key: 'fangsong', name: '仿宋', glyph: '仿' },
  { key: 'round', name: '圆体', glyph: '圆' },
  { key: 'callig', name: '书法体', glyph: '书' },
  { key: 'hand', name: '手写体', glyph: '手' },
  { key: 'title', name: '标题体', glyph: '标' },
  { key: 'pixel', name: '像素体', glyph: '点' },
  { key: 'other', name: '其他', glyph: '字' },
];

function styleName(key) {
  const style = STYLES.find((s) => s.key === key);
  return style ? style.name : '';
}

// A family has a feature when its record's member of the same key is set; `com` holds the
// commercial-use mark, the others are booleans.
const FEATS = [
  { key: 'com', label: '可商用', title: '根据互联网材料整理，仅供参考；商用前请自行向字体厂商核实授权' },
  { key: 'var', label: '可变', title: '字重等可以连续调节（可变字体）' },
  { key: 'multi', label: '多样式', title: '一个家族有 3 种以上样式' },
  { key: 'mono', label: '等宽', title: '每个字符宽度相同' },
  { key: 'open', label: '开源', title: '字体自带开源授权声明（OFL / Apache 等）。仅供参考，商用前请核实授权' },
  { key: 'big', label: '大字符集', title: '收字 2 万以上，生僻字较全' },
  { key: 'on', label: '已启用', title: '字体文件夹里已经临时启用、设计软件能用的字体' },
  { key: 'off', label: '未启用', title: '字体文件夹里还没启用的字体，点一下就启用' },
];

// Only folder fonts can be switched on or off, so those two features are offered only while the
// list holds one.
const FOLDER_FEATS = new Set(['on', 'off']);

const VIEWS = [
  { key: 'all', label: '全部' },
  { key: 'fav', label: '收藏' },
  { key: 'recent', label: '最近' },
  { key: 'untag', label: '未分类' },
  { key: 'doc', label: '本文档' },
];

// The options of `#sort`.
const SORTS = [
  { key: 't', label: '最近安装' },
  { key: 'n', label: '名称' },
  { key: 'u', label: '最常使用' },
  { key: 's', label: '样式数' },
];
