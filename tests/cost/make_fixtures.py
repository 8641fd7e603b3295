#!/usr/bin/env python3
"""Small hostile files whose headers declare far more than their data hold: rasters declared huge
with a few rows, pictures whose coded data end after a few bytes, an archive of thousands of
plots, a polygon of sixty thousand points filled, a PostScript program that never ends. Each is
made here, small, rather than kept in the tree.

usage: make_fixtures.py <folder>   writes every fixture into the folder and prints their names
"""
import io
import math
import os
import struct
import subprocess
import sys
import zipfile
import zlib

ESC = b"\x1b"


def rtl(*parts):
    """A plot that enters the raster language and leaves it again."""
    return b"IN;SP1;PU0,0;PD400,400;PU;" + ESC + b"%0A" + b"".join(parts) + ESC + b"%0BSP0;"


def row(method_data, letter=b"W"):
    return ESC + b"*b%d" % len(method_data) + letter + method_data


def declared_raster():
    """A raster of 65535 x 65535 pixels declared, ten rows sent, then a huge Y offset."""
    rows = b"".join(row(b"\xaa\x55" * 4) for _ in range(10))
    return rtl(ESC + b"*t300R", ESC + b"*r65535S", ESC + b"*r65535T", ESC + b"*r1A", ESC + b"*b0M", rows,
               ESC + b"*b60000Y", ESC + b"*rB")


def many_images():
    """A dozen three-plane images, each declaring 60000 rows of 2400 pixels, with its own palette,
    a few rows of a few hundred bytes, and a Y offset."""
    out = []
    for image in range(12):
        palette = b"".join(ESC + b"*v%da%db%dc%dI" % ((i * 40 + image) & 255, (i * 90) & 255, (255 - i * 30) & 255, i)
                           for i in range(8))
        body = []
        for r in range(8):
            planes = [bytes(((x * (p + 3) + r + image) * 37) & 255 for x in range(300)) for p in range(3)]
            body.append(row(planes[0], b"V") + row(planes[1], b"V") + row(planes[2], b"W"))
        out.append(ESC + b"*r-3U" + palette + ESC + b"*r2400S" + ESC + b"*r60000T" + ESC + b"*r1A" + ESC + b"*b0M" +
                   b"".join(body) + ESC + b"*b%dY" % (1000 + image) + ESC + b"*rB" + ESC + b"%0A")
    return rtl(ESC + b"*t300R", *out)


def packbits_rows():
    """20000 PackBits rows of a raster 32767 pixels wide at eight bits, each row two bytes."""
    config = ESC + b"*v6W" + bytes([0, 1, 8, 8, 8, 8])
    rows = row(b"\x81\x07") * 20000
    return rtl(ESC + b"*t300R", config, ESC + b"*r32767S", ESC + b"*r1A", ESC + b"*b2M", rows, ESC + b"*rB")


def tiff(entries, data):
    """A little-endian TIFF of one directory; `entries` are (tag, type, count, value) with the strip
    offset (273) pointing at `data` and rationals (type 5) given as (numerator, denominator)."""
    ifd_size = 2 + 12 * len(entries) + 4
    extra = b""
    body = []
    for tag, kind, count, value in entries:
        if kind == 5:
            body.append((tag, kind, count, 8 + ifd_size + len(extra)))
            extra += struct.pack("<II", *value)
        else:
            body.append((tag, kind, count, value))
    offset = 8 + ifd_size + len(extra)
    ifd = struct.pack("<H", len(body))
    for tag, kind, count, value in body:
        if tag == 273:
            value = offset
        ifd += struct.pack("<HHIHH", tag, kind, count, value, 0) if kind == 3 else \
            struct.pack("<HHII", tag, kind, count, value)
    return b"II*\x00" + struct.pack("<I", 8) + ifd + struct.pack("<I", 0) + extra + data


def g4_tiff():
    """A Group 4 TIFF declaring 100000 x 100000 pixels with six bytes of coded data."""
    data = b"\xff" * 6
    return tiff([(256, 4, 1, 100000), (257, 4, 1, 100000), (258, 3, 1, 1), (259, 3, 1, 4), (262, 3, 1, 0),
                 (273, 4, 1, 0), (277, 3, 1, 1), (278, 4, 1, 100000), (279, 4, 1, len(data))], data)


def anisotropic_tiff():
    """A one-bit TIFF of 63808 x 55 pixels at 1.04 by 233577 pixels an inch: a page over a mile wide
    and a fraction of a pixel tall, with 48 bytes of its rows."""
    data = bytes((i * 37) & 255 for i in range(48))
    return tiff([(256, 4, 1, 63808), (257, 4, 1, 55), (258, 3, 1, 1), (259, 3, 1, 1), (262, 3, 1, 0),
                 (273, 4, 1, 0), (277, 3, 1, 1), (278, 4, 1, 55), (279, 4, 1, 63808 // 8 * 55),
                 (282, 5, 1, (104, 100)), (283, 5, 1, (233577, 1)), (296, 3, 1, 2)], data)


def cals():
    """The same page as a CALS Type 1 file: a 2 KB header and six bytes of coded data."""
    records = [b"srcdocid: NONE", b"dstdocid: NONE", b"txtfilid: NONE", b"figid: NONE", b"srcgph: NONE",
               b"doccls: NONE", b"rtype: 1", b"rorient: 000,270", b"rpelcnt: 100000,100000", b"rdensty: 200",
               b"notes: NONE"]
    header = b"".join(r.ljust(128) for r in records).ljust(2048)
    return header + b"\xff" * 6


def pdf(objects):
    """A PDF of the given object bodies (object 1 first), with a correct cross-reference table."""
    out = io.BytesIO()
    out.write(b"%PDF-1.4\n")
    offsets = []
    for number, body in enumerate(objects, 1):
        offsets.append(out.tell())
        out.write(b"%d 0 obj\n" % number + body + b"\nendobj\n")
    xref = out.tell()
    out.write(b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1))
    for o in offsets:
        out.write(b"%010d 00000 n \n" % o)
    out.write(b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref))
    return out.getvalue()


