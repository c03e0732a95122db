#!/usr/bin/env bash
# Times whole capture runs of the demo (without and with pictures) and reports how many times faster
# than real time they are, and the largest resident size. Run after ./test or ./run has built.
set -eu
cd "$(dirname "$0")/.."
program=./build/firstlight
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

measure() {
    local label=$1
    shift
    local log="$out/time.log"
    /usr/bin/time -f "%e %M" -o "$log" "$program" --capture "$out/run" "$@" </dev/null >/dev/null
    read -r seconds rss_kb <"$log"
    local refreshes
    refreshes=$(($(wc -l <"$out/run/frames.tsv") - 1))
    awk -v l="$label" -v s="$seconds" -v n="$refreshes" -v m="$rss_kb" 'BEGIN {
        shown = n / 70.0;
        printf "%-22s %6d refreshes (%.1f s shown) in %.2f s: %.0fx real time, max RSS %.1f MB\n",
               l, n, shown, s, (s > 0 ? shown / s : 0), m / 1024.0 }'
    rm -rf "$out/run"
}

measure "no pictures" --refreshes 0:0
measure "every picture"
