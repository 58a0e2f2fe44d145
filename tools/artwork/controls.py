"""The knob and the channel switch: film strips of frames stacked vertically."""

import math

import numpy as np

from common import Layer, cover, grid, lit, rgb, segment_sd, smoothstep, soft

SS = 8          # samples per output pixel, at every scale

KNOB_SIZE = 36
KNOB_FRAMES = 65
KNOB_SWEEP = 270.0

SWITCH_SIZE = 30


def knob_angle(frame):
    """Pointer angle in degrees, clockwise from straight up, for frame 0..64."""
    return -KNOB_SWEEP / 2 + frame * KNOB_SWEEP / (KNOB_FRAMES - 1)


def knob_frame(angle_deg, scale):
    n = KNOB_SIZE
    c = n / 2
    k = scale * SS      # samples per 1x pixel; the knob is laid out in 1x pixels
    x, y = grid(n, n, k)
    dx, dy = x - c, y - c
    r = np.hypot(dx, dy)
    world = np.arctan2(dx, -dy)              # clockwise from up
    local = world - math.radians(angle_deg)  # turns with the knob

    R = 14.6        # outer edge of the knurled skirt
    TOP = 11.4      # the flat top inside the skirt
    CAP = 7.4       # the spun-metal insert

    out = Layer(n * k, n * k)

    # Contact shadow and a wider soft one, offset away from the light.
    sd = np.hypot(dx - 0.7, dy - 1.3) - R
    out.paint((0, 0, 0), 0.55 * soft(sd + 0.2, 2.8))
    out.paint((0, 0, 0), 0.35 * soft(sd - 0.5, 1.0))

    # Knurled skirt: a cone leaning outwards with fine vertical ridges. The
    # ridges turn with the knob, the light does not.
    ridges = 36
    phase = ridges * local
    tilt = np.clip((r - TOP) / (R - TOP), 0, 1) * 0.85 + 0.15
    radial_x, radial_y = np.where(r > 0, dx / np.maximum(r, 1e-9), 0), np.where(r > 0, dy / np.maximum(r, 1e-9), 0)
    tang_x, tang_y = -radial_y, radial_x
    ridge = np.sin(phase) * 0.55
    nx = radial_x * tilt + tang_x * ridge
    ny = radial_y * tilt + tang_y * ridge
    nz = np.full_like(nx, 0.75)
    norm = np.sqrt(nx * nx + ny * ny + nz * nz)
    diffuse, gloss = lit(nx / norm, ny / norm, nz / norm)
    groove = 0.5 + 0.5 * np.cos(phase)
    skirt = rgb("#17130f") * (0.35 + 0.9 * diffuse[..., None]) * (0.7 + 0.3 * groove[..., None])
    skirt = skirt + (gloss ** 14)[..., None] * 0.42
    out.paint(skirt, cover(r - R, k))

    # Flat top: glossy bakelite, faintly domed, with one soft highlight.
    dome = np.clip(r / TOP, 0, 1)
    tnx, tny = radial_x * dome * 0.28, radial_y * dome * 0.28
    tnz = np.sqrt(1 - tnx * tnx - tny * tny)
    diffuse, gloss = lit(tnx, tny, tnz)
    top = rgb("#1b1714") * (0.55 + 0.6 * diffuse[..., None]) + (gloss ** 60)[..., None] * 0.55
    # A lighter chamfer where the top meets the skirt.
    rim = np.exp(-((r - TOP) / 0.55) ** 2)
    top = top + (rim * (0.10 + 0.22 * np.clip(-(radial_x * 0.45 + radial_y * 0.6), 0, 1)))[..., None]
    out.paint(top, cover(r - TOP, k))

    # Pointer: an ivory line inlaid in the black top, from the insert to the
    # skirt, so it reads at a glance from any angle.
    px, py = math.sin(math.radians(angle_deg)), -math.cos(math.radians(angle_deg))
    d, _ = segment_sd(x, y, c + px * (CAP + 1.1), c + py * (CAP + 1.1),
                      c + px * (R - 1.0), c + py * (R - 1.0))
    line = cover(d - 0.95, k)
    ivory = rgb("#f1e6c8")
    out.paint(ivory, line)

    # Spun aluminium insert: concentric machining lines and the bow-tie
    # highlight such a surface shows under a single light.
    light_angle = math.atan2(-0.45, 0.6)   # direction of the light, clockwise from up
    bow = np.cos(2 * (world - light_angle))
    rng = np.random.default_rng(7)
    rings = rng.standard_normal(400)
    ring_tex = np.interp(r * 22, np.arange(400), rings) * 0.035
    metal = 0.56 + 0.22 * bow + ring_tex + 0.08 * (1 - r / CAP)
    cap = np.stack([metal * 0.98, metal * 0.985, metal * 1.0], axis=-1)
    # Bevelled edge of the insert: bright towards the light, dark away from it.
    edge = np.exp(-((r - CAP + 0.55) / 0.45) ** 2)
    facing = -(radial_x * -0.45 + radial_y * -0.6)
    cap = cap + (edge * -0.35 * facing)[..., None]
    out.paint(np.clip(cap, 0, 1), cover(r - CAP, k))
    # An engraved line continues the pointer across the insert.
    d, _ = segment_sd(x, y, c + px * 1.6, c + py * 1.6, c + px * (CAP - 1.0), c + py * (CAP - 1.0))
    out.paint(rgb("#2a2623"), 0.9 * cover(d - 0.55, k))

    return out.down(SS)


