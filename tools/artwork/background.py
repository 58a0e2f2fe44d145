"""The amplifier front: tolex, the control plate with its printing, the grille
cloth with the script name, and the maker's nameplate."""

import math

import numpy as np
from PIL import Image, ImageDraw

from common import (Noise, blur, blur_clamped, cover, down, emboss, font, grid, lit, mix,
                    normalise, rgb, rounded_rect_sd, segment_sd, smoothstep, soft, text_mask,
                    text_width)
from controls import chrome

W, H = 432, 357
SS = 4          # samples per output pixel, at every scale

# Where the editor puts its controls; the printing is laid out around them.
SWITCH = (139, 35, 169, 65)
KNOBS = {"Level": (177, 29), "Drive": (217, 29), "Low": (257, 29), "High": (297, 29)}
KNOB = 36
LOGO = (24, 282, 54, 312)
ABOUT = (19, 97, 410, 318)

PLATE = (11, 8, 421, 84)
INPUT_JACK = (90, 50)
JEWEL = (380, 48)
LABEL_TOP = 18      # cap line of the labels above the controls
LABEL_BELOW = 68    # cap line of "Clean" under the switch

INK = rgb("#2b2017")


class Canvas:
    """An opaque supersampled RGB image plus its coordinate grid in panel
    pixels; k is the number of samples per panel pixel."""

    def __init__(self, scale):
        self.k = scale * SS
        self.x, self.y = grid(W, H, self.k)
        self.c = np.zeros((H * self.k, W * self.k, 3))

    def paint(self, colour, alpha, box=None):
        a = np.clip(alpha, 0, 1)[..., None]
        if box is None:
            self.c += (colour - self.c) * a
        else:
            sl = self.slices(box)
            self.c[sl] += (colour - self.c[sl]) * a

    def slices(self, box):
        x0, y0, x1, y1 = box
        k = self.k
        return (slice(int(y0 * k), int(y1 * k)), slice(int(x0 * k), int(x1 * k)))

    def local(self, box):
        sl = self.slices(box)
        return self.x[sl], self.y[sl], self.c[sl]


def anisotropic_blur(a, sx, sy):
    h, w = a.shape
    fy = np.fft.fftfreq(h)[:, None]
    fx = np.fft.rfftfreq(w)[None, :]
    g = np.exp(-2 * np.pi ** 2 * ((sx * fx) ** 2 + (sy * fy) ** 2))
    return np.fft.irfft2(np.fft.rfft2(a) * g, s=(h, w))


# ---------------------------------------------------------------- tolex

def cells(x, y, size, rng):
    """Distances to the nearest and second nearest of points jittered on a
    grid of `size` pixels: the raw material of a pebble grain."""
    ci, cj = np.floor(x / size).astype(int), np.floor(y / size).astype(int)
    nx, ny = ci.max() + 3, cj.max() + 3
    jx, jy = rng.uniform(0.1, 0.9, (ny, nx)), rng.uniform(0.1, 0.9, (ny, nx))
    f1 = np.full(x.shape, np.inf)
    f2 = np.full(x.shape, np.inf)
    for oj in (-1, 0, 1):
        for oi in (-1, 0, 1):
            a, b = ci + oi, cj + oj
            px = (a + jx[b + 1, a + 1]) * size
            py = (b + jy[b + 1, a + 1]) * size
            d = np.hypot(x - px, y - py)
            f2 = np.where(d < f1, f1, np.minimum(f2, d))
            f1 = np.minimum(f1, d)
    return f1, f2


