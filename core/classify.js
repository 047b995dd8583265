// Chinese style classes of a family, found by keywords in its names, and the open-licence test.
// The rules are ordered: the first that matches wins, so more specific words come first
// (行楷 is calligraphy before 楷 makes it kai).
const classify = (() => {
  const STYLE_RULES = Object.freeze([
    ['pixel', /像素|点阵|點陣|pixel|bitmap|\d+px|zpix|dotgothic/i],
    ['song', /书宋|書宋|报宋|報宋/],
    ['kai', /標準楷|标准楷|正楷|楷体|楷體/],
    ['hand', /手写|手寫|手书|手書|硬笔|硬筆|钢笔|鋼筆|麦克笔|麥克筆|涂鸦|塗鴉|童|手绘|手繪|handwrit|script/i],
    ['callig', /书法|書法|行书|行書|草书|草書|隶|隸|魏碑|篆|行楷|毛笔|毛筆|榜书|榜書|brush|calligraph|泼墨|潑墨|墨|禅|禪|碑|帖|瘦金/i],
    ['fangsong', /仿宋|fangsong|fang ?song/i],
    ['kai', /楷|\bkai|ukai|kaiti/i],
    ['round', /圆|圓|rounded|\bround\b|goround|maru|丸/i],
    ['song', /宋|明朝|明體|明体|mincho|\bming\b|song|serif|\bsung\b/i],
    ['hei', /黑|\bhei\b|gothic|sans|ゴシック|grotesk|普惠|朗正|harmonyos|misans|vivo|opposans|pingfang|苹方|雅黑|yahei|dengxian|等线|等線|源柔|思源黑|noto ?sans|source ?han ?sans/i],
    ['title', /标题|標題|综艺|綜藝|特粗|超粗|潮|酷|display|poster|海报|海報|招牌|霸|劲|勁|锐|銳|力量|黄油|快乐|快樂/i],
  ].map(([key, re]) => Object.freeze({ key, re })));

  // Licence texts name their licence in many ways; any of these marks it as open.
  const OPEN_RE = /open font licen[s]e|\bofl\b|apache licen|scripts\.sil\.org|openfontlicen[s]e|ubuntu font licen|gnu general public|\bgpl\b|creative commons zero|\bcc0\b/i;

  // names = [Chinese name, English name]; a family without Chinese coverage has no class.
  function autoStyle(names, langs) {
    if (!langs || !(langs.includes('zh') || langs.includes('tc'))) return null;
    // The non-empty names joined by a space, without the lists a filter and a join make for each of
    // thousands of families at start-up.
    let text = '';
    for (let i = 0; i < names.length; i++) if (names[i]) text = text ? text + ' ' + names[i] : String(names[i]);
    for (const rule of STYLE_RULES) if (rule.re.test(text)) return rule.key;
    return 'other';
  }

  return { autoStyle, OPEN_RE, STYLE_RULES };
})();
