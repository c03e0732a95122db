#!/usr/bin/env python3
"""Interim background: banner, strip and the dark field in their colours."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(__file__), ".."))
from png_indexed import write_indexed_png  # noqa: E402

W, H = 320, 200
PALETTE_LOW = [(0, 0, 0), (34, 5, 22), (33, 5, 28), (52, 38, 26), (62, 62, 41), (63, 63, 63), (9, 6, 17),
               (62, 62, 41), (57, 51, 33), (52, 38, 26), (48, 25, 19), (43, 14, 15), (39, 9, 18), (34, 5, 22),
               (29, 1, 25), (22, 0, 25), (7, 5, 17), (9, 11, 19), (8, 9, 16)]


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "../../data/background.png")
    px = bytearray([18] * (W * H))
    for y in range(H):
        for x in range(67):
            px[y * W + x] = 7 + (y * 11) // H
        for x in range(305, 320):
            px[y * W + x] = 16 if (x + y) % 2 else 17
    # A few 18s in the strip.
    extra = 47686 - 238 * H
    for i in range(extra):
        px[(i * 7 % H) * W + 312] = 18
    pal = [tuple((v << 2) | (v >> 4) for v in c) for c in PALETTE_LOW] + [(0, 0, 0)] * (256 - len(PALETTE_LOW))
    write_indexed_png(out, W, H, px, pal)


if __name__ == "__main__":
    main()