def tolex(cv, noise):
    """Dark brown pebble-grain covering: rounded grains with creases between."""
    k = cv.k
    f1, f2 = cells(cv.x, cv.y, 3.0, noise.rng)
    crease = smoothstep(0.0, 1.1, f2 - f1)
    height = crease * (1.0 - 0.3 * (f1 / 3.0) ** 2)
    swell = normalise(blur(noise.field(cv.x.shape), 7 * k))
    height = height + 0.15 * swell
    shade = emboss(height, strength=k * 0.9)
    base = rgb("#2b221d")
    v = (0.75 + 0.3 * crease) * (1 + 0.6 * np.clip(shade, -1, 1)) * (1 + 0.05 * swell)
    cv.c[:] = base * v[..., None]
    # Sheen where the grains catch the light.
    cv.c += (np.clip(shade - 0.35, 0, None) * 0.06)[..., None]
    # The cabinet's rounded edges fall away from the light at the border.
    x, y = cv.x, cv.y
    edge = np.minimum.reduce([x, y, W - x, H - y])
    cv.c *= (0.55 + 0.45 * smoothstep(0, 6, edge))[..., None]
    top_light = np.exp(-y / 2.5) * 0.12 + np.exp(-x / 2.5) * 0.06
    cv.c += top_light[..., None] * rgb("#d8c8b0")


# ---------------------------------------------------------------- plate

def plate(cv, noise):
    x, y, k = cv.x, cv.y, cv.k
    left, top, right, bottom = PLATE
    sd = rounded_rect_sd(x, y, left, top, right, bottom, 3.5)
    # Shadow the plate throws on the tolex.
    sh = rounded_rect_sd(x, y, left + 1.0, top + 2.0, right + 1.0, bottom + 2.2, 3.5)
    cv.paint(np.zeros(3), 0.6 * soft(sh, 3.0))

    # Brushed champagne-gold anodising: fine horizontal strokes.
    n = noise.field(x.shape)
    strokes = normalise(anisotropic_blur(n, 30 * k, 0.3 * k))
    broad = normalise(anisotropic_blur(noise.field(x.shape), 200 * k, 3 * k))
    t = (y - top) / (bottom - top)
    base = mix(rgb("#e2cf9f"), rgb("#c4ad7a"), t)
    metal = base * (1 + 0.035 * strokes + 0.008 * broad)[..., None]
    # A soft band of reflected light across the upper third.
    metal += (0.06 * np.exp(-((t - 0.28) / 0.22) ** 2))[..., None]
    # Rolled edges: lit along the top and left, in shade along the bottom and right.
    inside = -sd
    bevel = np.exp(-inside / 0.8)
    gx = np.gradient(sd, axis=1) * k
    gy = np.gradient(sd, axis=0) * k
    facing = -(gx * -0.45 + gy * -0.6)
    metal += (bevel * facing * -0.35)[..., None]
    cv.paint(np.clip(metal, 0, 1), cover(sd, k))
    # A hair-line of dark where the plate meets the tolex.
    cv.paint(np.zeros(3), 0.35 * cover(np.abs(sd + 0.2) - 0.25, k))

    # Printed border line, inset from the edge.
    inner = rounded_rect_sd(x, y, left + 4, top + 4, right - 4, bottom - 4, 2.0)
    cv.paint(INK, 0.8 * cover(np.abs(inner) - 0.35, k))


def screw(cv, cx, cy, slot_angle, radius=3.0):
    box = (cx - radius - 3, cy - radius - 3, cx + radius + 4, cy + radius + 4)
    x, y, c = cv.local(box)
    k = cv.k
    dx, dy = x - cx, y - cy
    r = np.hypot(dx, dy)
    c += (np.zeros(3) - c) * (0.45 * soft(np.hypot(dx - 0.5, dy - 0.8) - radius, 1.2))[..., None]
    dome = np.clip(r / radius, 0, 1) * 0.75
    nx, ny = dx / np.maximum(r, 1e-9) * dome, dy / np.maximum(r, 1e-9) * dome
    nz = np.sqrt(1 - nx * nx - ny * ny)
    head = chrome(nx, ny, nz) * 0.92
    a = cover(r - radius, k)[..., None]
    c += (head - c) * a
    ux, uy = math.cos(slot_angle), math.sin(slot_angle)
    d, _ = segment_sd(x, y, cx - ux * radius, cy - uy * radius, cx + ux * radius, cy + uy * radius)
    slot = cover(d - 0.45, k) * cover(r - radius + 0.3, k)
    c += (np.full(3, 0.12) - c) * (0.9 * slot)[..., None]


