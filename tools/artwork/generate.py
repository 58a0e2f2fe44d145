"""Draws the editor panel images into a folder (normally resources/).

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

    save("background.png", background.render())
    save("tarnwell_knob.png", *controls.knob_strip())
    save("tarnwell_switch.png", *controls.switch_strip())
    save("tarnwell_about.png", *about.render())


if __name__ == "__main__":
    main(sys.argv)
