#!/usr/bin/env bash
# Builds and runs the benchmark program (Release build, one core).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
bash scripts/setup.sh
# The peer plug-in measured side by side for scale.
if ! dpkg-query -W -f='${Status}' zam-plugins 2>/dev/null | grep -q 'ok installed'; then
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq zam-plugins >/dev/null || echo "bench: zam-plugins not installed; the peer is skipped"
fi
bash scripts/build.sh native
exec build/native/tools/bench/tarnwell-bench "$@"