def knob_scale(cv, cx, cy):
    """Eleven ticks around a knob, the ends and the middle a little longer."""
    box = (cx - 19, cy - 19, cx + 19, cy + 19)
    x, y, c = cv.local(box)
    k = cv.k
    for i in range(11):
        a = math.radians(-135 + 27 * i)
        sx, sy = math.sin(a), -math.cos(a)
        inner = 15.6 if i in (0, 5, 10) else 16.2
        d, _ = segment_sd(x, y, cx + sx * inner, cy + sy * inner, cx + sx * 17.7, cy + sy * 17.7)
        c += (INK - c) * (0.85 * cover(d - 0.5, k))[..., None]


def round_part(cv, cx, cy):
    """The 27-pixel square of the plate around a round part centred on (cx, cy):
    its colours, each pixel's offset, radius and unit direction from the centre,
    and a painter that lays a colour over it with a coverage."""
    x, y, c = cv.local((cx - 13, cy - 13, cx + 14, cy + 14))
    dx, dy = x - cx, y - cy
    r = np.hypot(dx, dy)
    ux, uy = dx / np.maximum(r, 1e-9), dy / np.maximum(r, 1e-9)

    def put(colour, alpha):
        c[:] += (colour - c) * np.clip(alpha, 0, 1)[..., None]

    return c, dx, dy, r, ux, uy, put


def input_jack(cv, cx, cy):
    c, dx, dy, r, ux, uy, put = round_part(cv, cx, cy)
    k = cv.k
    put(np.zeros(3), 0.5 * soft(np.hypot(dx - 0.6, dy - 1.1) - 10.2, 2.4))
    # Knurled ring nut.
    ridges = np.cos(40 * np.arctan2(dy, dx))
    edge = smoothstep(7.0, 10.0, r)
    nx = ux * edge * 0.7 + (-uy) * ridges * 0.25 * edge
    ny = uy * edge * 0.7 + ux * ridges * 0.25 * edge
    nz = np.sqrt(np.clip(1 - nx * nx - ny * ny, 0, 1))
    put(chrome(nx, ny, nz) * 0.95, cover(r - 10.0, k))
    # Flat face of the nut, turned.
    face = chrome(ux * 0.08, uy * 0.08 - 0.1, np.ones_like(r)) * 0.9
    put(face, cover(r - 7.2, k))
    put(np.zeros(3), 0.4 * cover(np.abs(r - 7.2) - 0.3, k))
    # Black insulating bush and the socket hole with its contact sleeve.
    bush_n = smoothstep(3.0, 5.4, r) * 0.6
    diffuse, gloss = lit(ux * bush_n, uy * bush_n, np.sqrt(1 - bush_n ** 2))
    bush = rgb("#1a1715") * (0.6 + 0.7 * diffuse)[..., None] + (gloss ** 30 * 0.3)[..., None]
    put(bush, cover(r - 5.4, k))
    sleeve = chrome(-ux * 0.8, -uy * 0.8, np.full_like(r, 0.6)) * 0.55
    put(sleeve, cover(r - 3.4, k))
    put(rgb("#060504"), cover(r - 2.5, k))


