#!/usr/bin/env bash
# Makes the README's pictures from a capture run: docs/screenshot.png (one refresh at 1600 x 1200 in
# exact 5 x 6 blocks) and docs/show.gif (three one-second clips, every third refresh, 320 x 200).
# Deterministic for a given build and ffmpeg; run by hand after ./run has built the program:
#     tools/readme/make_pictures.sh [path/to/firstlight]
set -eu
cd "$(dirname "$0")/../.."
program=${1:-build/firstlight}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$program" --capture "$work/cap" --no-sound 2>/dev/null

# The torus under the first text page: banner, text and a shaded mesh in one picture.
ffmpeg -v error -y -i "$work/cap/000680.png" \
    -vf "scale=1600:1200:flags=neighbor,split[a][b];[a]palettegen=reserve_transparent=0[p];[b][p]paletteuse=dither=none" \
    docs/screenshot.png

# The torus, the disc fan and the line swarm, one second each, every third refresh (70/3 per second).
for first in 640 2880 5720; do
    ffmpeg -v error -y -framerate 70 -start_number "$first" -i "$work/cap/%06d.png" -frames:v 70 \
        -pix_fmt rgb24 -f rawvideo - >>"$work/clips.rgb"
done
ffmpeg -v error -y -f rawvideo -pix_fmt rgb24 -s 320x200 -framerate 70 -i "$work/clips.rgb" \
    -vf "select='not(mod(n\,3))',setpts=N/(70/3)/TB,split[a][b];[a]palettegen=stats_mode=full[p];[b][p]paletteuse=dither=none:diff_mode=rectangle" \
    -loop 0 docs/show.gif
ls -l docs/screenshot.png docs/show.gif
