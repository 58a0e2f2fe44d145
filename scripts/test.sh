#!/usr/bin/env bash
# Sets the machine up, builds every tree and runs every test: native, sanitizers,
# the thread stress test and the Windows programs under Wine.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

bash scripts/setup.sh

passed=0
failed=0
failures=()

# Runs one test program and adds its GoogleTest totals to the summary.
run_suite() {
    local name="$1"; shift
    local log
    log="$(mktemp)"
    echo "== $name"
    local status=0
    "$@" >"$log" 2>&1 || status=$?
    local ok bad
    ok=$(grep -Eo '^\[  PASSED  \] [0-9]+' "$log" | grep -Eo '[0-9]+$' | tail -n 1 || true)
    bad=$(grep -Eo '^\[  FAILED  \] [0-9]+ test' "$log" | grep -Eo '[0-9]+' | tail -n 1 || true)
    ok=${ok:-0}
    bad=${bad:-0}
    if [ "$status" -ne 0 ] && [ "$bad" -eq 0 ]; then bad=1; fi
    passed=$((passed + ok))
    failed=$((failed + bad))
    if [ "$status" -ne 0 ]; then
        failures+=("$name")
        tail -n 60 "$log"
    else
        grep -E '^\[  (PASSED|FAILED)  \]|SKIPPED' "$log" | tail -n 3
    fi
    rm -f "$log"
}

# Every test program gets a display of its own: the editor's tests need an X
# server, and the rest must not mind one being there.
x="xvfb-run -a"

echo "== building native"
bash scripts/build.sh native
for t in $(find build/native/tests -name '*_tests' -type f -perm -u+x | sort); do
    run_suite "native $(basename "$t")" $x "$t"
done

# The native library loaded, used and unloaded over and over, under valgrind's
# leak check: anything the library leaves behind at unload fails the run.
run_suite "valgrind unload_tests" env TARNWELL_UNLOAD_CYCLES=50 \
    valgrind --quiet --leak-check=full --show-leak-kinds=definite,indirect,possible \
    --errors-for-leak-kinds=definite,indirect,possible --error-exitcode=1 build/native/tests/unload_tests

echo "== building address/undefined sanitizer tests"
bash scripts/build.sh asan
for t in $(find build/asan/tests -name '*_tests' -type f -perm -u+x | sort); do
    case "$(basename "$t")" in vst_stress_tests | editor_stress_tests | x11_stress_tests) continue ;; esac # below
    run_suite "asan $(basename "$t")" $x env ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 "$t"
done

echo "== building thread sanitizer stress tests"
bash scripts/build.sh tsan
for t in vst_stress_tests editor_stress_tests x11_stress_tests; do
    run_suite "tsan $t" $x env TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
        "$(find build/tsan/tests -name "$t" -type f | head -n 1)"
done

echo "== building Windows"
bash scripts/build.sh win
export WINEPREFIX="$root/build/wineprefix"
export WINEDEBUG=-all
wine=/usr/lib/wine/wine64
rm -rf "$WINEPREFIX"
for t in $(find build/win/tests -name '*_tests.exe' -type f | sort); do
    run_suite "windows $(basename "$t")" xvfb-run -a "$wine" "$t"
done
# The scale test again on a screen at 192 DPI (200 %), in a prefix of its own:
# Wine reads LogPixels when a process starts, and the registry is written when
# the prefix's server ends.
prefix200="$root/build/wineprefix-200"
rm -rf "$prefix200"
run_suite "windows win32_scale_tests at 192 DPI" env WINEPREFIX="$prefix200" TARNWELL_EXPECT_SCALE=2 bash -c '
    "$1" reg add "HKCU\\Control Panel\\Desktop" /v LogPixels /t REG_DWORD /d 192 /f && wineserver -w &&
    xvfb-run -a "$1" build/win/tests/win32_scale_tests.exe' scale "$wine"
if [ -x build/native/tests/windows_checks ]; then
    run_suite "windows_checks" env TARNWELL_WIN_BUILD="$root/build/win" TARNWELL_NATIVE_BUILD="$root/build/native" \
        TARNWELL_WINE="$wine" build/native/tests/windows_checks
fi

echo
if [ "${#failures[@]}" -gt 0 ]; then
    echo "failing suites: ${failures[*]}"
fi
echo "Tests: $passed passed, $failed failed"
[ "$failed" -eq 0 ] && [ "${#failures[@]}" -eq 0 ]