def jewel(cv, cx, cy):
    c, dx, dy, r, ux, uy, put = round_part(cv, cx, cy)
    k = cv.k
    # A warm glow on the plate around the lamp.
    c += (0.13 * np.exp(-np.clip(r - 8, 0, None) / 3.0) * (r > 8))[..., None] * rgb("#ff5a1e")
    put(np.zeros(3), 0.5 * soft(np.hypot(dx - 0.6, dy - 1.1) - 9.2, 2.2))
    # Chrome bezel.
    edge = smoothstep(5.5, 9.0, r)
    put(chrome(ux * edge * 0.8, uy * edge * 0.8, np.sqrt(1 - (edge * 0.8) ** 2)), cover(r - 9.0, k))
    put(np.zeros(3), 0.5 * cover(np.abs(r - 6.0) - 0.35, k))
    # Faceted jewel, lit from inside.
    a = np.arctan2(dy, dx)
    facet = np.cos(8 * a + math.pi / 8)
    glow = 1 - 0.55 * (r / 6.0) ** 2
    red = mix(rgb("#7a0c04"), rgb("#ff5a26"), np.clip(glow * (0.8 + 0.2 * facet), 0, 1))
    red = red + (np.exp(-(r / 1.8) ** 2) * 0.5)[..., None] * rgb("#ffd49a")
    diffuse, gloss = lit(ux * r / 7, uy * r / 7, np.sqrt(np.clip(1 - (r / 7) ** 2, 0, 1)))
    red = red + (gloss ** 50 * 0.6)[..., None]
    put(np.clip(red, 0, 1), cover(r - 5.8, k))


# ---------------------------------------------------------------- grille

def grille(cv, noise):
    left, top, right, bottom = ABOUT
    x, y, k = cv.x, cv.y, cv.k

    # Woven cloth: a 2/2 twill of dark brown warp and wheat weft, which gives
    # the diagonal rib; each thread a little different, with slubs.
    box = (left - 1, top - 1, right + 1, bottom + 1)
    lx, ly, c = cv.local(box)
    pitch = 2.75
    u, v = lx / pitch, ly / pitch
    i, j = np.floor(u).astype(int), np.floor(v).astype(int)
    fu, fv = u - i, v - j
    warp_up = ((i + j) % 4) < 2
    warp_col = rgb("#634230")
    weft_col = rgb("#bf9b62")
    nthreads = 400
    warp_var = 1 + 0.08 * noise.rng.standard_normal(nthreads)
    weft_var = 1 + 0.08 * noise.rng.standard_normal(nthreads)
    slub = 1 + 0.1 * normalise(anisotropic_blur(noise.field(lx.shape), 0.3 * k, 5 * k))
    slub_h = 1 + 0.1 * normalise(anisotropic_blur(noise.field(lx.shape), 5 * k, 0.3 * k))
    across_warp = np.sin(np.pi * fu)            # round cross-section of a warp thread
    across_weft = np.sin(np.pi * fv)
    along_warp = 0.75 + 0.25 * np.sin(np.pi * fv)  # dips where it goes under
    along_weft = 0.75 + 0.25 * np.sin(np.pi * fu)
    warp = (warp_col * (warp_var[i % nthreads] * slub)[..., None]
            * (0.35 + 0.65 * across_warp * along_warp)[..., None])
    weft = (weft_col * (weft_var[j % nthreads] * slub_h)[..., None]
            * (0.35 + 0.65 * across_weft * along_weft)[..., None])
    # Light catches the upper-left flank of each thread.
    warp += (0.05 * np.clip(np.cos(np.pi * fu) , 0, 1) * across_warp)[..., None]
    weft += (0.07 * np.clip(np.cos(np.pi * fv), 0, 1) * across_weft)[..., None]
    cloth = np.where(warp_up[..., None], warp, weft)
    # Where threads part, the dark baffle shows through.
    gap = (1 - across_warp ** 0.3 * 1) * (1 - across_weft ** 0.3)
    cloth = cloth * (1 - 0.6 * np.clip(gap, 0, 1))[..., None]
    # Gentle light falloff across the panel, and a recess shadow under the piping.
    sdl = rounded_rect_sd(lx, ly, left, top, right, bottom, 3.0)
    falloff = 1 - 0.12 * ((ly - top) / (bottom - top)) - 0.05 * ((lx - left) / (right - left))
    recess = 1 - 0.55 * np.exp(np.minimum(sdl, 0) / 2.2) \
        - 0.25 * np.exp(-(ly - top) / 5.0) - 0.12 * np.exp(-(lx - left) / 5.0)
    cloth *= (falloff * np.clip(recess, 0.2, 1))[..., None]
    c += (cloth - c) * cover(sdl, k)[..., None]

    # Piping: a cream cord around the cloth, lying over its edge.
    path = rounded_rect_sd(x, y, left - 1.6, top - 1.6, right + 1.6, bottom + 1.6, 4.6)
    cord = np.abs(path)
    half = 1.8
    shadow = np.abs(rounded_rect_sd(x - 0.7, y - 1.1, left - 1.6, top - 1.6,
                                    right + 1.6, bottom + 1.6, 4.6)) - half
    cv.paint(np.zeros(3), 0.55 * soft(shadow, 2.2))
    gx = np.gradient(path, axis=1) * k
    gy = np.gradient(path, axis=0) * k
    t = np.clip(path / half, -1, 1)
    nx, ny = gx * t, gy * t
    nz = np.sqrt(np.clip(1 - nx * nx - ny * ny, 0, 1))
    diffuse, gloss = lit(nx, ny, nz)
    piping = rgb("#e6d7b4") * (0.4 + 0.65 * diffuse ** 1.5)[..., None] + (gloss ** 30 * 0.25)[..., None]
    cv.paint(np.clip(piping, 0, 1), cover(cord - half, k))


