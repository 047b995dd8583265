#!/usr/bin/python3
"""Writes a synthetic designer's font folder: small valid TrueType files, one face per file, in
families of 1-12 faces, with Chinese and Latin family names (a Chinese family carries both its
Chinese name and its English alias in the name table), in one sub-folder per foundry.

    /usr/bin/python3 make_fonts.py OUT_DIR COUNT

The same COUNT always gives the same files; a folder that is complete (its "done" stamp matches)
is left as it is, so benches can call this on every run. "families.json" beside the fonts lists
each file with its family's English and Chinese names.
"""

import json
import os
import random
import sys
from multiprocessing import Pool

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen

FOUNDRIES = [
    ("方正", "FZ"), ("汉仪", "HY"), ("造字工房", "ZaoZi"), ("站酷", "ZCOOL"), ("思源", "SiYuan"), ("文鼎", "AR"),
    ("华康", "DF"), ("锐字", "RuiZi"), ("庞门", "PangMen"), ("字魂", "ZiHun"), ("仓耳", "Tsanger"), ("演示", "YanShi"),
    ("腾祥", "TengXiang"), ("金梅", "JinMei"), ("书体坊", "ShuTiFang"), ("义启", "YiQi"), ("逐浪", "ZhuLang"),
]
CJK_STYLES = [
    ("黑体", "Hei"), ("宋体", "Song"), ("楷体", "Kai"), ("仿宋", "FangSong"), ("圆体", "Yuan"), ("行书", "XingShu"),
    ("隶书", "LiShu"), ("魏碑", "WeiBei"), ("手写体", "ShouXie"), ("综艺体", "ZongYi"), ("标题黑", "BiaoTiHei"),
    ("书宋", "ShuSong"), ("粗黑", "CuHei"), ("细圆", "XiYuan"), ("雅黑", "YaHei"), ("明体", "Ming"), ("草书", "CaoShu"),
]
VARIANTS = [("", ""), ("简", "S"), ("繁", "T"), ("新", "Xin"), ("大", "Da"), ("小", "Xiao"), ("精", "Jing"), ("润", "Run")]
LATIN_WORDS = [
    "Aurora", "Basalt", "Cinder", "Delta", "Ember", "Fjord", "Granite", "Harbor", "Iris", "Juniper", "Kestrel",
    "Lumen", "Meridian", "Nimbus", "Onyx", "Pioneer", "Quarry", "Raven", "Sierra", "Tundra", "Umber", "Vesper",
]
LATIN_KINDS = ["Sans", "Serif", "Mono", "Grotesk", "Display", "Slab", "Script", "Rounded", "Text", "Gothic"]
LATIN_FOUNDRIES = ["Northtype", "Brightfield", "Colophon", "Fieldwork", "Kernwerk", "Letterhaus"]
STYLES = [
    ("Regular", 400, False, "常规"), ("Bold", 700, False, "粗体"), ("Italic", 400, True, "斜体"),
    ("Bold Italic", 700, True, "粗斜体"), ("Light", 300, False, "细体"), ("Medium", 500, False, "中等"),
    ("SemiBold", 600, False, "半粗"), ("Light Italic", 300, True, "细斜体"), ("Black", 900, False, "特粗"),
    ("Thin", 100, False, "极细"), ("ExtraLight", 200, False, "特细"), ("ExtraBold", 800, False, "超粗"),
]
LATIN = [ord(c) for c in "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789 .,;:!?-()"]
# A CJK face maps a few thousand common ideographs: real ones map tens of thousands, but the
# parser's cost per file is in the round trips, not the cmap walk.
CJK = list(range(0x4E00, 0x4E00 + 3000)) + list(range(0x3000, 0x3040)) + list(range(0xFF01, 0xFF5F))
LICENCE = "This Font Software is licensed under the SIL Open Font License, Version 1.1."


def face_count(rnd):
    r = rnd.random()
    if r < 0.35:
        return 1
    if r < 0.55:
        return 2
    if r < 0.7:
        return 4
    if r < 0.82:
        return rnd.randint(3, 6)
    if r < 0.92:
        return rnd.randint(7, 9)
    return rnd.randint(10, 12)


