#!/usr/bin/env python3
"""Writes the small picture fixtures of the picture tests, byte by byte from each format's
grammar (the JPEG comes from libjpeg: see make_jpeg.c). Run from this folder."""
import struct
import zlib


def png(path):
    # 4 x 3 RGBA, one fully transparent and one half transparent pixel.
    w, h = 4, 3
    rows = []
    for y in range(h):
        row = b"\x00"
        for x in range(w):
            a = 0 if (x, y) == (0, 0) else 128 if (x, y) == (1, 0) else 255
            row += bytes([x * 60, y * 100, 200, a])
        rows.append(row)
    def chunk(t, d):
        return struct.pack(">I", len(d)) + t + d + struct.pack(">I", zlib.crc32(t + d) & 0xFFFFFFFF)
    data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0))
    data += chunk(b"IDAT", zlib.compress(b"".join(rows), 9)) + chunk(b"IEND", b"")
    open(path, "wb").write(data)


def png_kinds():
    # PNGs without an alpha channel, each with what a re-encoding would lose: 16-bit grey, a
    # 2-bit palette, plain 8-bit colour, and colour with its resolution (300 dpi).
    def chunk(t, d):
        return struct.pack(">I", len(d)) + t + d + struct.pack(">I", zlib.crc32(t + d) & 0xFFFFFFFF)
    def write(path, w, h, depth, ctype, rows, before_idat=b""):
        data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, depth, ctype, 0, 0, 0))
        data += before_idat + chunk(b"IDAT", zlib.compress(b"".join(b"\x00" + r for r in rows), 9))
        open(path, "wb").write(data + chunk(b"IEND", b""))
    write("grey16.png", 3, 2, 16, 0, [struct.pack(">3H", 0, 0x8001, 0xFFFF), struct.pack(">3H", 0x1234, 0x4321, 0x00FF)])
    palette = bytes([255, 0, 0, 0, 160, 0, 0, 0, 255, 250, 250, 250])
    # Five pixels of two bits, the first leftmost in the high bits of each byte.
    write("palette2.png", 5, 2, 2, 3, [bytes([0b00011011, 0b00000000]), bytes([0b11100100, 0b01000000])],
          chunk(b"PLTE", palette))
    rgb = [bytes([200, 30, 30, 30, 200, 30, 30, 30, 200]), bytes([0, 0, 0, 128, 128, 128, 255, 255, 255])]
    write("rgb.png", 3, 2, 8, 2, rgb)
    write("dpi300.png", 3, 2, 8, 2, rgb, chunk(b"pHYs", struct.pack(">IIB", 11811, 11811, 1)))


def lzw(indices, min_size):
    # GIF LZW: clear code first, codes grow with the table, end code last.
    clear, end = 1 << min_size, (1 << min_size) + 1
    table = {bytes([i]): i for i in range(clear)}
    nxt, size = end + 1, min_size + 1
    out, bits, nbits = bytearray(), 0, 0
    def emit(code):
        nonlocal bits, nbits
        bits |= code << nbits
        nbits += size
        while nbits >= 8:
            out.append(bits & 0xFF)
            bits >>= 8
            nbits -= 8
    emit(clear)
    cur = b""
    for i in indices:
        c = cur + bytes([i])
        if c in table:
            cur = c
            continue
        emit(table[cur])
        if nxt < 4096:
            table[c] = nxt
            nxt += 1
            if nxt > (1 << size) and size < 12:
                size += 1
        cur = bytes([i])
    emit(table[cur])
    emit(end)
    if nbits:
        out.append(bits & 0xFF)
    return bytes(out)


def gif(path):
    w, h = 3, 2
    palette = bytes([255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255])
    pixels = [0, 1, 2, 3, 0, 1]
    data = b"GIF89a" + struct.pack("<HHBBB", w, h, 0x81, 0, 0) + palette
    data += b"\x21\xf9\x04\x01\x00\x00\x03\x00"  # graphic control: index 3 transparent
    data += b"\x2c" + struct.pack("<HHHHB", 0, 0, w, h, 0)
    body = lzw(pixels, 2)
    data += b"\x02" + bytes([len(body)]) + body + b"\x00\x3b"
    open(path, "wb").write(data)


