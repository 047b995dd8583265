// The character map ("cmap"): which code points the face maps. Only the count and a bitmap of the
// Basic Multilingual Plane are kept; glyph IDs matter only as zero (unmapped) or not.
const cmapTable = (() => {
  const { u16, i16, u32 } = bytes;

  const BMP_BYTES = 8192;
  // The largest character maps of real fonts (CJK collections) hold a few hundred KiB; one of
  // 8 MiB would map every code point in 12-byte groups with room to spare. A longer table is no
  // character map, and its face is left out.
  const MAX_SIZE = 8 << 20;
  const LAST_CODE_POINT = 0x10ffff;

  function score(platform, encoding, format) {
    if (format === 12) return (platform === 3 && encoding === 10) || platform === 0 ? 3 : 1;
    if (format === 4) return (platform === 3 && (encoding === 1 || encoding === 0)) || platform === 0 ? 2 : 1;
    return 0;
  }

  // Offset of the subtable to walk: the first one with the highest score, or -1.
  function choose(b) {
    const numTables = u16(b, 2);
    let best = 0;
    let chosen = -1;
    for (let i = 0; i < numTables; i++) {
      const r = 4 + 8 * i;
      if (r >= b.length) break;
      const offset = u32(b, r + 4);
      if (offset >= b.length) continue;
      const s = score(u16(b, r), u16(b, r + 2), u16(b, offset));
      if (s > best) {
        best = s;
        chosen = offset;
      }
    }
    return chosen;
  }

  // Mapped ranges of the BMP are collected and merged before the bitmap is filled, so even
  // thousands of overlapping ranges cost one pass over 8 KiB.
  function spanSet() {
    const starts = [];
    const ends = [];
    let sorted = true;
    return {
      add(s, e) {
        if (s >= 0x10000) return;
        if (e > 0xffff) e = 0xffff;
        if (starts.length && s < starts[starts.length - 1]) sorted = false;
        starts.push(s);
        ends.push(e);
      },
      fill(bmp) {
        let order = null;
        if (!sorted) {
          order = new Uint32Array(starts.length);
          for (let i = 0; i < starts.length; i++) order[i] = starts[i] * 0x10000 + ends[i];
          order.sort();
        }
        let cs = -1;
        let ce = -1;
        for (let i = 0; i < starts.length; i++) {
          const s = order ? order[i] >>> 16 : starts[i];
          const e = order ? order[i] & 0xffff : ends[i];
          if (cs >= 0 && s <= ce + 1) {
            if (e > ce) ce = e;
            continue;
          }
          if (cs >= 0) setRange(bmp, cs, ce);
          cs = s;
          ce = e;
        }
        if (cs >= 0) setRange(bmp, cs, ce);
      },
    };
  }

  function setRange(bmp, s, e) {
    const sb = s >> 3;
    const eb = e >> 3;
    const head = (0xff << (s & 7)) & 0xff;
    const tail = 0xff >> (7 - (e & 7));
    if (sb === eb) {
      bmp[sb] |= head & tail;
      return;
    }
    bmp[sb] |= head;
    if (eb > sb + 1) bmp.fill(0xff, sb + 1, eb);
    bmp[eb] |= tail;
  }

  // Groups are read straight from the bytes: the loop bound proves each one lies in the table.
  // Adjacent groups (the usual case: one group per run of consecutive glyph IDs) merge here, so
  // the span list stays short.
  function format12(b, at, spans) {
    const nGroups = u32(b, at + 12);
    let chars = 0;
    let cs = -1;
    let ce = -2;
    for (let g = 0, p = at + 16; g < nGroups && p + 12 <= b.length; g++, p += 12) {
      const start = ((b[p] << 24) | (b[p + 1] << 16) | (b[p + 2] << 8) | b[p + 3]) >>> 0;
      let end = ((b[p + 4] << 24) | (b[p + 5] << 16) | (b[p + 6] << 8) | b[p + 7]) >>> 0;
      if (end > LAST_CODE_POINT) end = LAST_CODE_POINT;
      if (start > end) continue;
      chars += end - start + 1;
      if (start > 0xffff) continue;
      if (end > 0xffff) end = 0xffff;
      if (start >= cs && start <= ce + 1) {
        if (end > ce) ce = end;
        continue;
      }
      if (cs >= 0) spans.add(cs, ce);
      cs = start;
      ce = end;
    }
    if (cs >= 0) spans.add(cs, ce);
    return chars;
  }

  // Real format 4 tables visit each BMP code point about once through the glyph array; a hostile
  // one could make overlapping segments revisit the array many times, so visits stop at `maxVisits`.
  function format4(b, at, spans, bmp, maxVisits) {
    const segCountX2 = u16(b, at + 6);
    const segCount = segCountX2 >> 1;
    const endAt = at + 14;
    const startAt = at + 16 + segCountX2;
    const deltaAt = at + 16 + 2 * segCountX2;
    const rangeAt = at + 16 + 3 * segCountX2;
    let chars = 0;
    let visits = 0;
    for (let i = 0; i < segCount; i++) {
      // Past the table every field reads as 0, and a segment of zeros maps nothing.
      if (endAt + 2 * i >= b.length) break;
      const start = u16(b, startAt + 2 * i);
      const end = u16(b, endAt + 2 * i);
      if (start === 0xffff || start > end) continue;
      const delta = i16(b, deltaAt + 2 * i);
      const rangePos = rangeAt + 2 * i;
      const rangeOffset = u16(b, rangePos);
      if (rangeOffset === 0) {
        // Glyph (c + delta) mod 65536 is zero for exactly one code point of the plane.
        const hole = -delta & 0xffff;
        if (hole >= start && hole <= end) {
          chars += end - start;
          if (hole > start) spans.add(start, hole - 1);
          if (hole < end) spans.add(hole + 1, end);
        } else {
          chars += end - start + 1;
          spans.add(start, end);
        }
        continue;
      }
      for (let c = start; c <= end; c++) {
        const p = rangePos + rangeOffset + 2 * (c - start);
        if (p + 2 > b.length) break;
        if (++visits > maxVisits) return { chars, visits };
        const index = (b[p] << 8) | b[p + 1];
        if (index !== 0 && ((index + delta) & 0xffff) !== 0) {
          chars++;
          bmp[c >> 3] |= 1 << (c & 7);
        }
      }
    }
    return { chars, visits };
  }

  // Walks the best subtable: {bmp, chars, visits}. Without a usable subtable nothing is mapped.
  function walk(b, maxVisits = Infinity) {
    const bmp = new Uint8Array(BMP_BYTES);
    const at = choose(b);
    if (at < 0) return { bmp, chars: 0, visits: 0 };
    const spans = spanSet();
    const found = u16(b, at) === 12 ? { chars: format12(b, at, spans), visits: 0 } : format4(b, at, spans, bmp, maxVisits);
    spans.fill(bmp);
    return { bmp, chars: found.chars, visits: found.visits };
  }

  return { walk, BMP_BYTES, MAX_SIZE };
})();