def knob_strip(scale=1):
    frames = [knob_frame(knob_angle(i), scale) for i in range(KNOB_FRAMES)]
    return np.concatenate([f[0] for f in frames]), np.concatenate([f[1] for f in frames])


def chrome(nx, ny, nz):
    """Polished chrome: mostly a reflection of a bright sky above a dark floor,
    plus a hard highlight from the light."""
    # Direction of the reflected view ray; its vertical part picks sky or floor.
    ry = 2 * nz * ny
    rx = 2 * nz * nx
    horizon = smoothstep(-0.55, 0.2, -ry + 0.2 * rx + 0.12)
    sky = 0.8 + 0.16 * np.clip(-ry, 0, 1)
    floor = 0.36 + 0.1 * np.clip(ry, 0, 1)
    base = floor + (sky - floor) * horizon
    diffuse, gloss = lit(nx, ny, nz)
    v = base * (0.75 + 0.25 * diffuse) + gloss ** 40 * 0.6
    return np.stack([v * 0.97, v * 0.985, v * 1.0], axis=-1)


def hexagon_sd(x, y, cx, cy, apothem, rotation=0.0):
    """Signed distance (exact enough near the edge) to a regular hexagon, and
    the index of the facet each point faces."""
    a = np.arctan2(y - cy, x - cx) - rotation
    sector = np.floor((a + math.pi / 6) / (math.pi / 3))
    centre = sector * math.pi / 3 + rotation
    d = (x - cx) * np.cos(centre) + (y - cy) * np.sin(centre)
    return d - apothem, centre


