#!/usr/bin/env python3
"""Small files that ask for huge expansions end quickly and within memory, through the built
program: each conversion ends with a drawing or with a message naming the limit (exit status 1
then, and no output file), within generous ceilings of processor time and peak resident memory
that still prove the bound. The compressed bombs are made here, never kept in the tree.

usage: check_cost.py <quorvex> <fixture folder> <work folder>
"""
import gzip
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_fixtures  # noqa: E402

# Generous for CI and sanitizer builds; an unbounded expansion takes gigabytes and minutes. Time
# is the processor time the program spends: its wall time also counts the time it waits for a
# core, which on a loaded machine is longer than its work.
CPU_SECONDS = float(os.environ.get("QX_COST_CPU_SECONDS", "60"))
EXTRA_RSS_KB = int(os.environ.get("QX_COST_EXTRA_RSS_MB", "1024")) * 1024


def gzip_bomb(path, head, chunk, total):
    """`head`, then `chunk` repeated to `total` bytes, gzip-compressed a block at a time."""
    block = chunk * (1048576 // len(chunk))
    with gzip.open(path, "wb", compresslevel=6) as out:
        out.write(head)
        written = 0
        while written < total:
            out.write(block)
            written += len(block)


# Inputs whose run writes what it could use and ends with status 1 for what it left out.
PARTIAL = ("many-plots.zip", "one-name.zip")


def run(program, args, work, profile, asan=None):
    env = dict(os.environ)
    for name in ("DISPLAY", "WAYLAND_DISPLAY"):
        env.pop(name, None)
    env.update({"QT_QPA_PLATFORM": "offscreen", "QUORVEX_CONFIG_HOME": profile,
                "QUORVEX_DATA_HOME": os.path.join(profile, "data"), "LC_ALL": "C.UTF-8"})
    env.setdefault("ASAN_OPTIONS", "detect_leaks=0")
    if asan:
        env["ASAN_OPTIONS"] += ":" + asan
    stats = os.path.join(work, "time.txt")
    proc = subprocess.run(["/usr/bin/time", "-o", stats, "-f", "%M %U %S", program] + args, cwd=work, env=env,
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=CPU_SECONDS * 4)
    with open(stats) as f:
        last = f.read().strip().splitlines()[-1].split()
    return proc.returncode, proc.stderr.decode("utf-8", "replace"), int(last[0]), float(last[1]) + float(last[2])


# A picture of 144,000,000 pixels, read whole into the drawing, goes through the writers that carry
# pictures: each may keep one copy of it besides the drawing's own, and no more.
PICTURE_SIDE = 12000
WRITER_FORMATS = ("PDF", "DWF", "PLT", "EMF", "WMF")
PICTURE_COPIES = 2.75


def check_writers(program, work, profile):
    source = "zeros.png"
    with open(os.path.join(work, source), "wb") as f:
        f.write(make_fixtures.png_of_zeros(PICTURE_SIDE))
    picture_kb = PICTURE_SIDE * PICTURE_SIDE // 1024
    # Freed blocks go back at once under the address sanitizer too, so that resident memory counts
    # the copies alive together.
    _, _, base_kb, _ = run(program, ["-c", "PNG", "small.plt", "small.png"], work, profile,
                           asan="quarantine_size_mb=0")
    failures = 0
    for fmt in WRITER_FORMATS:
        output = f"{source}.{fmt.lower()}"
        status, err, rss_kb, cpu = run(program, ["-c", fmt, source, output], work, profile,
                                       asan="quarantine_size_mb=0")
        copies = (rss_kb - base_kb) / picture_kb
        print(f"picture of {PICTURE_SIDE} x {PICTURE_SIDE} to {fmt}: exit {status}, {rss_kb // 1024} MB "
              f"resident ({copies:.2f} pictures over the small plot), {cpu:.1f} s of processor time")
        problems = []
        if status != 0 or not os.path.exists(os.path.join(work, output)):
            problems.append(f"not written: {err.strip()[-400:]!r}")
        if copies > PICTURE_COPIES:
            problems.append(f"held {copies:.2f} copies of the picture")
        if cpu > CPU_SECONDS:
            problems.append(f"took {cpu:.1f} s")
        if problems:
            failures += 1
            print("  FAILED:", "; ".join(problems))
        os.remove(os.path.join(work, output))
    return failures


def main():
    program, fixtures, work = (os.path.abspath(a) for a in sys.argv[1:4])
    os.makedirs(work, exist_ok=True)
    work = tempfile.mkdtemp(dir=work)
    profile = os.path.join(work, "profile")
    os.makedirs(profile)
    try:
        for name in os.listdir(fixtures):
            shutil.copy(os.path.join(fixtures, name), work)
        with open(os.path.join(work, "small.plt"), "wb") as f:
            f.write(b"IN;SP1;PU0,0;PD4000,4000;PU;SP0;")
        gzip_bomb(os.path.join(work, "bomb.plt.gz"), b"IN;SP1;PU0,0;", b"PD1,1,2,2;", 1 << 30)
        made = make_fixtures.make_all(work)

        # The program's own resident memory for an ordinary small plot: the ceilings sit above it.
        status, err, base_kb, _ = run(program, ["-c", "PNG", "small.plt", "small.png"], work, profile)
        if status != 0:
            print("the small plot did not convert:", err)
            return 1

        # name, input, a word of the message when it is refused[, a tighter memory ceiling in MB]
        cases = [
            ("circle of a billion chords", "circle-chords.plt", "DocumentMemoryMB"),
            ("wedges of a billion chords", "wedge-chords.plt", "DocumentMemoryMB"),
            ("six rasters of 160,000,000 pixels a row", "wide-rasters.plt", "DocumentMemoryMB"),
            ("graphics states nested 100,000 deep", "nested-states.pdf", "graphics states"),
            ("a PDF page 5300 points square", "large-mediabox.pdf", "DocumentMemoryMB"),
            ("forms of a few operators drawn four times in each other, twenty deep", "nested-forms.pdf",
             "WorkPerInputByte"),
            ("gzip of 1 GiB of pen moves", "bomb.plt.gz", "expands"),
            ("metafile arcs drawn with a pen a hundred inches wide", "wide-arcs.cgm", "WorkPerInputByte"),
            ("metafile cells of one colour each stretched over a 40-inch page", "stretched-cells.cgm",
             "WorkPerInputByte"),
            ("metafile run-length cell arrays of 8,000,000 cells without their runs", "run-length-cells.cgm",
             "bound"),
            ("blocks of lines inserted in blocks, a hundred million lines", "nested-inserts.dxf",
             "WorkPerInputByte"),
            ("metafile declaring a picture 680 times as tall as wide", "tall-picture.wmf", "DocumentMemoryMB"),
            ("metafile of 290 fills of its whole page", "page-fills.wmf", "WorkPerInputByte"),
            ("raster declaring 65535 x 65535 pixels with ten rows", "declared-raster.plt", "DocumentMemoryMB"),
            ("a dozen planar rasters declaring 60000 rows each", "many-images.plt", "DocumentMemoryMB"),
            ("20000 PackBits rows of a raster 32767 pixels wide", "packbits-rows.plt", "DocumentMemoryMB"),
            ("Group 4 TIFF declaring 100000 x 100000 with six bytes of code", "g4-declared.tif", "truncated"),
            ("CALS page declaring 100000 x 100000 with six bytes of code", "g4-declared.cal", "truncated"),
            # A page a mile wide and one pixel tall is small; the stretch onto it must be too.
            ("one-bit TIFF at 1.04 by 233577 pixels an inch", "anisotropic.tif", "truncated", 600),
            ("PDF picture declaring 60000 x 60000 pixels with 1 KB of data", "huge-image.pdf", "WorkPerInputByte"),
            ("PDF content stream inflating to 1 GiB of spaces", "inflating-content.pdf", "expands"),
            ("JPEG 2000 code stream with one flipped bit", "flipped-bit.j2k", "WorkPerInputByte"),
            ("archive of 5000 small plots", "many-plots.zip", "archive"),
            ("archive of 1500 plots of one name in numbered folders", "one-name.zip", "archive"),
            ("plot of one 60,000-point polygon filled", "filled-polygon.plt", "WorkPerInputByte"),
            ("PostScript program looping for ever", "endless.ps", "WorkPerInputByte"),
        ]
        cases = [c for c in cases if not c[1] in make_fixtures.OPTIONAL or c[1] in made]
        failures = 0
        for label, source, word, *ceiling in cases:
            output = source + ".png"
            status, err, rss_kb, cpu = run(program, ["-c", "PNG", source, output], work, profile)
            written = os.path.exists(os.path.join(work, output))
            print(f"{label}: exit {status}, {rss_kb // 1024} MB resident (small plot {base_kb // 1024} MB), "
                  f"{cpu:.1f} s of processor time, output {'written' if written else 'none'}")
            problems = []
            if cpu > CPU_SECONDS:
                problems.append(f"took {cpu:.1f} s")
            if rss_kb > base_kb + (ceiling[0] * 1024 if ceiling else EXTRA_RSS_KB):
                problems.append(f"took {rss_kb // 1024} MB")
            if status == 0:
                if not written or os.path.getsize(os.path.join(work, output)) == 0:
                    problems.append("succeeded without a drawing")
            elif status in (1, 2):
                # 1: the input was refused; 2: the output (a page raster past the budget) was.
                # An archive converts the drawings it opens and fails the run for those it left out.
                if written and not (status == 1 and source in PARTIAL):
                    problems.append("refused but left a half-written output")
                if word not in err:
                    problems.append(f"refused without naming the limit: {err.strip()!r}")
            else:
                problems.append(f"ended with status {status}: {err.strip()[-400:]!r}")
            if problems:
                failures += 1
                print("  FAILED:", "; ".join(problems))
        failures += check_writers(program, work, profile)
        return 1 if failures else 0
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