def tiff(path):
    # Little-endian, 3 x 2 RGB, uncompressed, one strip.
    w, h = 3, 2
    pixels = bytes([10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120, 130, 140, 150, 160, 170, 180])
    entries = [(256, 3, 1, w), (257, 3, 1, h), (258, 3, 3, None), (259, 3, 1, 1), (262, 3, 1, 2),
               (273, 4, 1, None), (277, 3, 1, 3), (278, 3, 1, h), (279, 4, 1, len(pixels)), (284, 3, 1, 1)]
    ifd_at = 8
    ifd_size = 2 + len(entries) * 12 + 4
    bps_at = ifd_at + ifd_size
    pix_at = bps_at + 6
    out = b"II*\x00" + struct.pack("<I", ifd_at) + struct.pack("<H", len(entries))
    for tag, typ, count, value in entries:
        if tag == 258:
            value = bps_at
        if tag == 273:
            value = pix_at
        if typ == 3 and count == 1:
            out += struct.pack("<HHIHH", tag, typ, count, value, 0)
        else:
            out += struct.pack("<HHII", tag, typ, count, value)
    out += struct.pack("<I", 0) + struct.pack("<HHH", 8, 8, 8) + pixels
    open(path, "wb").write(out)


def dib(w, h, bits, palette, rows, mask_rows=None):
    """A DIB body: BITMAPINFOHEADER, palette, rows bottom-up (rows given top-down)."""
    stride = ((w * bits + 31) // 32) * 4
    body = b""
    for r in reversed(rows):
        body += r.ljust(stride, b"\x00")
    mask = b""
    if mask_rows is not None:
        mstride = ((w + 31) // 32) * 4
        for r in reversed(mask_rows):
            mask += r.ljust(mstride, b"\x00")
    height = h * 2 if mask_rows is not None else h
    hdr = struct.pack("<IiiHHIIiiII", 40, w, height, 1, bits, 0, len(body) + len(mask), 2835, 2835,
                      len(palette) // 4, 0)
    return hdr + palette + body + mask


def bmp(path, w, h, bits, palette, rows):
    d = dib(w, h, bits, palette, rows)
    off = 14 + 40 + len(palette)
    open(path, "wb").write(b"BM" + struct.pack("<IHHI", 14 + len(d), 0, 0, off) + d)


def bmps():
    # 1-bit, 9 x 3: stripes that cross a byte boundary.
    pal = bytes([0, 0, 0, 0, 255, 255, 255, 0])
    rows = [bytes([0b10101010, 0b10000000]), bytes([0b11110000, 0b00000000]), bytes([0b00001111, 0b10000000])]
    bmp("bitmap1.bmp", 9, 3, 1, pal, rows)
    # 8-bit, 5 x 4, four palette entries.
    pal = bytes([0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 0, 128, 128, 128, 0])
    rows = [bytes([0, 1, 2, 3, 0]), bytes([1, 2, 3, 0, 1]), bytes([2, 3, 0, 1, 2]), bytes([3, 0, 1, 2, 3])]
    bmp("bitmap8.bmp", 5, 4, 8, pal, rows)


def ico(path):
    # Two images: 16 x 16 at 32 bits with alpha, and 32 x 32 at 4 bits with a mask.
    rows32 = [b"".join(bytes([x * 16, y * 16, 128, 255 if x >= 4 else 0]) for x in range(16)) for y in range(16)]
    mask16 = [bytes([0x0F, 0xFF]) for _ in range(16)]
    img1 = dib(16, 16, 32, b"", rows32, mask16)
    pal = b"".join(bytes([i * 16, 0, 255 - i * 16, 0]) for i in range(16))
    rows4 = [bytes([((x * 2) % 16) << 4 | ((x * 2 + 1) % 16) for x in range(16)]) for y in range(32)]
    mask32 = [bytes([0xFF if y < 8 else 0, 0, 0, 0]) for y in range(32)]
    img2 = dib(32, 32, 4, pal, rows4, mask32)
    out = struct.pack("<HHH", 0, 1, 2)
    off = 6 + 2 * 16
    out += struct.pack("<BBBBHHII", 16, 16, 0, 0, 1, 32, len(img1), off)
    out += struct.pack("<BBBBHHII", 32, 32, 16, 0, 1, 4, len(img2), off + len(img1))
    open(path, "wb").write(out + img1 + img2)


def emr(t, payload):
    size = 8 + len(payload)
    pad = (-size) % 4
    return struct.pack("<II", t, size + pad) + payload + b"\x00" * pad


def emf_header(records, frame_mm100, nhandles):
    # 96-dpi reference device: 960 pixels on 254 millimetres.
    fw, fh = frame_mm100
    body = b"".join(records)
    eof = emr(14, struct.pack("<III", 0, 16, 20))
    hdr_size = 108
    total = hdr_size + len(body) + len(eof)
    hdr = struct.pack("<II", 1, hdr_size) + struct.pack("<iiii", 0, 0, 39, 29) + struct.pack("<iiii", 0, 0, fw, fh)
    hdr += struct.pack("<IIII", 0x464D4520, 0x10000, total, len(records) + 2)
    hdr += struct.pack("<HHIII", nhandles, 0, 0, 0, 0)
    hdr += struct.pack("<iiii", 960, 960, 254, 254)
    hdr += struct.pack("<III", 0, 0, 0) + struct.pack("<ii", 254000, 254000)
    assert len(hdr) == hdr_size
    return hdr + body + eof


def stretch_dibits(x, y, w, h, dib_bytes, hdr_size):
    bits = dib_bytes[hdr_size:]
    sw, sh = struct.unpack("<ii", dib_bytes[4:12])
    fixed = struct.pack("<iiii", x, y, x + w, y + h) + struct.pack("<iiiiii", x, y, 0, 0, sw, sh)
    fixed += struct.pack("<IIIIIIii", 80, hdr_size, 80 + hdr_size, len(bits), 0, 0x00CC0020, w, h)
    return emr(81, fixed + dib_bytes)


def emfs():
    # A picture of one stretched 2 x 2 bitmap, 40 x 30 pixels.
    px = [bytes([0, 0, 255]) + bytes([0, 255, 0]), bytes([255, 0, 0]) + bytes([255, 255, 255])]
    d = dib(2, 2, 24, b"", px)
    frame = (1058, 794)  # 40 x 30 pixels in hundredths of a millimetre
    one = emf_header([stretch_dibits(0, 0, 40, 30, d, 40)], frame, 1)
    open("bitmap_only.emf", "wb").write(one)
    line = emr(27, struct.pack("<ii", 0, 0)) + emr(54, struct.pack("<ii", 39, 29))
    two = emf_header([stretch_dibits(0, 0, 40, 30, d, 40), line], frame, 1)
    open("bitmap_and_line.emf", "wb").write(two)
    # A red rectangle through a created brush, then a blue outline.
    recs = [emr(39, struct.pack("<IIII", 1, 0, 0x0000FF, 0)), emr(37, struct.pack("<I", 1)),
            emr(43, struct.pack("<iiii", 2, 2, 20, 12)), emr(37, struct.pack("<I", 0x80000005)),
            emr(38, struct.pack("<IIiiI", 2, 0, 1, 0, 0xFF0000)), emr(37, struct.pack("<I", 2)),
            emr(43, struct.pack("<iiii", 24, 4, 36, 26)), emr(40, struct.pack("<I", 1))]
    open("shapes.emf", "wb").write(emf_header(recs, frame, 3))
    # A rectangle, text in a created font and a bitmap: what documents put in metafiles.
    face = "Liberation Sans".encode("utf-16-le").ljust(64, b"\x00")
    logfont = struct.pack("<iiiiiBBBBBBBB", -12, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0) + face
    text = "Hi!".encode("utf-16-le")
    ext = struct.pack("<iiii", 0, 0, -1, -1) + struct.pack("<Iff", 1, 0.0, 0.0)
    ext += struct.pack("<iiIIIiiiiI", 3, 4, 3, 76, 0, 0, 0, -1, -1, 0) + text
    scene = [emr(39, struct.pack("<IIII", 1, 0, 0x00C0FF, 0)), emr(37, struct.pack("<I", 1)),
             emr(43, struct.pack("<iiii", 2, 2, 30, 20)),
             emr(82, struct.pack("<I", 2) + logfont.ljust(332, b"\x00")), emr(37, struct.pack("<I", 2)),
             emr(18, struct.pack("<I", 1)), emr(24, struct.pack("<I", 0x000080)), emr(84, ext),
             stretch_dibits(32, 20, 6, 6, d, 40)]
    open("scene.emf", "wb").write(emf_header(scene, frame, 3))


def curves(path):
    """Curves, arcs, gradients, regions, a monochrome brush and text in its byte and short forms:
    the drawing records beyond the shapes, one of each."""
    def region(*rects):
        data = struct.pack("<IIII", 32, 1, len(rects), 16 * len(rects)) + struct.pack("<iiii", 0, 0, 40, 30)
        return data + b"".join(struct.pack("<iiii", *r) for r in rects)
    def vertex(x, y, r, g, b):
        return struct.pack("<iiHHHH", x, y, r << 8, g << 8, b << 8, 0)
    bounds = struct.pack("<iiii", 0, 0, 39, 29)
    mono = struct.pack("<IiiHHIIiiII", 40, 8, 8, 1, 1, 0, 32, 0, 0, 2, 0) + struct.pack("<II", 0, 0xFFFFFF)
    mono += b"".join(bytes([0x55 if y % 2 else 0xAA, 0, 0, 0]) for y in range(8))
    r1 = region((2, 20, 10, 28), (10, 24, 14, 28))
    r2 = region((16, 20, 24, 28))
    recs = [
        emr(32, struct.pack("<iiii", 1, 1, 1, 1)),  # scale the window extent by one
        emr(93, struct.pack("<IIIIII", 1, 0, 32, 48, 80, 32) + mono), emr(37, struct.pack("<I", 1)),
        emr(24, struct.pack("<I", 0x0000FF)), emr(25, struct.pack("<I", 0x00FF00)),
        emr(74, bounds + struct.pack("<I", len(r1)) + r1),  # paint
        emr(39, struct.pack("<IIII", 2, 0, 0xFF0000, 0)),
        emr(71, bounds + struct.pack("<II", len(r2), 2) + r2),  # fill
        emr(72, bounds + struct.pack("<IIii", len(r2), 2, 1, 1) + r2),  # frame
        emr(73, bounds + struct.pack("<I", len(r1)) + r1),  # invert
        emr(85, bounds + struct.pack("<I", 4) + struct.pack("<8h", 2, 2, 12, 2, 12, 10, 2, 10)),
        emr(27, struct.pack("<ii", 14, 2)),
        emr(88, bounds + struct.pack("<I", 3) + struct.pack("<6h", 18, 12, 22, 2, 26, 8)),
        emr(55, struct.pack("<iiiiiiii", 26, 2, 36, 12, 36, 7, 31, 12)),
        emr(41, struct.pack("<iiIff", 31, 7, 4, 0.0, 270.0)),
        emr(56, bounds + struct.pack("<I", 4) + struct.pack("<8i", 30, 14, 38, 14, 38, 18, 30, 18) + bytes([6, 2, 2, 3])),
        emr(59, b""), emr(27, struct.pack("<ii", 2, 12)),
        emr(5, bounds + struct.pack("<I", 3) + struct.pack("<6i", 6, 8, 10, 16, 14, 12)),
        emr(61, b""), emr(60, b""), emr(62, bounds),
        emr(118, bounds + struct.pack("<III", 3, 1, 2) + vertex(26, 20, 255, 0, 0) + vertex(38, 20, 0, 255, 0)
            + vertex(26, 29, 0, 0, 255) + struct.pack("<III", 0, 1, 2)),
        emr(118, bounds + struct.pack("<III", 2, 1, 0) + vertex(16, 14, 255, 255, 0) + vertex(24, 18, 0, 0, 0)
            + struct.pack("<II", 0, 1)),
        emr(108, struct.pack("<iiIIIff", 2, 14, 2, 0x300, 1, 0.0, 0.0) + b"Hi"),
        emr(83, bounds + struct.pack("<Iff", 1, 0.0, 0.0)
            + struct.pack("<iiIIIiiiiI", 20, 0, 2, 76, 0, 0, 0, -1, -1, 0) + b"\xe9t"),
    ]
    open(path, "wb").write(emf_header(recs, (1058, 794), 3))


def kinds(path):
    """The drawing records beyond the shapes that a Windows metafile has too: an arc, and a chord
    and a pie drawn clockwise, polygons of two figures, two polylines in one record, lines on from
    the current position, a pixel, regions filled with a monochrome brush, framed with a pattern
    brush, inverted and painted, and text in the short form."""
    def region(*rects):
        data = struct.pack("<IIII", 32, 1, len(rects), 16 * len(rects)) + struct.pack("<iiii", 0, 0, 40, 30)
        return data + b"".join(struct.pack("<iiii", *r) for r in rects)
    bounds = struct.pack("<iiii", 0, 0, 39, 29)
    mono = struct.pack("<IiiHHIIiiII", 40, 8, 8, 1, 1, 0, 32, 0, 0, 2, 0) + struct.pack("<II", 0xFFFFFF, 0)
    mono += b"".join(bytes([0x33 if y % 4 < 2 else 0xCC, 0, 0, 0]) for y in range(8))
    pattern = dib(2, 2, 24, b"", [bytes([0, 0, 255, 255, 255, 255]), bytes([255, 255, 255, 0, 128, 0])])
    r1 = region((2, 20, 10, 28), (10, 24, 14, 28))
    r2 = region((16, 20, 24, 28))
    r3 = region((26, 20, 38, 24))
    recs = [
        emr(39, struct.pack("<IIII", 1, 0, 0x00A000, 0)), emr(37, struct.pack("<I", 1)),
        emr(45, struct.pack("<8i", 2, 2, 14, 12, 14, 7, 2, 7)),  # arc
        emr(57, struct.pack("<I", 2)),  # clockwise from here
        emr(46, struct.pack("<8i", 14, 2, 26, 12, 26, 7, 14, 7)),  # chord
        emr(47, struct.pack("<8i", 26, 2, 38, 12, 38, 7, 32, 2)),  # pie
        emr(57, struct.pack("<I", 1)),
        emr(91, bounds + struct.pack("<IIII", 2, 8, 4, 4)
            + struct.pack("<16h", 2, 13, 8, 13, 8, 18, 2, 18, 4, 14, 6, 14, 6, 17, 4, 17)),
        emr(90, bounds + struct.pack("<IIII", 2, 5, 2, 3) + struct.pack("<10h", 10, 13, 16, 18, 18, 13, 22, 18, 26, 13)),
        emr(27, struct.pack("<ii", 28, 18)),
        emr(89, bounds + struct.pack("<I", 3) + struct.pack("<6h", 32, 13, 36, 18, 38, 13)),
        emr(15, struct.pack("<iiI", 38, 1, 0x0000FF)),
        emr(93, struct.pack("<IIIIII", 2, 0, 32, 48, 80, 32) + mono),
        emr(24, struct.pack("<I", 0x800000)), emr(25, struct.pack("<I", 0x00FFFF)),
        emr(71, bounds + struct.pack("<II", len(r1), 2) + r1),
        emr(94, struct.pack("<IIIIII", 3, 0, 32, 40, 72, len(pattern) - 40) + pattern),
        emr(72, bounds + struct.pack("<IIii", len(r2), 3, 2, 1) + r2),
        emr(73, bounds + struct.pack("<I", len(r3)) + r3),
        emr(37, struct.pack("<I", 3)),
        emr(74, bounds + struct.pack("<I", len(r2)) + r2),
        emr(108, struct.pack("<iiIIIff", 2, 22, 2, 0x300, 1, 0.0, 0.0) + b"Hi"),
    ]
    open(path, "wb").write(emf_header(recs, (1058, 794), 4))


def wmf(path):
    def rec(fn, words=b""):
        return struct.pack("<IH", 3 + len(words) // 2, fn) + words
    records = rec(0x0103, struct.pack("<h", 8))
    records += rec(0x020B, struct.pack("<hh", 0, 0)) + rec(0x020C, struct.pack("<hh", 450, 600))
    records += rec(0x02FC, struct.pack("<HIH", 0, 0x00FF00, 0)) + rec(0x012D, struct.pack("<H", 0))
    records += rec(0x041B, struct.pack("<hhhh", 300, 400, 100, 100)) + rec(0x01F0, struct.pack("<H", 0))
    records += rec(0x0000)
    header = struct.pack("<HHHIHIH", 1, 9, 0x0300, (18 + len(records)) // 2, 1, 7, 0)
    place = struct.pack("<IHhhhhHI", 0x9AC6CDD7, 0, 0, 0, 600, 450, 1440, 0)
    checksum = 0
    for i in range(0, 20, 2):
        checksum ^= struct.unpack("<H", place[i:i + 2])[0]
    open(path, "wb").write(place + struct.pack("<H", checksum) + header + records)


def chart(path):
    """A bar chart as office programs write them: a placeable WMF of 2 x 1.5 inches whose window is
    its bounding box (its own window extent is zero, which players refuse), a palette, a pattern
    blit for the background, bars under a clip region, a hatched bar, a bold title with
    advances and a stretched bitmap for the legend."""
    def rec(fn, words=b""):
        if len(words) % 2:
            words += b"\x00"
        return struct.pack("<IH", 3 + len(words) // 2, fn) + words
    def h(*v):
        return struct.pack("<%dh" % len(v), *v)
    records = rec(0x0626, struct.pack("<HH", 15, 6) + b"chart\x00")  # escape: a comment
    records += rec(0x020B, h(0, 0)) + rec(0x020C, h(0, 0))  # window origin, zero extent
    records += rec(0x001E)  # save
    records += rec(0x00F7, struct.pack("<HH", 0x300, 2) + bytes([224, 224, 224, 0, 0, 0, 255, 0]))  # palette: slot 0
    records += rec(0x0234, h(0)) + rec(0x0035)
    records += rec(0x0102, h(1))  # transparent background
    records += rec(0x02FA, h(5, 0, 0) + struct.pack("<I", 0)) + rec(0x012D, h(1))  # null pen: slot 1
    records += rec(0x02FC, struct.pack("<HIh", 0, 0xE0E0E0, 0)) + rec(0x012D, h(2))  # grey brush: slot 2
    # The background: a pattern blit without a bitmap (raster operation, source, reserved,
    # height, width, destination).
    records += rec(0x0940, struct.pack("<I", 0x00F00021) + h(0, 0, 0, 2160, 2880, 0, 0))
    records += rec(0x02FC, struct.pack("<HIh", 0, 0xFF0000, 0)) + rec(0x012D, h(3))  # blue brush: slot 3
    # The plot area's clip: a region of one scan, selected like an object.
    region = struct.pack("<hhIhhh", 0, 6, 0, 34, 1, 2) + h(0, 0, 192, 144) + h(2, 0, 144, 0, 192, 2)
    records += rec(0x06FF, region) + rec(0x012D, h(4))  # slot 4
    bars = [(600, 800, 900, 1900), (1200, 500, 1500, 1900)]
    pts = b"".join(h(l, t, r, t, r, b, l, b) for (l, t, r, b) in bars)
    records += rec(0x0538, h(2, 4, 4) + pts)
    # A hatched bar: a brush of an 8 x 8 one-bit DIB, navy and white.
    rows = [bytes([0x80 >> (y % 8) | 0x80 >> ((y + 4) % 8)]) for y in range(8)]
    hatch = dib(8, 8, 1, bytes([128, 0, 0, 0, 255, 255, 255, 0]), rows)
    records += rec(0x0142, h(5, 0) + hatch) + rec(0x012D, h(5))  # slot 5
    records += rec(0x041B, h(1900, 2100, 1100, 1800))
    records += rec(0x012C, h(1))  # clip region of a slot that holds none: no clip
    face = b"Arial".ljust(32, b"\x00")
    records += rec(0x02FB, h(-200, 0, 0, 0, 700) + bytes([0, 0, 0, 0, 0, 0, 0, 0]) + face) + rec(0x012D, h(6))
    records += rec(0x0209, struct.pack("<I", 0)) + rec(0x012E, h(0))
    records += rec(0x0A32, h(100, 300, 5, 0) + b"Sales\x00" + h(130, 120, 120, 110, 120))
    swatch = dib(2, 2, 24, b"", [bytes([0, 0, 255]) * 2, bytes([0, 0, 255]) * 2])
    records += rec(0x0B41, struct.pack("<I", 0x00CC0020) + h(2, 2, 0, 0, 300, 300, 100, 2500) + swatch)
    records += rec(0x0127, h(-1))
    records += rec(0x0000)
    max_record = 0
    at = 0
    while at < len(records):
        size = struct.unpack("<I", records[at:at + 4])[0]
        max_record = max(max_record, size)
        at += size * 2
    header = struct.pack("<HHHIHIH", 1, 9, 0x0300, (18 + len(records)) // 2, 7, max_record, 0)
    place = struct.pack("<IHhhhhHI", 0x9AC6CDD7, 0, 0, 0, 2880, 2160, 1440, 0)
    checksum = 0
    for i in range(0, 20, 2):
        checksum ^= struct.unpack("<H", place[i:i + 2])[0]
    open(path, "wb").write(place + struct.pack("<H", checksum) + header + records)


if __name__ == "__main__":
    png("alpha.png")
    png_kinds()
    gif("small.gif")
    tiff("small.tif")
    bmps()
    ico("two.ico")
    emfs()
    wmf("placeable.wmf")
    chart("chart.wmf")
    curves("curves.emf")
    kinds("kinds.emf")
