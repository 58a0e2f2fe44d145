#!/usr/bin/env bash
# Measures tarnwell-play on a JACK dummy server at 64 and 256 frames per period:
# the latency from the capture port through Tarnwell to the playback port, as
# the ports report it, and the server's DSP load with and without Tarnwell
# playing, averaged over TARNWELL_BENCH_SECONDS (default 10) each.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
play="$root/build/native/tools/play/tarnwell-play"
[ -x "$play" ] || bash "$root/scripts/build.sh" native
seconds="${TARNWELL_BENCH_SECONDS:-10}"
rate=48000
work="$(mktemp -d)"
jackd_pid=""
play_pid=""
cleanup() {
    [ -n "$play_pid" ] && kill "$play_pid" 2>/dev/null && wait "$play_pid" 2>/dev/null
    [ -n "$jackd_pid" ] && kill "$jackd_pid" 2>/dev/null && wait "$jackd_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

# The average of jack_cpu_load's once-a-second reports over the measuring time.
dsp_load() {
    { timeout "$seconds" jack_cpu_load 2>/dev/null || true; } |
        awk '/DSP load/ { gsub("%", "", $4); sum += $4; n++ } END { if (n) printf "%.2f%%", sum / n; else print "?" }'
}

# "min max" of a port's latency in one direction, from jack_lsp -l.
latency() {
    jack_lsp -l "$1" 2>/dev/null | awk -v dir="$2" '$1 == "port" && $2 == dir { print $6, $7 }'
}

echo "tarnwell-play on the JACK dummy server, $rate Hz ($(nproc) cores: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'))"
for period in 64 256; do
    server="tarnwell-bench-$$-$period"
    export JACK_DEFAULT_SERVER="$server"
    jackd --no-realtime -n "$server" -d dummy -r "$rate" -p "$period" >"$work/jackd.log" 2>&1 &
    jackd_pid=$!
    jack_wait -w -t 10 >/dev/null 2>&1
    idle=$(dsp_load)

    XDG_CONFIG_HOME="$work/config" "$play" --no-gui --fresh --preset Dirty >"$work/play.log" 2>&1 &
    play_pid=$!
    for _ in $(seq 100); do grep -q "frames per period" "$work/play.log" && break; sleep 0.1; done
    busy=$(dsp_load)
    read -r cmin cmax <<<"$(latency Tarnwell:out_left capture)"
    read -r pmin pmax <<<"$(latency Tarnwell:in playback)"
    xruns=$(grep -o 'xruns [0-9]*' "$work/play.log" | tail -n 1)

    kill "$play_pid"; wait "$play_pid" || true; play_pid=""
    kill "$jackd_pid"; wait "$jackd_pid" || true; jackd_pid=""
    total=$((cmax + pmax))
    printf '%4d frames (%.2f ms): latency in->out %d + %d = %d frames (%.2f ms); DSP load %s idle, %s with Tarnwell; %s\n' \
        "$period" "$(echo "1000 * $period / $rate" | bc -l)" "$cmax" "$pmax" "$total" \
        "$(echo "1000 * $total / $rate" | bc -l)" "$idle" "$busy" "$xruns"
done
