// Language coverage: a face covers a language when its coverage bitmap maps at least 90 % of the
// language's probe characters. The key order here is the order of every `langs` list.
const langs = (() => {
  const LANG_TESTS = Object.freeze({
    zh: '的一是在不了有和人这中大为上个国我以要他时来用们生到作地于出就分对成会可也你',
    tc: '這說對個們從會時來點過還與關問題機開體發經義團麼',
    en: 'AaBbGgQqRrXyz',
    ja: 'あいうえおかきくけこアイウエオカキクケコ',
    ko: '가나다라마바사아자차카',
    ru: 'АБВГДЖЗИЙКЛабвгджз',
  });

  // Every probe character lies below U+10000, so the bitmap alone answers the test.
  const PROBES = Object.keys(LANG_TESTS).map((key) => {
    const points = Array.from(LANG_TESTS[key], (ch) => ch.codePointAt(0));
    return { key, points, needed: 0.9 * points.length };
  });

  function langTest(bmp) {
    const keys = [];
    for (const probe of PROBES) {
      let count = 0;
      for (const c of probe.points) if (bmp[c >> 3] & (1 << (c & 7))) count++;
      if (count >= probe.needed) keys.push(probe.key);
    }
    return keys;
  }

  return { LANG_TESTS, langTest };
})();
