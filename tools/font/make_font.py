#!/usr/bin/env python3
"""Draws the demo's 24 x 24 capitals from stroke outlines with round caps and writes

  data/font.bin          58 glyphs for the codes 0x21..0x5A, 576 bytes each, row-major,
                         0 transparent and 0xFF ink (33,408 bytes)
  data/font-preview.png  every glyph, and a line of sample text, as a person sees them

Every stroke is a polyline (arcs are sampled) of one pen width, so the weight is even and every end
and corner is round. A pixel is ink when at least half of its 4 x 4 sample points lie within the
pen. Run by hand: python3 tools/font/make_font.py
"""
import math
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, ".."))
from png_indexed import write_indexed_png  # noqa: E402

CELL = 24
FIRST, COUNT = 0x21, 58
PEN = 2.5                 # pen radius: strokes are 5 pixels wide
# Stroke centre lines: ink spans columns 1..20 and rows 1..23; columns 22 and 23 stay empty.
# Centres sit on half pixels so that a 5-pixel stroke covers whole pixels.
L, R, CX = 3.5, 18.5, 11.0
T, B, M = 3.5, 21.5, 12.5
RX = (R - L) / 2          # 8
RY = (B - T) / 2          # 9.5
CY = (T + B) / 2          # 12.5

# Characters that draw nothing: the pages use '.', ':' and the others as silent characters.
BLANK = set("$%&'()*+-./0123456789:;<=>@W")


def arc(cx, cy, rx, ry, a0, a1, steps=None):
    """Points of an elliptic arc from angle a0 to a1 (degrees, counter-clockwise as seen on the
    screen: 0 is right, 90 is up)."""
    if steps is None:
        steps = max(4, int(abs(a1 - a0) / 10))
    pts = []
    for i in range(steps + 1):
        a = math.radians(a0 + (a1 - a0) * i / steps)
        pts.append((cx + rx * math.cos(a), cy - ry * math.sin(a)))
    return pts


def bowl(x0, y0, y1, xr):
    """From (x0, y0) right, round a half circle of the bowl's height, back left to (x0, y1)."""
    r = (y1 - y0) / 2
    return [(x0, y0)] + arc(xr - r, y0 + r, r, r, 90, -90) + [(x0, y1)]


def dot(x, y):
    return [(x, y), (x, y)]


# Each glyph: a list of strokes; a stroke is a list of points, or (points, pen radius).
GLYPHS = {
    "A": [[(L, B)] + arc(CX, T + RX, RX, RX, 180, 0) + [(R, B)], [(L, 14), (R, 14)]],
    "B": [[(L, T), (L, B)], bowl(L, T, M, R - 1), bowl(L, M, B, R)],
    "C": [arc(CX, CY, RX, RY, 45, 315)],
    "D": [[(L, T)] + bowl(L, T, B, R) + [(L, T)]],
    "E": [[(R, T), (L, T), (L, B), (R, B)], [(L, M), (R - 2, M)]],
    "F": [[(R, T), (L, T), (L, B)], [(L, M), (R - 2, M)]],
    "G": [arc(CX, CY, RX, RY, 45, 360), [(R, CY), (CX + 1, CY)]],
    "H": [[(L, T), (L, B)], [(R, T), (R, B)], [(L, M), (R, M)]],
    "I": [[(CX, T), (CX, B)]],
    "J": [[(R, T)] + arc(CX, B - RX, RX, RX, 0, -180) + [(L, B - RX - 1)]],
    "K": [[(L, T), (L, B)], [(R, T), (L + 1, M + 1)], [(CX - 1, M - 1), (R, B)]],
    "L": [[(L, T), (L, B), (R, B)]],
    "M": [[(L, B), (L, T), (CX, M + 3), (R, T), (R, B)]],
    "N": [[(L, B), (L, T), (R, B), (R, T)]],
    "O": [arc(CX, CY, RX, RY, 0, 360)],
    "P": [[(L, B), (L, T)] + bowl(L, T, M + 1, R)],
    "Q": [arc(CX, CY, RX, RY, 0, 360), [(CX + 2, 15.5), (R + 0.5, B)]],
    "R": [[(L, B), (L, T)] + bowl(L, T, M + 1, R), [(CX, M + 1), (R, B)]],
    "S": [arc(CX, T + 4.5, RX - 0.5, 4.5, 30, 270) + arc(CX, B - 5, RX, 5, 90, -150)],
    "T": [[(L, T), (R, T)], [(CX, T), (CX, B)]],
    "U": [[(L, T)] + arc(CX, B - RX, RX, RX, 180, 360) + [(R, T)]],
    "V": [[(L, T), (CX, B), (R, T)]],
    "X": [[(L, T), (R, B)], [(R, T), (L, B)]],
    "Y": [[(L, T), (CX, M + 1), (R, T)], [(CX, M + 1), (CX, B)]],
    "Z": [[(L, T), (R, T), (L, B), (R, B)]],
    "!": [[(CX, T), (CX, B - 7)], dot(CX, B)],
    "?": [arc(CX, T + 5, RX - 1, 5, 160, -60) + [(CX, B - 7)], dot(CX, B)],
    ",": [(dot(CX - 1, B - 1), 2.3), ([(CX - 1, B - 1), (CX - 3, B + 1.5)], 1.5)],
    # Opening and closing quotation marks, in the upper third of the cell.
    '"': [(dot(x, 5.4), 2.3) for x in (CX - 4, CX + 4)]
         + [([(x, 5.4), (x + 2, 1.5)], 1.5) for x in (CX - 4, CX + 4)],
    "#": [(dot(x, 2.6), 2.3) for x in (CX - 4, CX + 4)]
         + [([(x, 2.6), (x - 2, 6.1)], 1.5) for x in (CX - 4, CX + 4)],
}