def script_name(cv):
    """'Tarnwell' in ivory script across the grille, with a gold edge."""
    k = cv.k
    text = "Tarnwell"
    # The box is measured at scale 1, so it sits at the same panel place at every scale.
    tw = text_width(text, font("script", 80 * SS))
    mask_w, mask_h = int(tw / SS) + 40, 130
    cx, cy = 214, 200
    ox, oy = cx - mask_w // 2, cy - 78
    f = font("script", 80 * k)
    img = Image.new("L", (mask_w * k, mask_h * k), 0)
    d = ImageDraw.Draw(img)
    d.text((mask_w * k / 2, 95 * k), text, font=f, fill=255, anchor="ms")
    body = np.asarray(img, dtype=np.float64) / 255.0
    img2 = Image.new("L", img.size, 0)
    ImageDraw.Draw(img2).text((mask_w * k / 2, 95 * k), text, font=f, fill=255, anchor="ms",
                              stroke_width=int(1.6 * k), stroke_fill=255)
    rim = np.asarray(img2, dtype=np.float64) / 255.0

    box = (ox, oy, ox + mask_w, oy + mask_h)
    x, y, c = cv.local(box)
    # Drop shadow on the cloth.
    sh = blur_clamped(np.roll(np.roll(rim, int(2.0 * k), axis=0), int(1.5 * k), axis=1), 2.0 * k)
    c += (np.zeros(3) - c) * (0.7 * np.clip(sh * 1.3, 0, 1))[..., None]
    # Gold rim.
    rim_h = blur_clamped(rim, 0.8 * k)
    gy, gx = np.gradient(rim_h)
    nx, ny = -gx * (1.6 * k), -gy * (1.6 * k)
    nz = np.ones_like(nx)
    norm = np.sqrt(nx * nx + ny * ny + nz * nz)
    diffuse, gloss = lit(nx / norm, ny / norm, nz / norm)
    gold = rgb("#a37b34") * (0.5 + 0.7 * diffuse)[..., None] + (gloss ** 20 * 0.5)[..., None] * rgb("#fff0c0")
    c += (np.clip(gold, 0, 1) - c) * rim[..., None]
    # Ivory face, bevelled.
    face_h = blur_clamped(body, 1.1 * k)
    gy, gx = np.gradient(face_h)
    nx, ny = -gx * (2.2 * k), -gy * (2.2 * k)
    norm = np.sqrt(nx * nx + ny * ny + 1)
    diffuse, gloss = lit(nx / norm, ny / norm, 1 / norm)
    t = np.clip((y - oy - 40) / 60, 0, 1)
    ivory = mix(rgb("#fbf3dc"), rgb("#e4d3a8"), t) * (0.6 + 0.45 * diffuse)[..., None]
    ivory += (gloss ** 40 * 0.35)[..., None]
    c += (np.clip(ivory, 0, 1) - c) * body[..., None]


# ---------------------------------------------------------------- nameplate

