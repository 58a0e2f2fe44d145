"""Checks the panel images the editor loads: PNG layout (size, 8 bits, colour
type, no interlace, no chunks beyond IHDR/IDAT/IEND) and what the frames show.

    python3 check.py DIR
"""

import math
import os
import struct
import sys
import zlib

import numpy as np
from PIL import Image

EXPECTED = {
    # name: (width, height, colour type)
    "background.png": (432, 357, 2),
    "tarnwell_switch.png": (30, 60, 6),
    "tarnwell_knob.png": (36, 2340, 6),
    "tarnwell_about.png": (391, 221, 6),
}

failures = []


def fail(msg):
    failures.append(msg)
    print("artwork check: FAIL:", msg)


def check_layout(path, width, height, colour_type):
    data = open(path, "rb").read()
    name = os.path.basename(path)
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        return fail(f"{name}: not a PNG")
    pos, kinds = 8, []
    while pos < len(data):
        length, = struct.unpack(">I", data[pos:pos + 4])
        kind = data[pos + 4:pos + 8]
        body = data[pos + 8:pos + 8 + length]
        crc, = struct.unpack(">I", data[pos + 8 + length:pos + 12 + length])
        if zlib.crc32(kind + body) & 0xFFFFFFFF != crc:
            fail(f"{name}: bad CRC in {kind!r}")
        kinds.append(kind)
        if kind == b"IHDR":
            ihdr = struct.unpack(">IIBBBBB", body)
        pos += 12 + length
    if kinds[0] != b"IHDR" or kinds[-1] != b"IEND" or set(kinds) != {b"IHDR", b"IDAT", b"IEND"}:
        fail(f"{name}: chunks {sorted(set(k.decode() for k in kinds))}, want only IHDR, IDAT, IEND")
    want = (width, height, 8, colour_type, 0, 0, 0)
    if ihdr != want:
        fail(f"{name}: IHDR (w, h, depth, type, comp, filter, interlace) {ihdr}, want {want}")


def load(path):
    return np.asarray(Image.open(path).convert("RGBA"), dtype=np.float64) / 255.0


def check_knob(path):
    strip = load(path)
    previous = None
    for n in range(65):
        f = strip[n * 36:(n + 1) * 36]
        a = f[..., 3]
        if max(a[0, 0], a[0, -1], a[-1, 0], a[-1, -1]) > 0:
            fail(f"knob frame {n + 1}: corners not transparent")
        if a[18, 18] < 1:
            fail(f"knob frame {n + 1}: centre not opaque")
        # The pointer is the only warm, bright paint on the knob.
        r, b = f[..., 0], f[..., 2]
        ivory = (r > 0.7) & (r - b > 0.1) & (a > 0.5)
        ys, xs = np.nonzero(ivory)
        if len(xs) < 4:
            fail(f"knob frame {n + 1}: no pointer found")
            continue
        angle = math.degrees(math.atan2((xs + 0.5 - 18).mean(), -(ys + 0.5 - 18).mean()))
        want = -135 + n * 270 / 64
        if abs(angle - want) > 3:
            fail(f"knob frame {n + 1}: pointer at {angle:.1f} degrees, want {want:.1f}")
        if previous is not None and angle <= previous:
            fail(f"knob frame {n + 1}: pointer does not turn clockwise")
        previous = angle


def check_switch(path):
    strip = load(path)
    for n, down in ((0, True), (1, False)):
        a = strip[n * 30:(n + 1) * 30, :, 3]
        ys, xs = np.mgrid[0:30, 0:30] + 0.5
        # Beyond the washer only the lever is solid.
        lever = (a > 0.9) & (np.hypot(xs - 15, ys - 15) > 10.5)
        if not lever.any():
            fail(f"switch frame {n + 1}: no lever beyond the washer")
            continue
        below = ys[lever].mean() > 15
        if below != down:
            fail(f"switch frame {n + 1}: lever points {'down' if below else 'up'}")


def check_about(path):
    a = load(path)[..., 3]
    if max(a[0, 0], a[0, -1], a[-1, 0], a[-1, -1]) > 0 or a[110, 195] < 1:
        fail("about panel: want transparent corners and an opaque card")


def main(argv):
    folder = argv[1] if len(argv) > 1 else "resources"
    for name, (w, h, t) in EXPECTED.items():
        check_layout(os.path.join(folder, name), w, h, t)
    check_knob(os.path.join(folder, "tarnwell_knob.png"))
    check_switch(os.path.join(folder, "tarnwell_switch.png"))
    check_about(os.path.join(folder, "tarnwell_about.png"))
    if failures:
        raise SystemExit(f"artwork check: {len(failures)} problem(s)")
    print(f"artwork check: {len(EXPECTED)} images ok")


if __name__ == "__main__":
    main(sys.argv)
