#!/usr/bin/python3
"""Cuts the game's font for the web build: Noto Sans CJK SC, regular and bold, from Debian's fonts-noto-cjk,
keeping only the characters the game can show (every character of the content files and of the program's
sources, and printable ASCII). Writes NotoSansCJK-Regular.otf and NotoSansCJK-Bold.otf into OUT_DIR; does
nothing when the character set and the source fonts are those of the files already there.

usage: subset_font.py REPO_ROOT OUT_DIR
"""
import hashlib
import os
import pathlib
import re
import sys

from fontTools import subset
from fontTools.ttLib import TTCollection

FAMILY = "Noto Sans CJK SC"
SOURCES = {
    "Regular": "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc",
    "Bold": "/usr/share/fonts/opentype/noto/NotoSansCJK-Bold.ttc",
}
TEXT_SUFFIXES = {".json", ".txt", ".cpp", ".h", ".md"}
# Characters written as escapes in C++ and JSON strings ("\u00b7").
ESCAPE = re.compile(r"\\u([0-9a-fA-F]{4})|\\U([0-9a-fA-F]{8})")


def shown_characters(root):
    chars = {chr(c) for c in range(0x20, 0x7F)}
    chars.add("\ufffd")  # drawn for broken text
    for folder in ("content", "src"):
        for path in sorted((root / folder).rglob("*")):
            if path.suffix in TEXT_SUFFIXES and path.is_file():
                text = path.read_text(encoding="utf-8", errors="ignore")
                chars.update(c for c in text if c.isprintable() and c not in "\t\r\n")
                for short, long in ESCAPE.findall(text):
                    c = chr(int(short or long, 16))
                    if c.isprintable():
                        chars.add(c)
    return "".join(sorted(chars))


def family_font(collection_path):
    collection = TTCollection(collection_path)
    for font in collection.fonts:
        names = {r.toUnicode() for r in font["name"].names if r.nameID in (1, 16)}
        if FAMILY in names:
            return font
    raise SystemExit(f"subset_font: {collection_path} has no face of {FAMILY}")


def main():
    if len(sys.argv) != 3:
        raise SystemExit(__doc__)
    root = pathlib.Path(sys.argv[1])
    out = pathlib.Path(sys.argv[2])
    out.mkdir(parents=True, exist_ok=True)
    text = shown_characters(root)
    stamp = hashlib.sha256(text.encode())
    for source in SOURCES.values():
        stat = os.stat(source)
        stamp.update(f"{source}:{stat.st_size}:{stat.st_mtime_ns}".encode())
    stamp_file = out / "subset.stamp"
    outputs = [out / f"NotoSansCJK-{style}.otf" for style in SOURCES]
    if stamp_file.exists() and stamp_file.read_text() == stamp.hexdigest() and all(p.exists() for p in outputs):
        return
    options = subset.Options()
    options.name_IDs = ["*"]
    options.notdef_outline = True
    for style, source in SOURCES.items():
        font = family_font(source)
        subsetter = subset.Subsetter(options)
        subsetter.populate(text=text)
        subsetter.subset(font)
        font.save(out / f"NotoSansCJK-{style}.otf")
    stamp_file.write_text(stamp.hexdigest())
    print(f"subset_font: {len(text)} characters, "
          + ", ".join(f"{p.name} {p.stat().st_size // 1024} KiB" for p in outputs), file=sys.stderr)


if __name__ == "__main__":
    main()
