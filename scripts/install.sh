#!/usr/bin/env bash
# Installs the Linux plug-in for the current user: builds build/native if needed
# and copies Tarnwell.so into ~/.vst, where Linux VST 2 hosts look for plug-ins.
#   scripts/install.sh [FOLDER]   (default: $VST_PATH's first folder, else ~/.vst)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
plugin="$root/build/native/vst/Tarnwell.so"

target="${1:-}"
if [ -z "$target" ]; then
    if [ -n "${VST_PATH:-}" ]; then target="${VST_PATH%%:*}"; else target="$HOME/.vst"; fi
fi

if [ ! -f "$plugin" ]; then
    echo "install: building the Linux plug-in first"
    bash "$root/scripts/build.sh" native
fi
mkdir -p "$target"
# Copy then rename: a host scanning the folder never sees half a library.
cp "$plugin" "$target/.Tarnwell.so.tmp"
mv -f "$target/.Tarnwell.so.tmp" "$target/Tarnwell.so"
echo "install: $target/Tarnwell.so"
