#!/usr/bin/env python3
"""Writes the RTF document of the RTF reading benchmarks (about 4.9 MB) to a file or to stdout.

Fixed seed, so every run writes the same bytes: 40,000 paragraphs in 20 paragraph formats (a style
sheet entry and direct formatting each), a font table with national charsets, a colour table, runs
that change bold, italic, size and colour, non-ASCII words as \\u escapes with 8-bit fallbacks, and a
few PNG pictures as hex data.

--paragraphs N writes N paragraphs instead (the size grows in proportion: 20,000 give about 2.5 MB,
160,000 about 20 MB). --tables adds a table of 3 rows and 4 columns after every 200th paragraph,
made from a random stream of its own, so that the paragraphs are the same with and without them.
Without options the output is the 4.9 MB document that the RTF reading benchmarks have always read.

Usage: make_rtf_bench.py [--paragraphs N] [--tables] [output-file]
"""
import argparse
import random
import struct
import sys
import zlib

SEED = 20240611
PARAGRAPHS = 40000

FONTS = [
    (0, r"\froman\fcharset0", "Times New Roman"),
    (1, r"\fswiss\fcharset0", "Arial"),
    (2, r"\fmodern\fcharset0", "Courier New"),
    (3, r"\froman\fcharset238", "Times New Roman CE"),
    (4, r"\fswiss\fcharset204", "Arial Cyr"),
    (5, r"\froman\fcharset161", "Times New Roman Greek"),
    (6, r"\fnil\fcharset2", "Symbol"),
    (7, r"\fswiss\fcharset0", "Verdana"),
]

COLORS = [(0, 0, 0), (255, 0, 0), (0, 128, 0), (0, 0, 255), (128, 0, 128), (0, 128, 128), (128, 128, 0),
          (192, 0, 0), (0, 0, 128), (96, 96, 96), (255, 128, 0), (0, 160, 224)]

WORDS = ("the of and to in a is that for it as was with be by on not he this are or his from at which "
         "document paragraph format table style colour reader keyword number line page section text "
         "window border shading margin indent list level marker picture field note header footer value "
         "translation language interface message engine layout").split()

# Words outside ASCII, written as \u escapes with a "?" fallback.
UNICODE_WORDS = ["Übersetzung", "café", "naïve", "Grüße", "Ελληνικά", "Русский", "język", "Čeština",
                 "日本語", "中文", "Ærø", "façade", "€100", "—", "“quoted”"]


def escape_unicode(word):
    out = []
    for ch in word:
        code = ord(ch)
        if code < 128:
            out.append(ch)
        else:
            if code > 32767:
                code -= 65536
            out.append("\\u%d?" % code)
    return "".join(out)


def paragraph_formats(rng):
    """Twenty paragraph formats: alignment, indents, spacing, line spacing, some tabs and borders."""
    formats = []
    aligns = [r"\ql", r"\qc", r"\qr", r"\qj"]
    for i in range(20):
        # Writers leave out what is zero.
        values = [(r"\li", 360 * (i % 5)), (r"\ri", 180 * (i % 3)), (r"\fi", -360 if i % 6 == 5 else 240 * (i % 3)),
                  (r"\sb", 60 * (i % 4)), (r"\sa", 120 * (i % 2))]
        parts = [aligns[i % 4]] + ["%s%d" % (word, value) for word, value in values if value]
        if i % 3:
            parts.append(r"\sl%d\slmult1" % (240 + 60 * (i % 3)))
        if i % 7 == 3:
            parts.append(r"\tqr\tldot\tx8640")
        if i % 9 == 4:
            parts.append(r"\brdrb\brdrs\brdrw10\brsp40")
        if i % 5 == 2:
            parts.append(r"\keepn")
        formats.append("".join(parts))
    return formats


