#!/usr/bin/env python3
"""Checks that two capture directories hold the same capture: the same files, frames.tsv and
audio.wav byte for byte, and every picture with the same header, palette and pixels (its PNG bytes
may differ when the encoder changed). Prints the sha256 of the non-picture files and what differs;
exits 1 on any difference."""
import hashlib
import os
import struct
import sys
import zlib


def chunks(data):
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG file")
    pos, found, idat = 8, [], b""
    while pos < len(data):
        (length,) = struct.unpack(">I", data[pos:pos + 4])
        kind = data[pos + 4:pos + 8]
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IDAT":
            idat += body
        else:
            found.append((kind, body))
    return found, idat


def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def unfiltered_rows(header, stream):
    """The pixel rows of an 8-bit (one byte per pixel) picture."""
    width, height = struct.unpack(">II", header[:8])
    rows, previous, pos = [], bytearray(width), 0
    for _ in range(height):
        kind, line = stream[pos], bytearray(stream[pos + 1:pos + 1 + width])
        pos += 1 + width
        for i in range(width):
            left = line[i - 1] if i else 0
            up = previous[i]
            upper_left = previous[i - 1] if i else 0
            predictor = (0, left, up, (left + up) // 2, paeth(left, up, upper_left))[kind]
            line[i] = (line[i] + predictor) & 0xFF
        rows.append(bytes(line))
        previous = line
    return rows


def same_picture(a, b):
    if a == b:
        return True
    chunks_a, idat_a = chunks(a)
    chunks_b, idat_b = chunks(b)
    if chunks_a != chunks_b:  # header, palette and the rest
        return False
    stream_a, stream_b = zlib.decompress(idat_a), zlib.decompress(idat_b)
    if stream_a == stream_b:
        return True
    header = dict(chunks_a)[b"IHDR"]
    return unfiltered_rows(header, stream_a) == unfiltered_rows(header, stream_b)


def main():
    if len(sys.argv) != 3:
        print("usage: same_capture.py REFERENCE_DIR CAPTURE_DIR", file=sys.stderr)
        return 2
    ref, got = sys.argv[1], sys.argv[2]
    names_ref, names_got = set(os.listdir(ref)), set(os.listdir(got))
    problems = []
    for name in sorted(names_ref ^ names_got):
        problems.append(f"{name}: only in {ref if name in names_ref else got}")
    pictures = byte_equal = 0
    for name in sorted(names_ref & names_got):
        with open(os.path.join(ref, name), "rb") as f:
            a = f.read()
        with open(os.path.join(got, name), "rb") as f:
            b = f.read()
        if name.endswith(".png"):
            pictures += 1
            byte_equal += a == b
            if not same_picture(a, b):
                problems.append(f"{name}: the pictures differ")
        else:
            print(f"{hashlib.sha256(b).hexdigest()}  {name}")
            if a != b:
                problems.append(f"{name}: the bytes differ")
    print(f"{pictures} pictures, {byte_equal} of them byte for byte the same")
    for p in problems[:20]:
        print(p)
    if problems:
        print(f"{len(problems)} differences", file=sys.stderr)
        return 1
    print("same capture")
    return 0


if __name__ == "__main__":
    sys.exit(main())