def segment_distance(px, py, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    length2 = dx * dx + dy * dy
    t = 0.0 if length2 == 0 else max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / length2))
    ex, ey = px - (ax + t * dx), py - (ay + t * dy)
    return math.sqrt(ex * ex + ey * ey)


def rasterise(strokes):
    segments = []
    for stroke in strokes:
        pts, pen = stroke if isinstance(stroke, tuple) else (stroke, PEN)
        for a, b in zip(pts, pts[1:]):
            segments.append((a[0], a[1], b[0], b[1], pen))
    cell = [0] * (CELL * CELL)
    for y in range(CELL):
        for x in range(CELL):
            covered = 0
            for sy in range(4):
                for sx in range(4):
                    px, py = x + (sx + 0.5) / 4, y + (sy + 0.5) / 4
                    if any(segment_distance(px, py, *s[:4]) <= s[4] for s in segments):
                        covered += 1
            cell[y * CELL + x] = 0xFF if covered >= 8 else 0
    drop_stray_pixels(cell)
    return cell


def drop_stray_pixels(cell):
    """An ink pixel with no ink beside, above or below it is sampling noise."""
    copy = list(cell)
    for y in range(CELL):
        for x in range(CELL):
            if copy[y * CELL + x] and not any(
                    0 <= x + dx < CELL and 0 <= y + dy < CELL and copy[(y + dy) * CELL + x + dx]
                    for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1))):
                cell[y * CELL + x] = 0


def check(font):
    for g in range(COUNT):
        cell = font[g * 576:(g + 1) * 576]
        ch = chr(FIRST + g)
        if any(cell[r * CELL + k] for r in range(CELL) for k in (22, 23)):
            sys.exit("make_font: ink in column 22 or 23 of %r" % ch)
        if (ch in BLANK) != (not any(cell)):
            sys.exit("make_font: %r is %s" % (ch, "inked" if any(cell) else "empty"))


def write_preview(path, font):
    # Palette: 0 dark field (entry 18), 1 shadow, 4 ink, as the demo shows them.
    six = {0: (8, 9, 16), 1: (34, 5, 22), 2: (4, 5, 9), 4: (62, 62, 41)}
    pal = [tuple((v << 2) | (v >> 4) for v in six.get(i, (0, 0, 0))) for i in range(256)]
    cols, scale, pad = 10, 2, 4
    lines = ["FIRSTLIGHT", "THE QUICK", "BRAVE FOX,", "\"JUMPS# ?!", "ZAXY KEG V"]
    rows = (COUNT + cols - 1) // cols
    grid_w = cols * (CELL + pad) + pad
    w = max(grid_w, 10 * CELL) * scale
    h = (rows * (CELL + pad) + pad + len(lines) * 28 + pad) * scale
    px = bytearray(w * h)

    def plot(x, y, c):
        for dy in range(scale):
            for dx in range(scale):
                px[(y * scale + dy) * w + x * scale + dx] = c

    def glyph(code, ox, oy, shadow):
        if code == 0x20:
            return
        cell = font[(code - FIRST) * 576:(code - FIRST + 1) * 576]
        for r in range(CELL):
            for k in range(CELL):
                if cell[r * CELL + k]:
                    if shadow:
                        plot(ox + k + 1, oy + r + 1, 1)
                    plot(ox + k, oy + r, 4)

    for g in range(COUNT):
        ox, oy = pad + (g % cols) * (CELL + pad), pad + (g // cols) * (CELL + pad)
        for r in range(CELL):
            for k in range(CELL):
                plot(ox + k, oy + r, 2)  # the cell, so empty glyphs show as empty boxes
        glyph(FIRST + g, ox, oy, False)
    top = rows * (CELL + pad) + pad
    for i, line in enumerate(lines):
        for j, ch in enumerate(line.ljust(10)):
            glyph(ord(ch), pad + j * CELL, top + i * 28, True)
    write_indexed_png(path, w, h, px, pal)


def main():
    data = os.path.join(HERE, "..", "..", "data")
    font = bytearray(COUNT * 576)
    for g in range(COUNT):
        ch = chr(FIRST + g)
        if ch in GLYPHS:
            font[g * 576:(g + 1) * 576] = bytes(rasterise(GLYPHS[ch]))
        elif ch not in BLANK:
            sys.exit("make_font: no strokes for %r" % ch)
    check(font)
    with open(os.path.join(data, "font.bin"), "wb") as f:
        f.write(font)
    write_preview(os.path.join(data, "font-preview.png"), font)


if __name__ == "__main__":
    main()