def png_bytes(width, height, seed):
    rng = random.Random(seed)
    rows = []
    for y in range(height):
        row = bytearray([0])
        for x in range(width):
            row += bytes(((x * 255) // width, (y * 255) // height, rng.randrange(256)))
        rows.append(bytes(row))
    raw = zlib.compress(b"".join(rows), 9)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", raw) + chunk(b"IEND", b"")


def picture(width, height, seed):
    data = png_bytes(width, height, seed).hex()
    lines = [data[i:i + 128] for i in range(0, len(data), 128)]
    return (r"{\pict\pngblip\picw%d\pich%d\picwgoal%d\pichgoal%d" % (width, height, width * 15, height * 15) +
            "\n" + "\n".join(lines) + "}")


def run_text(rng, count):
    words = []
    for _ in range(count):
        if rng.random() < 0.06:
            words.append(escape_unicode(rng.choice(UNICODE_WORDS)))
        else:
            words.append(rng.choice(WORDS))
    return " ".join(words)


TABLE_EVERY = 200
TABLE_ROWS = 3
TABLE_COLS = 4


def table(rng):
    """A table as writers write one: the row definition before every row, a paragraph per cell."""
    border = "".join(r"\clbrdr%s\brdrs\brdrw10" % side for side in "tlbr")
    definition = (r"\trowd\trgaph108\trleft-108" +
                  "".join(border + r"\cellx%d" % (2160 * (c + 1)) for c in range(TABLE_COLS)) + "\n")
    out = []
    for _ in range(TABLE_ROWS):
        out.append(definition)
        for _ in range(TABLE_COLS):
            text = run_text(rng, rng.randint(1, 4))
            if rng.random() < 0.3:
                text = r"{\b %s} %s" % (text, run_text(rng, 1))
            out.append(r"\pard\intbl\plain\f1\fs20 %s\cell " % text)
        out.append("\\row\n")
    out.append(r"\pard" + "\n")
    return "".join(out)


def document(paragraphs=PARAGRAPHS, tables=False):
    rng = random.Random(SEED)
    table_rng = random.Random(SEED + 1)
    out = [r"{\rtf1\ansi\ansicpg1252\deff0\deflang1033\uc1" + "\n"]
    out.append(r"{\fonttbl" + "".join(r"{\f%d%s %s;}" % f for f in FONTS) + "}\n")
    out.append(r"{\colortbl;" + "".join(r"\red%d\green%d\blue%d;" % c for c in COLORS) + "}\n")
    formats = paragraph_formats(rng)
    out.append(r"{\stylesheet{\ql\f0\fs24 Normal;}" +
               "".join(r"{\s%d%s\sbasedon0\snext0\f%d\fs%d Format %d;}" % (i + 1, fmt, i % 3, 20 + 2 * (i % 4), i + 1)
                       for i, fmt in enumerate(formats)) + "}\n")
    out.append(r"\paperw12240\paperh15840\margl1440\margr1440\margt1440\margb1440\widowctrl" + "\n")
    picture_at = set(rng.sample(range(paragraphs), 5))
    for p in range(paragraphs):
        k = rng.randrange(20)
        out.append(r"\pard\plain\s%d%s\f%d\fs%d " % (k + 1, formats[k], k % 3, 20 + 2 * (k % 4)))
        for _ in range(rng.randint(1, 3)):
            text = run_text(rng, rng.randint(2, 4))
            choice = rng.random()
            if choice < 0.2:
                out.append(r"{\b %s}" % text)
            elif choice < 0.35:
                out.append(r"{\i %s}" % text)
            elif choice < 0.5:
                out.append(r"{\cf%d %s}" % (rng.randrange(1, len(COLORS) + 1), text))
            elif choice < 0.6:
                out.append(r"{\fs%d\b\i %s}" % (rng.choice((16, 28, 36)), text))
            else:
                out.append(text)
            out.append(" ")
        if p in picture_at:
            out.append(picture(128, 96, p))
        out.append(r"\par" + "\n")
        if tables and p % TABLE_EVERY == TABLE_EVERY - 1:
            out.append(table(table_rng))
    out.append("}\n")
    return "".join(out).encode("ascii")


def main():
    parser = argparse.ArgumentParser(description="Writes the RTF benchmark document.")
    parser.add_argument("--paragraphs", type=int, default=PARAGRAPHS)
    parser.add_argument("--tables", action="store_true")
    parser.add_argument("output", nargs="?")
    args = parser.parse_args()
    data = document(args.paragraphs, args.tables)
    if args.output:
        with open(args.output, "wb") as f:
            f.write(data)
    else:
        sys.stdout.buffer.write(data)


if __name__ == "__main__":
    main()
