"""Draws the editor panel images into a folder (normally resources/), each
at 1x and at 2x (NAME@2x.png, for screens at 200 % and the factors made from
it); the 2x images are drawn at their own resolution, not enlarged.

    python3 generate.py OUTDIR

The output depends only on this code, its fixed seeds and the fonts, so
running it again reproduces the files byte for byte."""

import os
import sys

try:
    import numpy  # noqa: F401
    import PIL  # noqa: F401
except ImportError as e:
    raise SystemExit(f"artwork: {e}; install Debian's python3-numpy and python3-pil "
                     "(scripts/setup.sh does) and run with /usr/bin/python3")

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import about  # noqa: E402
import background  # noqa: E402
import controls  # noqa: E402
from common import write_png  # noqa: E402


def main(argv):
    if len(argv) != 2:
        raise SystemExit("usage: generate.py OUTDIR")
    out = argv[1]
    os.makedirs(out, exist_ok=True)

    def save(name, rgb, alpha=None):
        path = os.path.join(out, name)
        write_png(path, rgb, alpha)
        print(f"artwork: wrote {path}")

    for scale, suffix in ((1, ""), (2, "@2x")):
        save(f"background{suffix}.png", background.render(scale))
        save(f"tarnwell_knob{suffix}.png", *controls.knob_strip(scale))
        save(f"tarnwell_switch{suffix}.png", *controls.switch_strip(scale))
        save(f"tarnwell_about{suffix}.png", *about.render(scale))


if __name__ == "__main__":
    main(sys.argv)
