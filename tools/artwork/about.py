"""The about panel: a cream card printed in brown ink, shown over the grille."""

import numpy as np
from PIL import Image, ImageDraw

from common import (Noise, blur, cover, down, font, grid, mix, normalise, rgb, rounded_rect_sd,
                    text_mask)
from background import emblem

W, H = 391, 221
SS = 4          # samples per output pixel, at every scale

INK = rgb("#3a2518")
RED = rgb("#7a2a1c")
VERSION = "1.3.0"


def render(scale=1):
    """The card at scale times 391 by 221, and its alpha; laid out in 1x pixels."""
    noise = Noise(2024, scale)
    k = scale * SS      # samples per 1x pixel
    x, y = grid(W, H, k)
    sd = rounded_rect_sd(x, y, 0, 0, W, H, 7.0)

    # Card stock: warm cream with a faint fibre and a darker, handled edge.
    fibre = normalise(blur(noise.field(x.shape), 0.6 * k))
    cloud = normalise(blur(noise.field(x.shape), 18 * k))
    c = np.empty(x.shape + (3,))
    c[:] = rgb("#f1e5c6")
    c *= (1 + 0.012 * fibre + 0.02 * cloud)[..., None]
    edge = np.exp(sd / 6.0)
    c = mix(c, rgb("#c9b088"), 0.55 * edge)
    # A raised edge: lit along the top and left, shaded along the bottom and right.
    gx = np.gradient(sd, axis=1) * k
    gy = np.gradient(sd, axis=0) * k
    facing = -(gx * -0.45 + gy * -0.6)
    c += (np.exp(sd / 0.9) * facing * -0.25)[..., None]

    def put(colour, alpha):
        c[:] = c + (colour - c) * np.clip(alpha, 0, 1)[..., None]

    # Printed double border.
    outer = rounded_rect_sd(x, y, 9, 9, W - 9, H - 9, 4.0)
    inner = rounded_rect_sd(x, y, 12.5, 12.5, W - 12.5, H - 12.5, 2.5)
    put(RED, 0.85 * cover(np.abs(outer) - 0.7, k))
    put(RED, 0.85 * cover(np.abs(inner) - 0.3, k))

    # Script name, as big as the card allows, in ink with a faint shadow of
    # the press.
    f = font("script", 58 * k)
    img = Image.new("L", (W * k, H * k), 0)
    ImageDraw.Draw(img).text((W * k / 2, 74 * k), "Tarnwell", font=f, fill=255, anchor="ms")
    script = np.asarray(img, dtype=np.float64) / 255.0
    put(INK, script)

    # Rule with a diamond between the name block and the credits.
    cx = W / 2
    for side in (-1, 1):
        a, b = cx + side * 8, cx + side * 92
        seg = np.where((x - min(a, b)) * (x - max(a, b)) <= 0, np.abs(y - 125.5), 9)
        put(RED, 0.8 * cover(seg - 0.45, k))
    diamond = np.abs(x - cx) + np.abs(y - 125.5) - 3.6
    put(RED, cover(diamond, k))

    # The maker's mark beside the maker's name.
    emblem(c, x, y, 124, 158, 13.5, k)

    rgb_img = down(c, SS)
    alpha = down(cover(sd, k), SS)

    lab = ("label", 8)
    serif = ("serif", 13)
    serif_it = ("serif-italic", 11)
    maker = ("serif-bold-italic", 22)
    text = ("text", 8)
    red_text = text_mask(W, H, [
        (W / 2, 84, "GUITAR AMPLIFIER  \u00b7  SERIES ONE", lab, 1.2, "mt"),
    ], scale)
    ink_text = np.maximum.reduce([
        text_mask(W, H, [(W / 2, 112, "Version " + VERSION, serif, 0.3, "ms")], scale),
        text_mask(W, H, [(146, 152, "designed & built by", serif_it, 0.2, "ls")], scale),
        text_mask(W, H, [(145, 172, "quillmark", maker, 0.3, "ls")], scale),
        text_mask(W, H, [(W / 2, 195, "Two channels  \u00b7  four controls  \u00b7  sixteen presets", text, 0.3, "ms")], scale),
    ])
    rgb_img = rgb_img + (RED - rgb_img) * (0.95 * red_text)[..., None]
    rgb_img = rgb_img + (INK - rgb_img) * (0.95 * ink_text)[..., None]
    return np.clip(rgb_img, 0, 1), np.clip(alpha, 0, 1)
