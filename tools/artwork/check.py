"""Checks the panel images the editor loads, at 1x and 2x: PNG layout (size,
8 bits, colour type, no interlace, no chunks beyond IHDR/IDAT/IEND), what the
frames show, and that each 2x image, averaged down to 1x, is the 1x image with
every part at the same place.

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
    # name: (width, height, colour type) at 1x; NAME@2x.png is twice the size
    "background.png": (432, 357, 2),
    "tarnwell_switch.png": (30, 60, 6),
    "tarnwell_knob.png": (36, 2340, 6),
    "tarnwell_about.png": (391, 221, 6),
}

# How far a 2x image, averaged down and blurred a little, may stray from the
# 1x one. Type is hinted at each size, so glyph shapes differ; the images with
# printing get more room.
TOLERANCE = {
    "background.png": 0.16,
    "tarnwell_switch.png": 0.03,
    "tarnwell_knob.png": 0.03,
    "tarnwell_about.png": 0.18,
}

# Parts of the background that must sit at twice their 1x place: the printed
# label row, each knob's 36-pixel square with the scale printed around it, and
# the logo.
LABEL_ROW = (60, 14, 340, 28)
KNOB_WELLS = [(x - 6, 23, x + 42, 71) for x in (177, 217, 257, 297)]
LOGO = (24, 282, 54, 312)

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


def check_knob(path, s):
    strip = load(path)
    size = 36 * s
    previous = None
    for n in range(65):
        f = strip[n * size:(n + 1) * size]
        a = f[..., 3]
        if max(a[0, 0], a[0, -1], a[-1, 0], a[-1, -1]) > 0:
            fail(f"knob frame {n + 1}: corners not transparent")
        if a[size // 2, size // 2] < 1:
            fail(f"knob frame {n + 1}: centre not opaque")
        # The pointer is the only warm, bright paint on the knob.
        r, b = f[..., 0], f[..., 2]
        ivory = (r > 0.7) & (r - b > 0.1) & (a > 0.5)
        ys, xs = np.nonzero(ivory)
        if len(xs) < 4:
            fail(f"knob frame {n + 1}: no pointer found")
            continue
        angle = math.degrees(math.atan2((xs + 0.5 - size / 2).mean(), -(ys + 0.5 - size / 2).mean()))
        want = -135 + n * 270 / 64
        if abs(angle - want) > 3:
            fail(f"knob frame {n + 1}: pointer at {angle:.1f} degrees, want {want:.1f}")
        if previous is not None and angle <= previous:
            fail(f"knob frame {n + 1}: pointer does not turn clockwise")
        previous = angle


def check_switch(path, s):
    strip = load(path)
    size = 30 * s
    for n, down in ((0, True), (1, False)):
        a = strip[n * size:(n + 1) * size, :, 3]
        ys, xs = (np.mgrid[0:size, 0:size] + 0.5) / s
        # Beyond the washer only the lever is solid.
        lever = (a > 0.9) & (np.hypot(xs - 15, ys - 15) > 10.5)
        if not lever.any():
            fail(f"switch frame {n + 1}: no lever beyond the washer")
            continue
        below = ys[lever].mean() > 15
        if below != down:
            fail(f"switch frame {n + 1}: lever points {'down' if below else 'up'}")


def check_about(path, s):
    a = load(path)[..., 3]
    if max(a[0, 0], a[0, -1], a[-1, 0], a[-1, -1]) > 0 or a[110 * s, 195 * s] < 1:
        fail(f"{os.path.basename(path)}: want transparent corners and an opaque card")


def check_clear(path):
    """Fully transparent pixels hold black, the colour of the shadow they
    border, so a scaler that does not premultiply fades edges into the shadow
    rather than into a stray colour."""
    img = load(path)
    stray = img[..., :3][img[..., 3] == 0]
    if stray.size and stray.max() > 0:
        fail(f"{os.path.basename(path)}: transparent pixels with colour up to {stray.max():.3f}")


def premultiplied(img):
    return np.dstack([img[..., :3] * img[..., 3:], img[..., 3:]])


def halve(img):
    """Averages 2 x 2 blocks."""
    h, w = img.shape[0] // 2, img.shape[1] // 2
    return img.reshape(h, 2, w, 2, -1).mean(axis=(1, 3))


def gaussian(img, sigma):
    r = int(3 * sigma) + 1
    g = np.exp(-np.arange(-r, r + 1) ** 2 / (2 * sigma * sigma))
    g /= g.sum()
    h, w = img.shape[:2]
    p = np.pad(img, ((r, r), (r, r), (0, 0)), mode="edge")
    p = sum(g[i] * p[i:i + h] for i in range(2 * r + 1))
    return sum(g[i] * p[:, i:i + w] for i in range(2 * r + 1))


def misfit(one, two, box, dy, dx):
    """RMS difference over box (1x pixels) between the 1x image and the 2x
    image moved by (dy, dx) of its own pixels and averaged down."""
    left, top, right, bottom = box
    moved = np.roll(two, (dy, dx), axis=(0, 1))
    d = halve(moved[2 * top:2 * bottom, 2 * left:2 * right]) - one[top:bottom, left:right]
    return np.sqrt((d * d).mean())


def check_registered(name, one, two, box, what):
    """No shift of the 2x image by one of its pixels matches the 1x one better,
    so the part in box sits at twice its 1x place."""
    here = misfit(one, two, box, 0, 0)
    for dy in (-1, 0, 1):
        for dx in (-1, 0, 1):
            if (dy, dx) != (0, 0) and misfit(one, two, box, dy, dx) <= here:
                return fail(f"{name}: {what} fits the 1x image better moved by ({dx}, {dy}) pixels")


def fine_detail(img):
    """RMS of what is finer than a 2 x 2 block: nothing in an image enlarged
    by repeating pixels, little in one enlarged by any filter."""
    h, w = img.shape[0] // 2 * 2, img.shape[1] // 2 * 2
    img = img[:h, :w]
    coarse = np.repeat(np.repeat(halve(img), 2, axis=0), 2, axis=1)
    return np.sqrt(((img - coarse) ** 2).mean())


def check_double(folder, name):
    path_one = os.path.join(folder, name)
    path_two = os.path.join(folder, name.replace(".png", "@2x.png"))
    one = premultiplied(load(path_one))
    two = premultiplied(load(path_two))
    # Drawn at 2x, edges, text and grain are sharper than the best enlargement
    # of the 1x image (about 1.5 times the detail).
    enlarged = Image.open(path_one).convert("RGBA").resize((2 * one.shape[1], 2 * one.shape[0]),
                                                           Image.LANCZOS)
    enlarged = premultiplied(np.asarray(enlarged, dtype=np.float64) / 255.0)
    if fine_detail(two) < 1.2 * fine_detail(enlarged):
        fail(f"{name}: the 2x image has hardly more detail than the 1x one enlarged")
    # The blur evens out the grain, drawn afresh at 2x, so what is left are
    # parts drawn at another place, size or frame, or in another colour.
    stray = np.abs(gaussian(halve(two) - one, 1.5)).max()
    if stray > TOLERANCE[name]:
        fail(f"{name}: the 2x image averaged down strays {stray:.3f} from the 1x image "
             f"(allowed {TOLERANCE[name]})")
    h, w = one.shape[:2]
    inset = (2, 2, w - 2, h - 2)    # np.roll wraps around the borders
    check_registered(name, one, two, inset, "the whole image")
    if name == "background.png":
        check_registered(name, one, two, LABEL_ROW, "the label row")
        for i, well in enumerate(KNOB_WELLS):
            check_registered(name, one, two, well, f"knob {i + 1}'s scale")
        check_registered(name, one, two, LOGO, "the logo")


def main(argv):
    folder = argv[1] if len(argv) > 1 else "resources"
    missing = [n for name in EXPECTED for n in (name, name.replace(".png", "@2x.png"))
               if not os.path.exists(os.path.join(folder, n))]
    if missing:
        raise SystemExit(f"artwork check: missing {', '.join(missing)} in {folder}")
    for name, (w, h, t) in EXPECTED.items():
        check_layout(os.path.join(folder, name), w, h, t)
        check_layout(os.path.join(folder, name.replace(".png", "@2x.png")), 2 * w, 2 * h, t)
    for s, suffix in ((1, ""), (2, "@2x")):
        knob = os.path.join(folder, f"tarnwell_knob{suffix}.png")
        switch = os.path.join(folder, f"tarnwell_switch{suffix}.png")
        check_knob(knob, s)
        check_switch(switch, s)
        check_about(os.path.join(folder, f"tarnwell_about{suffix}.png"), s)
        check_clear(knob)
        check_clear(switch)
    for name in EXPECTED:
        check_double(folder, name)
    if failures:
        raise SystemExit(f"artwork check: {len(failures)} problem(s)")
    print(f"artwork check: {2 * len(EXPECTED)} images ok")


if __name__ == "__main__":
    main(sys.argv)
