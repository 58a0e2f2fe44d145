#!/usr/bin/env bash
# The main job: set the machine up, build the Linux and Windows plug-ins and render
# the demo riff through both channels.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

bash scripts/setup.sh
echo "== building the Linux plug-in and tools"
bash scripts/build.sh native
echo "== building the Windows plug-in"
bash scripts/build.sh win

echo "== rendering the demo"
build/native/tools/render/tarnwell-render --plugin build/native/vst/Tarnwell.so --demo-dir "$root/out"

echo
echo "Plug-ins:"
echo "  $root/build/native/vst/Tarnwell.so"
echo "  $root/build/win/vst/Tarnwell.dll"
