#!/usr/bin/env bash
# Builds and runs the benchmark program (Release build, one core).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
bash scripts/setup.sh
bash scripts/build.sh native
exec build/native/tools/bench/tarnwell-bench "$@"
