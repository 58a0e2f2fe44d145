#!/usr/bin/env bash
# Regenerates the editor panel images in resources/, at 1x and 2x, and checks them.
# Needs Debian's python3-pil, python3-numpy and the fonts (scripts/setup.sh
# installs them). The output is reproducible byte for byte.
set -euo pipefail

REPO=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# Debian's interpreter, which sees the python3-* packages.
PY=/usr/bin/python3

"$PY" -B "$REPO/tools/artwork/generate.py" "$REPO/resources"
"$PY" -B "$REPO/tools/artwork/check.py" "$REPO/resources"