def stream(dictionary, data):
    return b"<< " + dictionary + b" /Length %d >>\nstream\n" % len(data) + data + b"\nendstream"


def pdf_huge_image():
    """One image declaring 60000 x 60000 grey pixels drawn over the page, with 1 KB of data."""
    content = b"q 500 0 0 500 50 50 cm /Im0 Do Q"
    image = zlib.compress(bytes(range(256)) * 160, 9)[:1024]
    return pdf([b"<< /Type /Catalog /Pages 2 0 R >>",
                b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 600 600] /Contents 4 0 R "
                b"/Resources << /XObject << /Im0 5 0 R >> >> >>",
                stream(b"", content),
                stream(b"/Type /XObject /Subtype /Image /Width 60000 /Height 60000 /ColorSpace /DeviceGray "
                       b"/BitsPerComponent 8 /Filter /FlateDecode", image)])


def pdf_inflating_content():
    """A page whose one Flate content stream inflates to 1 GiB of spaces around one line."""
    z = zlib.compressobj(9)
    parts = [z.compress(b"0 0 m 100 100 l S\n")]
    block = b" " * (1 << 20)
    for _ in range(1024):
        parts.append(z.compress(block))
    parts.append(z.flush())
    return pdf([b"<< /Type /Catalog /Pages 2 0 R >>",
                b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R >>",
                stream(b"/Filter /FlateDecode", b"".join(parts))])


def jpeg2000_flipped(folder):
    """A JPEG 2000 code stream of a 2000 x 2000 grey picture with one bit of its header flipped:
    the picture now declares 34768 pixels a row for the code of 2000. None when the encoder is
    not there."""
    pgm = os.path.join(folder, "j2k-source.pgm")
    j2k = os.path.join(folder, "j2k-source.j2k")
    with open(pgm, "wb") as f:
        f.write(b"P5\n2000 2000\n255\n" + bytes(((x * 7) ^ (y * 3)) & 255 for y in range(2000) for x in range(2000)))
    try:
        subprocess.run(["opj_compress", "-i", pgm, "-o", j2k, "-r", "20"], check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    except (OSError, subprocess.CalledProcessError):
        return None
    finally:
        os.remove(pgm)
    with open(j2k, "rb") as f:
        data = bytearray(f.read())
    os.remove(j2k)
    # The top bit of the image's width in the SIZ segment (Xsiz, four bytes after its length).
    siz = data.find(b"\xff\x51")
    data[siz + 8] ^= 0x80
    return bytes(data)


def zip_of(entries):
    out = io.BytesIO()
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as z:
        for name, data in entries:
            z.writestr(name, data)
    return out.getvalue()


def zip_many_plots():
    """5000 small plots in one archive."""
    return zip_of((f"plot{i:04d}.plt", b"IN;SP1;PU0,0;PD%d,%d;PU;SP0;" % (i, 4000 - i)) for i in range(5000))


def zip_one_name():
    """1500 plots of one name in numbered folders."""
    return zip_of((f"{i:04d}/drawing.plt", b"IN;SP1;PU0,0;PD%d,4000;PU;SP0;" % i) for i in range(1500))


def filled_polygon():
    """One polygon of 60,000 points, filled: a star of long spikes whose edges cross many rows."""
    points = []
    for i in range(60000):
        radius = 30000 if i % 2 == 0 else 200
        angle = 2 * 3.141592653589793 * i / 60000
        points.append((int(32000 + radius * math.cos(angle)), int(32000 + radius * math.sin(angle))))
    first = b"PU%d,%d;PM0;PD" % points[0]
    rest = b",".join(b"%d,%d" % p for p in points[1:])
    return b"IN;SP1;PA;" + first + rest + b";PM2;FP;SP0;"


def endless_postscript():
    """A PostScript program that loops for ever."""
    return b"%!PS-Adobe-3.0\n{ 1 pop } loop\nshowpage\n%%EOF\n"


def png_of_zeros(side):
    """An 8-bit grey PNG `side` pixels square, all black: a file of a few hundred kilobytes whose
    picture is side * side bytes once read."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    rows = zlib.compressobj(9)
    body = b"".join(rows.compress(b"\0" * (side + 1)) for _ in range(side)) + rows.flush()
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", side, side, 8, 0, 0, 0, 0)) +
            chunk(b"IDAT", body) + chunk(b"IEND", b""))


# Fixtures made by an outside encoder that may be missing.
OPTIONAL = ("flipped-bit.j2k",)


def make_all(folder):
    os.makedirs(folder, exist_ok=True)
    files = {
        "declared-raster.plt": declared_raster(),
        "many-images.plt": many_images(),
        "packbits-rows.plt": packbits_rows(),
        "g4-declared.tif": g4_tiff(),
        "g4-declared.cal": cals(),
        "anisotropic.tif": anisotropic_tiff(),
        "huge-image.pdf": pdf_huge_image(),
        "inflating-content.pdf": pdf_inflating_content(),
        "many-plots.zip": zip_many_plots(),
        "one-name.zip": zip_one_name(),
        "filled-polygon.plt": filled_polygon(),
        "endless.ps": endless_postscript(),
    }
    j2k = jpeg2000_flipped(folder)
    if j2k is not None:
        files["flipped-bit.j2k"] = j2k
    for name, data in files.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)
    return sorted(files)


if __name__ == "__main__":
    for name in make_all(sys.argv[1]):
        print(name)
