"""Shared drawing helpers: supersampled coverage, compositing, blur, text, PNG output.

Everything works on float arrays in 0..1 (sRGB values; alpha straight unless a
name says premultiplied). Images are drawn at SS times their size and averaged
down, which is where the antialiasing comes from.

Every image exists at scale 1 and 2 (for screens at 200 %). Shapes are laid
out in panel pixels, the 1x image's pixels, whatever the scale; an image at
scale s is sampled at s * SS samples per panel pixel and averaged down by SS,
so the 2x image is drawn at its own resolution, never enlarged. Only lengths
given in samples (blur widths, font sizes of supersampled text, gradients)
carry the factor.
"""

import os
import struct
import zlib

import numpy as np
from PIL import Image, ImageDraw, ImageFont

FONT_DIRS = {
    "fonts-dejavu-core": "/usr/share/fonts/truetype/dejavu",
    "fonts-lobstertwo": "/usr/share/fonts/opentype/lobstertwo",
    "fonts-urw-base35": "/usr/share/fonts/opentype/urw-base35",
}

FONTS = {
    "label": ("fonts-dejavu-core", "DejaVuSans-Bold.ttf"),
    "text": ("fonts-dejavu-core", "DejaVuSans.ttf"),
    "script": ("fonts-lobstertwo", "LobsterTwo-BoldItalic.otf"),
    "serif": ("fonts-urw-base35", "C059-Roman.otf"),
    "serif-italic": ("fonts-urw-base35", "C059-Italic.otf"),
    "serif-bold-italic": ("fonts-urw-base35", "C059-BdIta.otf"),
}


def font(name, size):
    package, file = FONTS[name]
    path = os.path.join(FONT_DIRS[package], file)
    if not os.path.exists(path):
        raise SystemExit(f"artwork: missing font {path} (Debian package {package})")
    # The basic layout engine gives the same glyph placement with or without
    # libraqm, so the output does not depend on which one PIL was built with.
    return ImageFont.truetype(path, size, layout_engine=ImageFont.Layout.BASIC)


# ---------------------------------------------------------------- geometry

def grid(w, h, ss, x0=0.0, y0=0.0):
    """Sample centres of a w x h pixel area at ss samples per pixel, in pixel units."""
    xs = x0 + (np.arange(w * ss) + 0.5) / ss
    ys = y0 + (np.arange(h * ss) + 0.5) / ss
    return np.meshgrid(xs, ys)


def cover(sd, ss):
    """Coverage of a shape from its signed distance (negative inside), in pixels.

    Ramps over one sample so edges stay smooth once averaged down."""
    return np.clip(0.5 - sd * ss, 0.0, 1.0)


def soft(sd, width):
    """Coverage that fades over `width` pixels; for shadows and glows."""
    return np.clip(0.5 - sd / max(width, 1e-6), 0.0, 1.0)


def smoothstep(e0, e1, x):
    t = np.clip((x - e0) / (e1 - e0), 0.0, 1.0)
    return t * t * (3 - 2 * t)


def rounded_rect_sd(x, y, left, top, right, bottom, r):
    """Signed distance to a rounded rectangle given by its edges."""
    cx, cy = (left + right) / 2, (top + bottom) / 2
    hx, hy = (right - left) / 2 - r, (bottom - top) / 2 - r
    qx, qy = np.abs(x - cx) - hx, np.abs(y - cy) - hy
    outside = np.hypot(np.maximum(qx, 0), np.maximum(qy, 0))
    inside = np.minimum(np.maximum(qx, qy), 0)
    return outside + inside - r


