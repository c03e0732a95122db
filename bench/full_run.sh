#!/usr/bin/env bash
# Times whole capture runs of the demo (without and with pictures, with the card's music and
# silent) and reports how many times faster than real time they are, and the largest resident size.
# Run after ./test or ./run has built.
#
#   bench/full_run.sh                  time the runs
#   bench/full_run.sh --save DIR       also keep the full captures in DIR/music and DIR/silent
#   bench/full_run.sh --check DIR      also check the full captures against those kept in DIR
#
# FL_PROGRAM names another build of the demo; FL_CPUS (e.g. 0 or 0,1) pins the runs with taskset.
set -eu
cd "$(dirname "$0")/.."
program=${FL_PROGRAM:-./build/firstlight}
mode=${1:-}
keep=${2:-}
case "$mode" in
    "") ;;
    --save | --check) [ -n "$keep" ] || { echo "usage: $0 [--save DIR | --check DIR]" >&2; exit 2; } ;;
    *) echo "usage: $0 [--save DIR | --check DIR]" >&2; exit 2 ;;
esac
pin=()
[ -n "${FL_CPUS:-}" ] && pin=(taskset -c "$FL_CPUS")
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
status=0

measure() {
    local label=$1 sound=$2 kept=$3
    shift 3
    local log="$out/time.log"
    if [ "$sound" = music ]; then
        ULTRASND=220,1,1,11,7 /usr/bin/time -f "%e %U %S %M" -o "$log" "${pin[@]}" "$program" --capture "$out/run" "$@" \
            </dev/null >/dev/null
    else
        /usr/bin/time -f "%e %U %S %M" -o "$log" "${pin[@]}" "$program" --capture "$out/run" --no-sound "$@" \
            </dev/null >/dev/null
    fi
    read -r seconds user system rss_kb <"$log"
    local refreshes
    refreshes=$(($(wc -l <"$out/run/frames.tsv") - 1))
    awk -v l="$label" -v s="$seconds" -v u="$user" -v k="$system" -v n="$refreshes" -v m="$rss_kb" 'BEGIN {
        shown = n / 70.0;
        printf "%-28s %6d refreshes (%.1f s shown) in %.2f s (cpu %.2f s): %.0fx real time, max RSS %.1f MB\n",
               l, n, shown, s, u + k, (s > 0 ? shown / s : 0), m / 1024.0 }'
    if [ "$kept" = yes ] && [ "$mode" = --save ]; then
        mkdir -p "$keep" && rm -rf "${keep:?}/$sound" && mv "$out/run" "$keep/$sound"
    elif [ "$kept" = yes ] && [ "$mode" = --check ]; then
        python3 bench/same_capture.py "$keep/$sound" "$out/run" | tail -4 || status=1
    fi
    rm -rf "$out/run"
}

measure "music, no pictures" music no --refreshes 0:0
measure "silent, no pictures" silent no --refreshes 0:0
measure "music, every picture" music yes
measure "silent, every picture" silent yes
exit $status
