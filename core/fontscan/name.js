// The naming table ("name"): family, style and PostScript names in English and Chinese, the
// instance names of variable fonts, and the licence text (IDs 13 and 14) for the open-licence test.
const nameTable = (() => {
  const { u16 } = bytes;

  const ZH_LANGS = new Set([0x804, 0x404, 0xc04, 0x1004, 0x1404]);
  const OTHER_CJK_LANGS = new Set([0x411, 0x412]);
  const PLATFORM_UNICODE = 0;
  const PLATFORM_MAC = 1;
  const PLATFORM_WINDOWS = 3;
  const LICENCE_LIMIT = 4000;
  // Everything a naming table can address lies in its first MiB: 65,535 records of 12 bytes, as
  // many language tags of 4, and strings at 16-bit offsets from a 16-bit storage offset. A longer
  // table is no naming table, and its face is left out.
  const MAX_SIZE = 1 << 20;

  // Only these IDs matter; 256 and above are the instance names of variable fonts.
  function wanted(id) {
    return id >= 256 || id === 1 || id === 2 || id === 6 || id === 13 || id === 14 || id === 16 || id === 17 || id === 25;
  }

  const EDGE_SPACE = /^[\t-\r \u00a0\u1680\u2000-\u200a\u2028\u2029\u202f\u205f\u3000\ufeff]+|[\t-\r \u00a0\u1680\u2000-\u200a\u2028\u2029\u202f\u205f\u3000\ufeff]+$/g;

  // NULs go first (a surrogate pair split by one is a pair again), then edge space; what is left of
  // a damaged record is made well formed.
  function clean(text) {
    if (text.indexOf('\0') >= 0) text = text.replace(/\0/g, '');
    return wellFormed(text.replace(EDGE_SPACE, ''));
  }

  function chars(units) {
    let text = '';
    for (let i = 0; i < units.length; i += 8192) text += String.fromCharCode.apply(null, units.subarray(i, i + 8192));
    return text;
  }

  // UTF-16 code units in big-endian pairs; a trailing odd byte is dropped.
  function utf16(b, start, length) {
    const units = new Uint16Array(length >> 1);
    for (let i = 0, p = start; i < units.length; i++, p += 2) units[i] = (b[p] << 8) | b[p + 1];
    return clean(chars(units));
  }

  // Macintosh Roman read as ISO-8859-1: each byte is the character with the same code.
  function latin1(b, start, length) {
    return clean(chars(b.subarray(start, start + length)));
  }

  // Older Chinese fonts keep Windows names in the PRC (encoding 3) or Big5 (encoding 4) code, as
  // the record says, single-byte characters padded with a zero byte; read as UTF-16 they give
  // unreadable names and unpaired surrogates. A record that is not valid in its code is read as
  // UTF-16, as fontconfig reads it, and so is every such record where the host has no decoder (the
  // core also runs in a bare context).
  const host = globalThis;
  const decoders = new Map();
  function legacy(label) {
    return (b, start, length) => {
      if (!decoders.has(label)) {
        let decoder = null;
        try {
          if (typeof host.TextDecoder === 'function') decoder = new host.TextDecoder(label, { fatal: true });
        } catch {
          decoder = null;
        }
        decoders.set(label, decoder);
      }
      const decoder = decoders.get(label);
      if (decoder) {
        try {
          return clean(decoder.decode(b.subarray(start, start + length)));
        } catch {
          // Not valid in its code.
        }
      }
      return utf16(b, start, length);
    };
  }
  // The WHATWG "gb18030" decoder reads GB 2312 and GBK as well; the native side reads the same
  // records with iconv's GB18030 and BIG5.
  const gbk = legacy('gb18030');
  const big5 = legacy('big5');

  function windowsText(encoding) {
    return encoding === 3 ? gbk : encoding === 4 ? big5 : utf16;
  }

  // A slot keeps, per name ID, the records that may fill it, each with its decoder; they are
  // decoded only when the name is asked for, since most of them never are. A record whose text is
  // empty after cleaning contributes nothing, so the first non-empty one in record order fills the
  // slot.
  function slot(b) {
    const records = new Map();
    const texts = new Map();
    return {
      add(id, start, length, decode) {
        let list = records.get(id);
        if (!list) records.set(id, (list = []));
        list.push(start, length, decode);
      },
      get(id) {
        if (texts.has(id)) return texts.get(id);
        const list = records.get(id) || [];
        let text = '';
        for (let i = 0; i < list.length && !text; i += 3) text = list[i + 2](b, list[i], list[i + 1]);
        texts.set(id, text);
        return text;
      },
      getLast(id) {
        const list = records.get(id) || [];
        for (let i = list.length - 3; i >= 0; i -= 3) {
          const text = list[i + 2](b, list[i], list[i + 1]);
          if (text) return text;
        }
        return '';
      },
    };
  }

  // The Chinese slot: a simplified-Chinese (0x804) record always replaces the text, another
  // Chinese record fills it only while it is empty; so the last 0x804 text wins, else the first
  // of the others.
  function chineseSlot(b) {
    const simplified = slot(b);
    const others = slot(b);
    const texts = new Map();
    return {
      add(id, start, length, decode, language) {
        (language === 0x804 ? simplified : others).add(id, start, length, decode);
      },
      get(id) {
        if (!texts.has(id)) texts.set(id, simplified.getLast(id) || others.get(id));
        return texts.get(id);
      },
    };
  }

  function parse(b) {
    const en = slot(b);
    const zh = chineseSlot(b);
    const cjk = slot(b);
    const mac = slot(b);
    let licence = '';
    const count = u16(b, 2);
    const stringOffset = u16(b, 4);
    for (let i = 0; i < count; i++) {
      const r = 6 + 12 * i;
      // Records beyond the table read as zeros and would all be skipped (name ID 0).
      if (r >= b.length) break;
      const platform = u16(b, r);
      const encoding = u16(b, r + 2);
      const language = u16(b, r + 4);
      const id = u16(b, r + 6);
      if (!wanted(id)) continue;
      const length = u16(b, r + 8);
      const start = stringOffset + u16(b, r + 10);
      if (start + length > b.length) continue;
      if (platform === PLATFORM_UNICODE || platform === PLATFORM_WINDOWS) {
        const decode = platform === PLATFORM_WINDOWS ? windowsText(encoding) : utf16;
        if (id === 13 || id === 14) {
          if (licence.length < LICENCE_LIMIT) {
            const text = decode(b, start, length);
            if (text) licence += ' ' + text;
          }
        } else if (platform === PLATFORM_UNICODE || language === 0x409) {
          en.add(id, start, length, decode);
        } else if (ZH_LANGS.has(language)) {
          zh.add(id, start, length, decode, language);
        } else if (OTHER_CJK_LANGS.has(language)) {
          cjk.add(id, start, length, decode);
        } else if (id === 6) {
          // A PostScript name in any other language still names the face.
          en.add(id, start, length, decode);
        }
      } else if (platform === PLATFORM_MAC && encoding === 0 && language === 0) {
        mac.add(id, start, length, latin1);
      }
    }
    return { en, zh, cjk, mac, licence: clean(licence) };
  }

  function first(candidates) {
    for (const [slot, id] of candidates) {
      const text = slot.get(id);
      if (text) return text;
    }
    return '';
  }

  // The derived names of a face, plus lookups for the instance names of variable fonts.
  function names(b) {
    const s = parse(b);
    return {
      family: first([[s.en, 16], [s.en, 1], [s.mac, 16], [s.mac, 1]]),
      style: first([[s.en, 17], [s.en, 2], [s.mac, 17], [s.mac, 2]]),
      ps: first([[s.en, 6], [s.mac, 6], [s.zh, 6]]),
      familyZh: first([[s.zh, 16], [s.zh, 1], [s.cjk, 16], [s.cjk, 1]]),
      styleZh: first([[s.zh, 17], [s.zh, 2]]),
      licenceText: s.licence,
      byId: (id) => first([[s.en, id], [s.mac, id]]),
      byIdZh: (id) => s.zh.get(id),
    };
  }

  return { names, MAX_SIZE };
})();