def switch_frame(lever_up, scale):
    n = SWITCH_SIZE
    c = n / 2
    k = scale * SS
    x, y = grid(n, n, k)
    dx, dy = x - c, y - c
    r = np.hypot(dx, dy)
    rx_, ry_ = dx / np.maximum(r, 1e-9), dy / np.maximum(r, 1e-9)
    out = Layer(n * k, n * k)

    # Shadow of the washer and nut on the plate.
    out.paint((0, 0, 0), 0.5 * soft(np.hypot(dx - 0.6, dy - 1.1) - 8.9, 2.4))

    # Flat washer with a turned edge.
    WASHER = 8.7
    washer_edge = smoothstep(WASHER - 1.3, WASHER, r)
    nx, ny = rx_ * washer_edge * 0.7, ry_ * washer_edge * 0.7
    nz = np.sqrt(1 - nx * nx - ny * ny)
    w = chrome(nx * 0.6, ny * 0.6 - 0.15, nz) * 0.93
    rng = np.random.default_rng(11)
    rings = np.interp(r * 16, np.arange(200), rng.standard_normal(200))
    w = w + (rings * 0.03)[..., None]
    out.paint(np.clip(w, 0, 1), cover(r - WASHER, k))
    out.paint((0, 0, 0), 0.45 * cover(np.abs(r - WASHER + 0.3) - 0.3, k))

    # Hex nut: six flat facets, each tilted away from the centre.
    APOTHEM = 5.9
    sd, centre = hexagon_sd(x, y, c, c, APOTHEM, rotation=math.pi / 6)
    out.paint((0, 0, 0), 0.35 * soft(hexagon_sd(x - 0.4, y - 0.8, c, c, APOTHEM)[0] + 0.0, 1.2))
    facet = smoothstep(-1.5, -0.8, sd)   # the chamfer band near the rim
    tilt = 0.7 * facet
    nx, ny = np.cos(centre) * tilt, np.sin(centre) * tilt
    nz = np.sqrt(1 - nx * nx - ny * ny)
    nut = chrome(nx, ny, nz)
    # Machined top face of the nut is duller than its chamfers.
    nut = nut * (1 - 0.12 * (1 - facet))[..., None]
    out.paint(nut, cover(sd, k))
    out.paint((0, 0, 0), 0.25 * cover(np.abs(sd + 0.25) - 0.25, k))

    # Threaded bushing the lever comes out of.
    BUSH = 3.6
    b_edge = smoothstep(BUSH - 1.4, BUSH, r)
    nx, ny = rx_ * b_edge * 0.8, ry_ * b_edge * 0.8
    nz = np.sqrt(1 - nx * nx - ny * ny)
    out.paint(chrome(nx, ny, nz) * 0.95, cover(r - BUSH, k))
    out.paint((0.05, 0.05, 0.05), 0.8 * cover(r - 2.2, k))

    # The bat lever: a tapered rod ending in a ball, thrown up or down.
    direction = -1 if lever_up else 1
    tip_y = c + direction * 12.0
    base_r, neck_r, ball_r = 2.1, 1.35, 2.7

    def lever_sd(ox, oy):
        d, t = segment_sd(x - ox, y - oy, c, c, c, tip_y)
        radius = base_r + (neck_r - base_r) * t
        rod = d - radius
        ball = np.hypot(x - ox - c, y - oy - tip_y) - ball_r
        return np.minimum(rod, ball), rod, ball, t

    # The lever's shadow falls down-right onto the nut and the plate.
    s_sd, _, _, _ = lever_sd(1.8, 2.4)
    out.paint((0, 0, 0), 0.45 * soft(s_sd, 1.6))

    _, rod, ball, t = lever_sd(0, 0)
    # Rod: a cylinder along the lever axis, so its normal runs across it.
    radius = base_r + (neck_r - base_r) * t
    across = np.clip(dx / np.maximum(radius, 1e-6), -1, 1)
    # Tilted a little towards the sky either way, so the rod keeps its
    # bright streak in both positions.
    nx = across
    ny = -0.3 * np.sqrt(1 - across ** 2)
    nz = np.sqrt(np.clip(1 - nx * nx - ny * ny, 0, 1))
    out.paint(chrome(nx, ny, nz), cover(rod, k))
    # Ball end: a sphere.
    bx, by = (x - c) / ball_r, (y - tip_y) / ball_r
    inside = np.clip(1 - bx * bx - by * by, 0, 1)
    out.paint(chrome(np.clip(bx, -1, 1), np.clip(by, -1, 1), np.sqrt(inside)), cover(ball, k))
    return out.down(SS)


def switch_strip(scale=1):
    # Frame 1: lever down (Clean); frame 2: lever up (Dirty).
    frames = [switch_frame(False, scale), switch_frame(True, scale)]
    return np.concatenate([f[0] for f in frames]), np.concatenate([f[1] for f in frames])
