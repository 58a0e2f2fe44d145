#!/usr/bin/env bash
# Configures and builds one of the project's build trees.
#   scripts/build.sh native|win|asan|tsan
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
kind="${1:-native}"
jobs="$(nproc)"
deps_link="${TARNWELL_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/tarnwell}/win64-deps/current"

configure() {
    local dir="$1"; shift
    cmake -S "$root" -B "$root/build/$dir" -G Ninja "$@" >/dev/null
}

case "$kind" in
native)
    configure native -DCMAKE_BUILD_TYPE=Release
    cmake --build "$root/build/native" -j "$jobs"
    ;;
win)
    extra=()
    [ -d "$deps_link" ] && extra+=("-DTARNWELL_WIN_DEPS=$(readlink -f "$deps_link")")
    configure win -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
        -DTARNWELL_BENCH=OFF "${extra[@]}"
    cmake --build "$root/build/win" -j "$jobs"
    ;;
asan)
    flags="-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined"
    configure asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARNWELL_ONLY_TESTS=ON \
        -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_C_FLAGS="$flags" \
        -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
        -DCMAKE_MODULE_LINKER_FLAGS="-fsanitize=address,undefined"
    cmake --build "$root/build/asan" -j "$jobs"
    ;;
tsan)
    configure tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARNWELL_ONLY_TESTS=ON \
        -DCMAKE_CXX_FLAGS="-fsanitize=thread" -DCMAKE_C_FLAGS="-fsanitize=thread" \
        -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread" -DCMAKE_MODULE_LINKER_FLAGS="-fsanitize=thread"
    cmake --build "$root/build/tsan" -j "$jobs" --target vst_stress_tests editor_stress_tests x11_stress_tests
    ;;
*)
    echo "usage: scripts/build.sh native|win|asan|tsan" >&2
    exit 2
    ;;
esac