def plan(count):
    """[(relative path, face)] for exactly `count` files."""
    rnd = random.Random(17)
    files = []
    seen = set()
    k = 0
    while len(files) < count:
        k += 1
        cjk = rnd.random() < 0.6
        if cjk:
            zh_f, en_f = rnd.choice(FOUNDRIES)
            zh_s, en_s = rnd.choice(CJK_STYLES)
            zh_v, en_v = rnd.choice(VARIANTS)
            zh = zh_f + zh_v + zh_s
            en = f"{en_f}{en_v}{en_s}"
            folder = zh_f
        else:
            foundry = rnd.choice(LATIN_FOUNDRIES)
            zh = ""
            en = f"{rnd.choice(LATIN_WORDS)} {rnd.choice(LATIN_KINDS)}"
            folder = foundry
        while en in seen:
            en = f"{en} {k}"
        seen.add(en)
        n = min(face_count(rnd), count - len(files))
        styles = [s for s in STYLES if not (cjk and s[2])][:n] if cjk else STYLES[:n]
        if len(styles) < n:
            styles = styles + [(f"W{i}", 100 + 60 * i, False, "") for i in range(n - len(styles))]
        ps_base = en.replace(" ", "")
        for style, weight, italic, style_zh in styles:
            ps = f"{ps_base}-{style.replace(' ', '')}"
            files.append((f"{folder}/{ps}.ttf", {
                "en": en, "zh": zh, "style": style, "styleZh": style_zh if zh else "", "ps": ps,
                "weight": weight, "italic": italic, "cjk": cjk,
            }))
    return files


def build(job):
    out, rel, face = job
    path = os.path.join(out, rel)
    fb = FontBuilder(1000, isTTF=True)
    fb.setupGlyphOrder([".notdef", "g"])
    chars = LATIN + (CJK if face["cjk"] else [])
    fb.setupCharacterMap({c: "g" for c in chars})
    empty = TTGlyphPen(None).glyph()
    fb.setupGlyf({".notdef": empty, "g": empty})
    fb.setupHorizontalMetrics({".notdef": (500, 0), "g": (1000, 0)})
    fb.setupHorizontalHeader(ascent=880, descent=-120)
    names = {
        "familyName": {"en": face["en"]},
        "styleName": {"en": face["style"]},
        "psName": face["ps"],
        "licenseDescription": {"en": LICENCE},
    }
    fb.setupNameTable(names, mac=False)
    if face["zh"]:
        # Simplified Chinese names as Windows records (0x0804), where fonts carry them.
        fb.font["name"].setName(face["zh"], 1, 3, 1, 0x804)
        if face["styleZh"]:
            fb.font["name"].setName(face["styleZh"], 2, 3, 1, 0x804)
    fb.setupOS2(usWeightClass=face["weight"], fsSelection=(1 if face["italic"] else 0x40))
    fb.setupPost()
    fb.setupHead(macStyle=(2 if face["italic"] else 0))
    os.makedirs(os.path.dirname(path), exist_ok=True)
    fb.save(path)


def main():
    out, count = sys.argv[1], int(sys.argv[2])
    stamp = os.path.join(out, "done")
    want = json.dumps({"count": count, "version": 2})
    if os.path.exists(stamp) and open(stamp, encoding="utf-8").read() == want:
        return
    files = plan(count)
    with Pool(max(1, (os.cpu_count() or 2) // 2)) as pool:
        pool.map(build, [(out, rel, face) for rel, face in files], chunksize=64)
    families = len({face["en"] for _, face in files})
    with open(os.path.join(out, "families.json"), "w", encoding="utf-8") as f:
        json.dump({"files": len(files), "families": families,
                   "manifest": [[rel, face["en"], face["zh"]] for rel, face in files]}, f, ensure_ascii=False)
    with open(stamp, "w", encoding="utf-8") as f:
        f.write(want)


if __name__ == "__main__":
    main()