NAMEPLATE = (21, 279, 152, 315)


def nameplate(cv, noise):
    x, y, k = cv.x, cv.y, cv.k
    left, top, right, bottom = NAMEPLATE
    sd = rounded_rect_sd(x, y, left, top, right, bottom, 3.0)
    cv.paint(np.zeros(3), 0.65 * soft(rounded_rect_sd(x, y, left + 1, top + 1.8, right + 1, bottom + 2, 3.0), 2.5))
    strokes = normalise(anisotropic_blur(noise.field(x.shape), 30 * k, 0.3 * k))
    t = (y - top) / (bottom - top)
    base = mix(rgb("#e0c98f"), rgb("#b89555"), t)
    metal = base * (1 + 0.04 * strokes)[..., None]
    gx = np.gradient(sd, axis=1) * k
    gy = np.gradient(sd, axis=0) * k
    facing = -(gx * -0.45 + gy * -0.6)
    metal += (np.exp(sd / 0.8) * facing * -0.4)[..., None]
    cv.paint(np.clip(metal, 0, 1), cover(sd, k))
    cv.paint(np.zeros(3), 0.3 * cover(np.abs(sd + 0.2) - 0.25, k))


def emblem(c, x, y, cx, cy, radius, k):
    """The maker's mark: a quill nib on black enamel inside a brass ring; x, y
    are in pixels of the panel or card, k samples to such a pixel."""
    dx, dy = x - cx, y - cy
    r = np.hypot(dx, dy)
    ux, uy = dx / np.maximum(r, 1e-9), dy / np.maximum(r, 1e-9)

    def put(colour, alpha):
        c[:] += (colour - c) * np.clip(alpha, 0, 1)[..., None]

    put(np.zeros(3), 0.5 * soft(np.hypot(dx - 0.5, dy - 0.9) - radius, 1.5))
    edge = smoothstep(radius - 2.6, radius, r)
    n = edge * 0.75
    diffuse, gloss = lit(ux * n, uy * n, np.sqrt(1 - n * n))
    brass = rgb("#c9a258") * (0.45 + 0.7 * diffuse)[..., None] + (gloss ** 25 * 0.45)[..., None]
    put(np.clip(brass, 0, 1), cover(r - radius, k))
    inner = radius - 2.6
    diffuse, gloss = lit(ux * 0, uy * 0, np.ones_like(r))
    enamel = mix(rgb("#2a1712"), rgb("#160c09"), np.clip(dy / inner * 0.5 + 0.5, 0, 1))
    # Glossy enamel catches a soft highlight in its upper left.
    enamel = enamel + (np.exp(-(((dx + inner * 0.35) ** 2 + (dy + inner * 0.4) ** 2) / (inner * 0.45) ** 2)) * 0.18)[..., None]
    put(enamel, cover(r - inner, k))
    put(np.zeros(3), 0.6 * cover(np.abs(r - inner) - 0.25, k))

    feather(x, y, cx, cy, inner, put, k)