def segment_sd(x, y, ax, ay, bx, by):
    """Distance to the segment a-b, and the position along it (0 at a, 1 at b)."""
    dx, dy = bx - ax, by - ay
    t = np.clip(((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy), 0, 1)
    return np.hypot(x - ax - t * dx, y - ay - t * dy), t


def down(a, ss):
    """Average ss x ss blocks."""
    if ss == 1:
        return a
    h, w = a.shape[0] // ss, a.shape[1] // ss
    return a.reshape(h, ss, w, ss, *a.shape[2:]).mean(axis=(1, 3))


# ---------------------------------------------------------------- colour

def rgb(hexstr):
    hexstr = hexstr.lstrip("#")
    return np.array([int(hexstr[i:i + 2], 16) / 255.0 for i in (0, 2, 4)])


def mix(a, b, t):
    """Blend colours a and b; t may be a scalar or a per-pixel (H, W) array."""
    t = np.asarray(t, dtype=np.float64)
    if t.ndim == 2:
        t = t[..., None]
    return a + (b - a) * t


# Light comes from the upper left and somewhat in front, for every part.
LIGHT = np.array([-0.45, -0.6, 0.66]) / np.linalg.norm([-0.45, -0.6, 0.66])
HALF = (LIGHT + np.array([0, 0, 1.0])) / np.linalg.norm(LIGHT + np.array([0, 0, 1.0]))


def lit(nx, ny, nz):
    """Diffuse and specular terms for a unit normal field (screen y points down)."""
    diffuse = np.clip(nx * LIGHT[0] + ny * LIGHT[1] + nz * LIGHT[2], 0, 1)
    gloss = np.clip(nx * HALF[0] + ny * HALF[1] + nz * HALF[2], 0, 1)
    return diffuse, gloss


class Layer:
    """A premultiplied RGBA canvas, for images with transparent parts."""

    def __init__(self, h, w):
        self.c = np.zeros((h, w, 3))
        self.a = np.zeros((h, w))

    def paint(self, colour, alpha):
        a = np.clip(alpha, 0, 1)
        self.c = self.c * (1 - a[..., None]) + np.asarray(colour) * a[..., None]
        self.a = self.a * (1 - a) + a

    def down(self, ss):
        c, a = down(self.c, ss), down(self.a, ss)
        straight = np.where(a[..., None] > 1e-6, c / np.maximum(a, 1e-6)[..., None], 0.0)
        return np.clip(straight, 0, 1), np.clip(a, 0, 1)


# ---------------------------------------------------------------- noise

def blur(a, sigma):
    """Gaussian blur by FFT; wraps at the borders, which suits tiling textures."""
    if sigma <= 0:
        return a
    h, w = a.shape
    fy = np.fft.fftfreq(h)[:, None]
    fx = np.fft.rfftfreq(w)[None, :]
    g = np.exp(-2 * (np.pi * sigma) ** 2 * (fx * fx + fy * fy))
    return np.fft.irfft2(np.fft.rfft2(a) * g, s=(h, w))


def blur_clamped(a, sigma):
    """Gaussian blur that does not wrap: pads with edge values first."""
    p = int(3 * sigma + 2)
    b = blur(np.pad(a, p, mode="edge"), sigma)
    return b[p:-p, p:-p]


def normalise(a):
    a = a - a.mean()
    return a / (a.std() + 1e-12)


def emboss(height, light=(-0.6, -0.8), strength=1.0):
    """Lambert-like shading term of a height field lit from `light` (x, y)."""
    gy, gx = np.gradient(height)
    lx, ly = light
    return -(gx * lx + gy * ly) * strength


class Noise:
    """The random numbers of one image at one scale.

    Texture fields (grain, fibre, brushing) are drawn at the image's own sample
    grid, so a 2x image gets grain as fine as the 1x one rather than enlarged
    grain. Every other draw (screw slots, thread shades, pebble cells) comes
    from the stream the 1x image uses, in the same order, so those come out the
    same at every scale. At scale 1 the two are one stream, as they always were."""

    def __init__(self, seed, scale):
        self.scale = scale
        self.rng = np.random.default_rng(seed)
        self.fine = self.rng if scale == 1 else np.random.default_rng([seed, scale])

    def field(self, shape):
        """Standard normal noise of the given shape, which is scale times the 1x shape."""
        if self.scale == 1:
            return self.rng.standard_normal(shape)
        # Step the shared stream over the field the 1x image draws here.
        self.rng.standard_normal((shape[0] // self.scale, shape[1] // self.scale))
        return self.fine.standard_normal(shape)


# ---------------------------------------------------------------- text

def text_mask(w, h, pieces, scale=1):
    """Coverage mask, scale times w by h, of text pieces
    [(x, y, string, (font name, size), tracking, anchor)].

    x, y, size and tracking are in w by h pixels; anchor is two letters: l/m/r
    for the horizontal position, t (cap line) or s (baseline) for y. Glyphs are
    drawn 1:1 at scale times their size, so they keep FreeType's hinting, which
    is what keeps 8-9 px labels crisp. Letters are spaced by their advances at
    scale 1: hinted advances do not scale exactly, and a 2x line spaced by its
    own would drift up to a few pixels from where the 1x line has its letters.
    Tracking adds that many pixels between letters."""
    img = Image.new("L", (w * scale, h * scale), 0)
    d = ImageDraw.Draw(img)
    for x, y, s, (name, size), tracking, anchor in pieces:
        spacing = font(name, size)
        f = font(name, size * scale)
        width = text_width(s, spacing, tracking)
        if anchor[0] == "m":
            x0 = x - width / 2
        elif anchor[0] == "r":
            x0 = x - width
        else:
            x0 = x
        baseline = y * scale
        if anchor[1] == "t":
            # Every letter shares one baseline, a cap height below y.
            baseline += -f.getbbox("H", anchor="ls")[1]
        baseline = round(baseline)
        for ch in s:
            d.text((round(x0 * scale), baseline), ch, font=f, fill=255, anchor="ls")
            x0 += spacing.getlength(ch) + tracking
    return np.asarray(img, dtype=np.float64) / 255.0


def text_width(s, f, tracking=0.0):
    return sum(f.getlength(ch) for ch in s) + tracking * (len(s) - 1)


# ---------------------------------------------------------------- output

def to8(a):
    return np.clip(np.rint(np.asarray(a) * 255.0), 0, 255).astype(np.uint8)


def write_png(path, rgb_values, alpha=None):
    """Write an 8-bit, non-interlaced PNG holding only IHDR, IDAT and IEND.

    RGB (colour type 2) without alpha, RGBA (type 6) with it. Every row uses
    the Paeth filter and zlib level 9, so the bytes depend only on the pixels."""
    pix = to8(rgb_values)
    if alpha is not None:
        pix = np.dstack([pix, to8(alpha)])
    h, w, n = pix.shape
    colour_type = 6 if n == 4 else 2
    raw = pix.reshape(h, w * n).astype(np.int16)
    left = np.zeros_like(raw)
    left[:, n:] = raw[:, :-n]
    above = np.zeros_like(raw)
    above[1:] = raw[:-1]
    upleft = np.zeros_like(raw)
    upleft[1:, n:] = raw[:-1, :-n]
    p = left + above - upleft
    pa, pb, pc = np.abs(p - left), np.abs(p - above), np.abs(p - upleft)
    pred = np.where((pa <= pb) & (pa <= pc), left, np.where(pb <= pc, above, upleft))
    filtered = ((raw - pred) % 256).astype(np.uint8)
    data = np.hstack([np.full((h, 1), 4, np.uint8), filtered]).tobytes()

    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body
                + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))

    ihdr = struct.pack(">IIBBBBB", w, h, 8, colour_type, 0, 0, 0)
    png = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr)
           + chunk(b"IDAT", zlib.compress(data, 9)) + chunk(b"IEND", b""))
    with open(path, "wb") as f:
        f.write(png)
