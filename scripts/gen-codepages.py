#!/usr/bin/env python3
"""Turns Microsoft's best-fit code-page tables into the compact tables the platform layer compiles.

    scripts/gen-codepages.py [SOURCE_DIR]

SOURCE_DIR holds bestfitNNN.txt (or .txt.gz) files; the default is shared/data/windows-bestfit
beside the project (or beside the folder of its work trees). Writes src/platform/codepages/cpNNN.inc and index.inc, and the digests the
tests compare every conversion against (tests/platform/CodePageDigests.inc). Nothing reads the
source files at run time.

Both directions are stored as "run streams" of 16-bit words, one run after the other:
    key, n, value...         n values for the keys key, key+1, ... (n below 0x8000)
    key, 0x8000 | n, value   the keys key .. key+n-1 map to value, value+1, ...
Bytes to UTF-16: the key is the byte, or lead << 8 | trail for a pair; every listed entry.
UTF-16 to bytes: only what differs from the plain reverse of the first direction (the lowest code
of each character wins there): the best-fit mappings, the other choice of duplicate codes, and
0xFFFF for a character that must not be written back at all.
"""
import gzip
import os
import sys

PAGES = [874, 932, 936, 949, 950, 1250, 1251, 1252, 1253, 1254, 1255, 1256, 1257, 1258]
NO_CODE = 0xFFFF
SEQ = 0x8000
MIN_SEQ = 5  # shorter sequential stretches are cheaper written out


def read_lines(path):
    opener = gzip.open if path.endswith(".gz") else open
    with opener(path, "rb") as f:
        data = f.read().decode("latin-1")
    for line in data.split("\n"):  # not splitlines(): comments hold bytes it takes for breaks
        line = line.split(";", 1)[0].split()
        if line:
            yield line


def parse(path):
    page = {"mb": {}, "db": {}, "wc": {}, "ranges": []}
    section = None
    left = 0  # records left in the section
    lead = None
    leads = []
    for f in read_lines(path):
        tag = f[0].upper()
        if tag == "CODEPAGE":
            page["cp"] = int(f[1])
        elif tag == "CPINFO":
            page["size"] = int(f[1])
            page["def_byte"] = int(f[2], 16)
            page["def_uni"] = int(f[3], 16)
        elif tag in ("MBTABLE", "WCTABLE"):
            section, left = tag[:2].lower(), int(f[1])
        elif tag == "DBCSRANGE":
            section, left = "range", 0
        elif tag in ("DBCSTABLE", "DBSCTABLE"):
            section, left = "db", int(f[1])
            lead = leads.pop(0)
        elif tag == "ENDCODEPAGE":
            break
        elif section in ("range", "db") and left == 0:
            # A lead-byte range: its tables follow.
            lo, hi = int(f[0], 16), int(f[1], 16)
            page["ranges"].append((lo, hi))
            leads.extend(range(lo, hi + 1))
        elif section in ("mb", "db", "wc") and left > 0:
            left -= 1
            key, value = int(f[0], 16), int(f[1], 16)
            if section == "db":
                key |= lead << 8
            page[section][key] = value
        else:
            raise ValueError("%s: unexpected record %r" % (path, f))
    assert not leads, path
    page["lead"] = set()
    for lo, hi in page["ranges"]:
        page["lead"].update(range(lo, hi + 1))
    return page


def runs(mapping):
    """The run stream of a {key: value} mapping (keys and values below 0x10000)."""
    out = []
    keys = sorted(mapping)
    i = 0
    while i < len(keys):
        # A block of consecutive keys.
        j = i
        while j + 1 < len(keys) and keys[j + 1] == keys[j] + 1:
            j += 1
        block = keys[i:j + 1]
        pending = []  # keys written out one by one

        def flush():
            while pending:
                part = pending[:0x7FFF]
                del pending[:0x7FFF]
                out.extend([part[0], len(part)] + [mapping[k] for k in part])

        k = 0
        while k < len(block):
            m = k
            while (m + 1 < len(block) and mapping[block[m + 1]] == mapping[block[m]] + 1
                   and m + 1 - k < 0x7FFF):
                m += 1
            if m - k + 1 >= MIN_SEQ:
                flush()
                out.extend([block[k], SEQ | (m - k + 1), mapping[block[k]]])
                k = m + 1
            else:
                pending.append(block[k])
                k += 1
        flush()
        i = j + 1
    return out


def decode_entries(page):
    entries = dict(page["mb"])
    entries.update(page["db"])
    return entries


def exceptions(page):
    entries = decode_entries(page)
    reverse = {}
    for code in sorted(entries):
        reverse.setdefault(entries[code], code)
    wc = page["wc"]
    diff = {}
    for u in set(wc) | set(reverse):
        want = wc.get(u, NO_CODE)
        if reverse.get(u, NO_CODE) != want:
            diff[u] = want
    return diff


# ----------------------------------------------------------------------------------------------
# What a conversion gives, computed from the table itself: the tests compare ours against these.

def is_private_use(u):
    return 0xE000 <= u <= 0xF8FF