def feather(x, y, cx, cy, size, put, k):
    """A quill feather laid diagonally, its cut tip at the lower left."""
    ax, ay = cx - 0.66 * size, cy + 0.66 * size
    bx, by = cx + 0.62 * size, cy - 0.64 * size
    length = math.hypot(bx - ax, by - ay)
    ex, ey = (bx - ax) / length, (by - ay) / length
    p = ((x - ax) * ex + (y - ay) * ey) / length          # 0 at the tip, 1 at the top
    q = (x - ax) * -ey + (y - ay) * ex                     # across, in pixels
    q = q - 0.10 * size * np.sin(np.pi * np.clip(p, 0, 1))  # a gentle curve
    start = 0.28
    s = np.clip((p - start) / (1 - start), 0, 1)
    profile = np.sin(np.pi * s ** 0.75) ** 0.55
    wide = 0.36 * size * profile        # the leading vane is broader
    narrow = 0.24 * size * profile
    half = np.where(q < 0, wide, narrow)
    vane = (np.abs(q) - half) * ((p > start) & (p < 1.0))
    vane = np.where((p > start) & (p < 1.0), np.abs(q) - half, 1.0)
    # Two splits in the vane, slanting back towards the tip as barbs do.
    slant = p * length - np.abs(q) * 0.9
    split = np.minimum(np.abs(slant - 0.55 * length), np.abs(slant - 0.74 * length))
    split_mask = cover(split - 0.35, k) * (np.abs(q) > 0.35 * half)
    t = np.clip(q / (0.36 * size) * 0.5 + 0.5, 0, 1)
    gold = mix(rgb("#f6e2a6"), rgb("#b68636"), t)
    barbs = 0.5 + 0.5 * np.cos(slant * 2 * np.pi / 1.3)
    gold = gold * (0.9 + 0.1 * barbs)[..., None]
    put(gold, cover(vane, k) * (1 - split_mask))
    # The shaft, running out past the vane into the cut quill.
    shaft_w = 0.07 * size * (1 - 0.6 * np.clip(p, 0, 1)) + 0.25
    shaft = np.where((p > 0.02) & (p < 0.97), np.abs(q) - shaft_w, 1.0)
    nib = np.where(p <= 0.02, np.hypot(x - ax, y - ay) - 0.3, 1.0)
    put(rgb("#fff6dc"), cover(np.minimum(shaft, nib), k))


def logo(cv):
    left, top, right, bottom = LOGO
    box = (left - 3, top - 3, right + 4, bottom + 4)
    x, y, c = cv.local(box)
    emblem(c, x, y, (left + right) / 2, (top + bottom) / 2, 14.6, cv.k)


# ---------------------------------------------------------------- printing

def print_labels(img, scale):
    """Ink the labels on the finished plate at 1:1 of the output, where hinting
    keeps small type sharp."""
    lab = ("label", 8)
    pieces = []
    for name, (kx, ky) in KNOBS.items():
        pieces.append((kx + KNOB / 2, LABEL_TOP, name.upper(), lab, 1.0, "lt"))
    sx = (SWITCH[0] + SWITCH[2]) / 2
    pieces.append((sx, LABEL_TOP, "DIRTY", lab, 1.0, "lt"))
    pieces.append((sx, LABEL_BELOW, "CLEAN", lab, 1.0, "lt"))
    pieces.append((INPUT_JACK[0], LABEL_TOP, "INPUT", lab, 1.0, "lt"))
    m = np.zeros((H * scale, W * scale))
    for px, py, s, f, tr, anchor in pieces:
        m = np.maximum(m, text_mask(W, H, [(px, py, s, f, tr, "m" + anchor[1])], scale))
    img += (INK - img) * (0.92 * m)[..., None]

    plate_text = np.zeros((H * scale, W * scale))
    serif = ("serif-bold-italic", 15)
    small = ("label", 7)
    plate_text = np.maximum(plate_text, text_mask(W, H, [(60, 296, "quillmark", serif, 0.2, "ls")], scale))
    plate_text = np.maximum(plate_text, text_mask(W, H, [(60, 300, "SERIES ONE", small, 1.0, "lt")], scale))
    img += (rgb("#2a1a10") - img) * (0.92 * plate_text)[..., None]
    return img


def render(scale=1):
    """The panel at scale times 432 by 357."""
    noise = Noise(1953, scale)
    cv = Canvas(scale)
    tolex(cv, noise)
    plate(cv, noise)
    for sx, sy in ((17, 14), (415, 14), (17, 78), (415, 78)):
        screw(cv, sx, sy, noise.rng.uniform(0, math.pi))
    for kx, ky in KNOBS.values():
        knob_scale(cv, kx + KNOB / 2, ky + KNOB / 2)
    input_jack(cv, *INPUT_JACK)
    jewel(cv, *JEWEL)
    grille(cv, noise)
    script_name(cv)
    nameplate(cv, noise)
    logo(cv)
    img = down(cv.c, SS)
    img = print_labels(img, scale)
    return np.clip(img, 0, 1)
