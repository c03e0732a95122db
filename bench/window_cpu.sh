#!/usr/bin/env bash
# CPU of the whole firstlight process while it shows the demo in a window under Xvfb (a display
# without a GPU: OpenGL there is Mesa's software rasteriser), as a percentage of one core.
#   bench/window_cpu.sh [SECONDS] [firstlight options...]
# Measures from 3 s after start (the window is open) for SECONDS (default 20), once with the way of
# drawing the program chooses there (the window's surface, enlarged on the CPU), and for comparison
# with SDL's software renderer and with SDL's OpenGL renderer forced.
# Needs Xvfb (apt-get install xvfb). Run after ./test or ./run has built.
set -eu
cd "$(dirname "$0")/.."
program=${FL_PROGRAM:-./build/firstlight}
seconds=20
if [ $# -gt 0 ] && [[ $1 =~ ^[0-9]+$ ]]; then
    seconds=$1
    shift
fi
command -v Xvfb >/dev/null || { echo "bench/window_cpu.sh: needs Xvfb (apt-get install xvfb)" >&2; exit 1; }
[ -x "$program" ] || { echo "bench/window_cpu.sh: build first (./test or ./run)" >&2; exit 1; }

display=:$((90 + RANDOM % 400))
Xvfb "$display" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null || true' EXIT
sleep 1
ticks_per_second=$(getconf CLK_TCK)

cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }

measure() {
    local label=$1
    shift
    env "$@" DISPLAY="$display" ULTRASND=220,1,1,11,7 "$program" --silent "${options[@]}" </dev/null >/dev/null 2>&1 &
    local pid=$!
    sleep 3
    local start
    start=$(cpu_ticks "$pid")
    sleep "$seconds"
    local end
    end=$(cpu_ticks "$pid")
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    awk -v l="$label" -v t=$((end - start)) -v hz="$ticks_per_second" -v s="$seconds" \
        'BEGIN { printf "%-34s %5.1f %% of one core\n", l, 100.0 * t / hz / s }'
}

options=("$@")
echo "firstlight ${options[*]:-} under Xvfb 1920x1080, ${seconds} s of the show:"
measure "as firstlight chooses"
measure "SDL's software renderer" SDL_RENDER_DRIVER=software SDL_FRAMEBUFFER_ACCELERATION=0
measure "SDL's OpenGL renderer (llvmpipe)" SDL_RENDER_DRIVER=opengl