def trans_default(page):
    return page["wc"].get(page["def_uni"], page["def_byte"])


def decode_one(page, code):
    """(UTF-16 unit, valid under the strict flag) for a byte (code < 0x100) or a pair."""
    table = page["mb"] if code < 0x100 else page["db"]
    if code < 0x100 and code in page["lead"]:
        return page["def_uni"], False  # a lead byte with nothing after it
    u = table.get(code, page["def_uni"])
    valid = not (u == page["def_uni"] and code != trans_default(page))
    if code < 0x100 and is_private_use(u):
        valid = False
    return u, valid


def encode_one(page, u):
    """(code, used the default character) for one UTF-16 unit."""
    code = page["wc"].get(u)
    if code is None:
        return page["def_byte"], True
    if code == page["def_byte"]:
        # A mapping onto the default character is one only when it goes both ways.
        back, _ = decode_one(page, code)
        if back != u:
            return page["def_byte"], True
    return code, False


class Fnv:
    def __init__(self):
        self.h = 0xCBF29CE484222325

    def add16(self, v):
        for b in (v & 0xFF, v >> 8):
            self.h ^= b
            self.h = (self.h * 0x100000001B3) & 0xFFFFFFFFFFFFFFFF


def digests(page):
    dec, strict, enc = Fnv(), Fnv(), Fnv()
    codes = [b for b in range(256)]
    for lead in sorted(page["lead"]):
        codes.extend((lead << 8) | t for t in range(256))
    for code in codes:
        u, valid = decode_one(page, code)
        dec.add16(u)
        strict.add16(1 if valid else 0)
    for u in range(0x10000):
        code, used = encode_one(page, u)
        enc.add16(code)
        enc.add16(1 if used else 0)
    return dec.h, strict.h, enc.h


# ----------------------------------------------------------------------------------------------

def words(name, data):
    lines = ["static const uint16_t %s[] = {" % name]
    for i in range(0, len(data), 16):
        lines.append("    " + ",".join("0x%x" % w for w in data[i:i + 16]) + ",")
    lines.append("};")
    return "\n".join(lines) + "\n"


HEADER = "// Generated by scripts/gen-codepages.py from Microsoft's best-fit table of code page %d. Do not edit.\n"


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    if len(sys.argv) > 1:
        src = sys.argv[1]
    else:
        # The shared folder sits beside the project, or beside the folder of its work trees.
        src = next((d for d in (os.path.join(root, up, "shared", "data", "windows-bestfit") for up in ("..", "../.."))
                    if os.path.isdir(d)), None)
        if not src:
            sys.exit("gen-codepages: name the folder of the bestfit tables")
    out_dir = os.path.join(root, "src", "platform", "codepages")
    os.makedirs(out_dir, exist_ok=True)
    index = []
    digest_rows = []
    for cp in PAGES:
        path = os.path.join(src, "bestfit%d.txt" % cp)
        if not os.path.exists(path):
            path += ".gz"
        page = parse(path)
        assert page["cp"] == cp, path
        assert all(c < 0x10000 and u < 0x10000 for c, u in decode_entries(page).items())
        assert page["size"] == (2 if page["ranges"] else 1), path
        to_uni = runs(decode_entries(page))
        from_uni = runs(exceptions(page))
        ranges = [b for r in page["ranges"] for b in r]
        text = HEADER % cp
        text += words("kToUnicode%d" % cp, to_uni)
        text += words("kFromUnicode%d" % cp, from_uni)
        with open(os.path.join(out_dir, "cp%d.inc" % cp), "w") as f:
            f.write(text)
        index.append("    {%d, %d, 0x%x, 0x%x, 0x%x, {%s}, kToUnicode%d, %d, kFromUnicode%d, %d},"
                     % (cp, page["size"], page["def_byte"], page["def_uni"], trans_default(page),
                        ",".join("0x%x" % b for b in ranges) or "0", cp, len(to_uni), cp, len(from_uni)))
        d = digests(page)
        digest_rows.append("    {%d, 0x%016xull, 0x%016xull, 0x%016xull}," % ((cp,) + d))
        print("cp%d: %d words to Unicode, %d words of exceptions back" % (cp, len(to_uni), len(from_uni)))
    with open(os.path.join(out_dir, "index.inc"), "w") as f:
        f.write("// Generated by scripts/gen-codepages.py. Do not edit.\n")
        for cp in PAGES:
            f.write('#include "cp%d.inc"\n' % cp)
        f.write("\nconst TCodePageTable kCodePageTables[] = {\n" + "\n".join(index) + "\n};\n")
    tests = os.path.join(root, "tests", "platform", "CodePageDigests.inc")
    with open(tests, "w") as f:
        f.write("// Generated by scripts/gen-codepages.py. Do not edit.\n")
        f.write("// Per page: FNV-1a digests of every byte and pair read (the UTF-16 unit), of which of\n")
        f.write("// them the strict flag accepts, and of every UTF-16 unit written (code, used default).\n")
        f.write("const TableDigest kTableDigests[] = {\n" + "\n".join(digest_rows) + "\n};\n")


if __name__ == "__main__":
    main()
