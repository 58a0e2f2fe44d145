#!/usr/bin/env bash
# Profiles tarnwell-bench --callgrind-run under callgrind: instructions per frame
# for the Dirty and the Clean channel, and every function the processing calls,
# with how often per block. A function called about once per frame or more is a
# call inside the per-sample loop.
#
# Usage: callgrind.sh BENCH_BINARY [OUTDIR [SECONDS]]
#   OUTDIR   where the profiles go (default: a new folder under /tmp)
#   SECONDS  guitar signal processed per channel (default 2)
set -euo pipefail

bench=${1:?usage: callgrind.sh BENCH_BINARY [OUTDIR [SECONDS]]}
out=${2:-$(mktemp -d "${TMPDIR:-/tmp}/tarnwell-callgrind.XXXXXX")}
seconds=${3:-2}
command -v valgrind >/dev/null || { echo "callgrind.sh: valgrind is not installed" >&2; exit 1; }
[[ -x $bench ]] || { echo "callgrind.sh: $bench is not an executable" >&2; exit 1; }
mkdir -p "$out"
rm -f "$out"/callgrind.out*

# Uncompressed names, so the profiles can be read without callgrind's tools.
valgrind --tool=callgrind --compress-strings=no --compress-pos=no \
    --callgrind-out-file="$out/callgrind.out" \
    "$bench" --callgrind-run="$seconds" >"$out/run.txt" 2>"$out/valgrind.txt" \
    || { cat "$out/valgrind.txt" >&2; exit 1; }

status=0
while read -r _ phase _ frames _ blocks; do
    profile=$(grep -l -x "desc: Trigger: Client Request: $phase" "$out"/callgrind.out.* 2>/dev/null | head -n 1 || true)
    if [[ -z $profile ]]; then
        echo "callgrind.sh: no profile for phase $phase (built without valgrind/callgrind.h?)" >&2
        status=1
        continue
    fi
    ir=$(awk '/^summary:/ { print $2 }' "$profile")
    callgrind_annotate --inclusive=yes "$profile" >"$out/annotate-$phase.txt" 2>/dev/null || true
    echo "== $phase: $frames frames in $blocks blocks, profile $profile"
    awk -v ir="$ir" -v frames="$frames" \
        'BEGIN { printf "   %.1f instructions per frame (Ir %d, host path included)\n", ir / frames, ir }'
    echo "   calls made while processing (calls, calls per block, callee [its library]):"
    # cob= names the callee's library for the next calls= line only; without it
    # the callee lives in the caller's library (ob=).
    awk -v blocks="$blocks" -v frames="$frames" '
        /^ob=/ { ob = substr($0, 4); target = ob }
        /^cob=/ { target = substr($0, 5) }
        /^cfn=/ { callee = substr($0, 5) }
        /^calls=/ {
            split(substr($0, 7), field, " ")
            calls[callee] += field[1]
            n = split(target, part, "/")
            library[callee] = part[n]
            target = ob
        }
        END {
            for (f in calls) if (calls[f] > 0)
                printf "%12d %10.2f %s%s [%s]\n", calls[f], calls[f] / blocks, \
                       (calls[f] >= frames / 2 ? "PER-SAMPLE " : ""), f, library[f]
        }' "$profile" | sort -k1,1nr | sed 's/^/   /'
done < <(grep '^callgrind-phase ' "$out/run.txt")
echo "profiles and callgrind_annotate output in $out"
exit $status
