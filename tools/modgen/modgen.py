#!/usr/bin/env python3
"""Writes data/module.s3m from the score in tools/modgen/score.txt and the synthesised samples.

Usage: tools/modgen/modgen.py [score.txt] [out.s3m]
Deterministic: the same score gives the same file, byte for byte.

Score format (one statement per line; '#' after a blank or at the line start opens a comment):
  title <text>                      song title (at most 27 characters)
  speed N / tempo N / global N      initial speed, tempo, global volume
  channels 0x00 0x09 ...            channel settings of the used channels
  order 0 1 2 ...                   the order list; 'end' writes 0xFF
  phrase NAME: tokens...            a reusable run of rows
  pattern N                         starts pattern N (64 rows)
  C INSTR: tokens...                rows for channel C, appended to what the channel has so far;
                                    INSTR is the instrument of notes that name none
  C echo of S delay D vol V [as INSTR] [shift N]
                                    channel C repeats the notes of channel S, D rows later, at
                                    volume V, optionally on another instrument, N semitones up

Tokens, one per row:
  .                 empty row
  A-4 C#5           a note (octave 0..7)
  ==                note off
  /name             instrument (after a note, or alone)
  v32               volume 0..64
  J37 D04 ...       effect letter and two hex digits
  written together: C#5/bellv40H24 is C#5 on instrument bell at volume 40 with vibrato H24
  $name             the rows of a phrase; $name+5 transposes its notes 5 semitones up, and
                    $namev24 (or $name+5v24) plays its notes at volume 24 (notes with a
                    volume of their own are scaled by 24/64)
  any token*N       repeats the token (or the phrase) N times
"""
import os
import re
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import instruments  # noqa: E402

ROWS = 64
INSTRUMENT_SLOTS = 31
NOTE_NAMES = ["C-", "C#", "D-", "D#", "E-", "F-", "F#", "G-", "G#", "A-", "A#", "B-"]
TOKEN_RE = re.compile(
    r"^(?P<note>[A-G][-#][0-7]|==)?(?:/(?P<inst>[a-z]+?))?(?:v(?P<vol>\d\d?))?"
    r"(?P<fx>[A-Z][0-9A-F]{2})?$")


class ScoreError(Exception):
    pass


class Cell:
    __slots__ = ("note", "inst", "vol", "cmd", "param")

    def __init__(self, note=None, inst=None, vol=None, cmd=None, param=None):
        self.note, self.inst, self.vol, self.cmd, self.param = note, inst, vol, cmd, param

    def copy(self):
        return Cell(self.note, self.inst, self.vol, self.cmd, self.param)

    def empty(self):
        return self.note is None and self.inst is None and self.vol is None and self.cmd is None


def note_number(text):
    """Semitones from C-0, or -1 for note off."""
    if text == "==":
        return -1
    name = text[:2]
    if name not in NOTE_NAMES:
        raise ScoreError(f"bad note {text}")
    return int(text[2]) * 12 + NOTE_NAMES.index(name)


class Score:
    def __init__(self):
        self.title = "untitled"
        self.speed, self.tempo, self.global_volume = 6, 125, 64
        self.channels = []
        self.order = []
        self.phrases = {}
        self.patterns = {}          # number -> {channel: [Cell]}
        self.echoes = {}            # number -> [(channel, source, delay, volume)]


def parse_token(token, default_inst, names, where):
    repeat = 1
    if "*" in token:
        token, count = token.rsplit("*", 1)
        if not count.isdigit() or int(count) < 1:
            raise ScoreError(f"{where}: bad repeat count in {token}*{count}")
        repeat = int(count)
    if token == ".":
        return [Cell() for _ in range(repeat)]
    m = TOKEN_RE.match(token)
    if not m or not token:
        raise ScoreError(f"{where}: cannot read token '{token}'")
    cell = Cell()
    if m.group("note"):
        cell.note = note_number(m.group("note"))
        if cell.note >= 0:
            cell.inst = default_inst
    if m.group("inst"):
        inst = m.group("inst")
        if inst not in names:
            raise ScoreError(f"{where}: unknown instrument '{inst}'")
        cell.inst = inst
    if m.group("vol"):
        cell.vol = int(m.group("vol"))
        if cell.vol > 64:
            raise ScoreError(f"{where}: volume {cell.vol} above 64")
    if m.group("fx"):
        cell.cmd = ord(m.group("fx")[0]) - ord("A") + 1
        cell.param = int(m.group("fx")[1:], 16)
    return [cell.copy() for _ in range(repeat)]


def expand(tokens, default_inst, score, names, where, depth=0):
    if depth > 8:
        raise ScoreError(f"{where}: phrases nest too deeply")
    cells = []
    for token in tokens:
        if token.startswith("$"):
            m = re.match(r"^\$([a-z0-9_]+?)([+-]\d+)?(?:v(\d\d?))?(?:\*(\d+))?$", token)
            if not m or m.group(1) not in score.phrases:
                raise ScoreError(f"{where}: unknown phrase in '{token}'")
            shift = int(m.group(2) or 0)
            volume = int(m.group(3)) if m.group(3) else None
            if volume is not None and volume > 64:
                raise ScoreError(f"{where}: volume {volume} above 64")
            body = expand(score.phrases[m.group(1)], default_inst, score, names, where, depth + 1)
            for _ in range(int(m.group(4) or 1)):
                for cell in body:
                    c = cell.copy()
                    if c.note is not None and c.note >= 0:
                        c.note += shift
                        if not 0 <= c.note < 96:
                            raise ScoreError(f"{where}: '{token}' transposes a note out of range")
                        if volume is not None:
                            c.vol = volume if c.vol is None else (c.vol * volume + 32) // 64
                    cells.append(c)
        else:
            cells.extend(parse_token(token, default_inst, names, where))
    return cells


def parse_score(text, names):
    score = Score()
    current = None
    for number, raw in enumerate(text.splitlines(), 1):
        where = f"score line {number}"
        line = re.sub(r"(^|\s)#.*", "", raw).strip()
        if not line:
            continue
        word, _, rest = line.partition(" ")
        rest = rest.strip()
        if word == "title":
            score.title = rest
        elif word in ("speed", "tempo", "global"):
            value = int(rest, 0)
            setattr(score, {"speed": "speed", "tempo": "tempo", "global": "global_volume"}[word], value)
        elif word == "channels":
            score.channels = [int(v, 0) for v in rest.split()]
        elif word == "order":
            score.order = [0xFF if v == "end" else int(v) for v in rest.split()]
        elif word == "phrase":
            name, _, body = rest.partition(":")
            score.phrases[name.strip()] = body.split()
        elif word == "pattern":
            current = int(rest)
            score.patterns[current] = {}
            score.echoes[current] = []
        elif word.isdigit():
            if current is None:
                raise ScoreError(f"{where}: channel rows outside a pattern")
            channel = int(word)
            m = re.match(r"^echo of (\d+) delay (\d+) vol (\d+)(?: as ([a-z]+))?(?: shift ([+-]?\d+))?$", rest)
            if m:
                as_inst = m.group(4)
                if as_inst is not None and as_inst not in names:
                    raise ScoreError(f"{where}: unknown instrument '{as_inst}'")
                score.echoes[current].append((channel, int(m.group(1)), int(m.group(2)), int(m.group(3)),
                                              as_inst, int(m.group(5) or 0)))
                continue
            inst, _, body = rest.partition(":")
            inst = inst.strip()
            if inst not in names:
                raise ScoreError(f"{where}: unknown instrument '{inst}'")
            cells = expand(body.split(), inst, score, names, where)
            score.patterns[current].setdefault(channel, []).extend(cells)
        else:
            raise ScoreError(f"{where}: unknown statement '{word}'")
    for p, tracks in score.patterns.items():
        for channel, cells in tracks.items():
            if len(cells) != ROWS:
                raise ScoreError(f"pattern {p} channel {channel}: {len(cells)} rows, not {ROWS}")
        for channel, source, delay, volume, as_inst, shift in score.echoes[p]:
            src = tracks.get(source)
            if src is None:
                raise ScoreError(f"pattern {p}: echo of empty channel {source}")
            echo = [Cell() for _ in range(ROWS)]
            for row, cell in enumerate(src):
                if row + delay < ROWS and cell.note is not None:
                    if cell.note < 0:
                        c = Cell(cell.note)
                    else:
                        c = Cell(cell.note + shift, as_inst or cell.inst, volume)
                    if cell.cmd in (7, 8):   # keep slides into notes and vibrato
                        c.cmd, c.param = cell.cmd, cell.param
                    echo[row + delay] = c
            tracks[channel] = echo
    return score


def pack_pattern(tracks, inst_numbers):
    body = bytearray()
    for row in range(ROWS):
        for channel in sorted(tracks):
            cell = tracks[channel][row]
            if cell.empty():
                continue
            what = channel
            if cell.note is not None or cell.inst is not None:
                what |= 0x20
            if cell.vol is not None:
                what |= 0x40
            if cell.cmd is not None:
                what |= 0x80
            body.append(what)
            if what & 0x20:
                if cell.note is None:
                    body.append(0xFF)
                elif cell.note < 0:
                    body.append(0xFE)
                else:
                    body.append(((cell.note // 12) << 4) | (cell.note % 12))
                body.append(inst_numbers[cell.inst] if cell.inst else 0)
            if what & 0x40:
                body.append(cell.vol)
            if what & 0x80:
                body += bytes((cell.cmd, cell.param))
        body.append(0)
    return struct.pack("<H", len(body) + 2) + bytes(body)


def pad16(buf):
    buf += bytes(-len(buf) % 16)


SILENCE = 0x80  # an unsigned 8-bit sample at rest


def sample_tail(data, loop):
    """Bytes after a sample up to the next paragraph, at least one: the card's interpolation reads
    the byte after a sample's end, so a one-shot sample is followed by its silence and a looping
    one by the start of its loop."""
    count = -(len(data) + 1) % 16 + 1
    if not loop:
        return bytes([SILENCE]) * count
    cycle = data[loop[0]:loop[1]]
    return (cycle * (count // len(cycle) + 1))[:count]


def check_tails(image, samples, offsets):
    for s, at in zip(samples, offsets):
        after = image[at + len(s.data)]
        wanted = image[at + s.loop[0]] if s.loop else SILENCE
        if after != wanted:
            raise ScoreError(f"sample {s.name}: the byte after its end is 0x{after:02X}, not 0x{wanted:02X}")


def text_field(text, size):
    data = text.encode("ascii")[:size - 1]
    return data + bytes(size - len(data))


def write_module(score, samples):
    inst_numbers = {s.name: i + 1 for i, s in enumerate(samples)}
    pattern_count = max(score.patterns) + 1
    order = list(score.order)
    if len(order) % 2:
        order.append(0xFF)

    out = bytearray(0x60)
    out[0x00:0x1C] = text_field(score.title, 28)
    out[0x1C] = 0x1A
    out[0x1D] = 16
    struct.pack_into("<HHHHHH", out, 0x20, len(order), INSTRUMENT_SLOTS, pattern_count, 0, 0x1320, 2)
    out[0x2C:0x30] = b"SCRM"
    out[0x30] = score.global_volume
    out[0x31] = score.speed
    out[0x32] = score.tempo
    out[0x33] = 0xB0            # stereo, master volume 48
    out[0x34] = 16
    out[0x35] = 0xFC            # a pan table follows the parapointers
    settings = score.channels + [0xFF] * (32 - len(score.channels))
    out[0x40:0x60] = bytes(settings)
    out += bytes(order)
    inst_table = len(out)
    out += bytes(2 * INSTRUMENT_SLOTS)
    pattern_table = len(out)
    out += bytes(2 * pattern_count)
    # Pans as the player sets them: 3 for left-hand channels, 12 for right-hand ones.
    pans = bytearray(32)
    for ch, setting in enumerate(settings):
        if setting != 0xFF:
            pans[ch] = 0x20 | (12 if (setting & 0x7F) >= 8 else 3)
    out += pans
    pad16(out)

    headers = []
    for slot in range(INSTRUMENT_SLOTS):
        struct.pack_into("<H", out, inst_table + 2 * slot, len(out) // 16)
        headers.append(len(out))
        out += bytes(0x50)
    for p in range(pattern_count):
        struct.pack_into("<H", out, pattern_table + 2 * p, len(out) // 16)
        out += pack_pattern(score.patterns.get(p, {}), inst_numbers)
        pad16(out)

    offsets = []
    for slot in range(INSTRUMENT_SLOTS):
        h = headers[slot]
        if slot >= len(samples):
            # An empty slot: type 0, no data; the usual C4 rate, so nothing divides by 0.
            struct.pack_into("<I", out, h + 0x20, instruments.C4_RATE)
            continue
        s = samples[slot]
        para = len(out) // 16
        out[h] = 1
        out[h + 0x01:h + 0x0D] = text_field(s.dos_name, 12)
        out[h + 0x0D] = para >> 16
        loop_start, loop_end = s.loop if s.loop else (0, 0)
        struct.pack_into("<HIIIBBBBI", out, h + 0x0E, para & 0xFFFF, len(s.data), loop_start, loop_end,
                         s.volume, 0, 0, 1 if s.loop else 0, s.c4_rate)
        out[h + 0x30:h + 0x4C] = text_field(s.name, 28)
        out[h + 0x4C:h + 0x50] = b"SCRS"
        data = bytes((v + 0x80) & 0xFF for v in s.data)
        offsets.append(len(out))
        out += data
        if slot == len(samples) - 1:
            # The card loader copies 512 bytes past each sample; after the last one they
            # repeat its cycle, so the card's interpolation across the loop end stays clean.
            out += (data * (504 // len(data) + 1))[:504]
            pad16(out)
        else:
            out += sample_tail(data, s.loop)
    check_tails(out, samples, offsets)
    return bytes(out)


def main(argv):
    here = os.path.dirname(os.path.abspath(__file__))
    score_path = argv[1] if len(argv) > 1 else os.path.join(here, "score.txt")
    out_path = argv[2] if len(argv) > 2 else os.path.join(here, "..", "..", "data", "module.s3m")
    try:
        with open(score_path, encoding="utf-8") as f:
            text = f.read()
    except OSError as e:
        print(f"modgen: cannot read {score_path}: {e.strerror}", file=sys.stderr)
        return 1
    samples = instruments.build_samples()
    try:
        score = parse_score(text, {s.name for s in samples})
    except (ScoreError, ValueError) as e:
        print(f"modgen: {e}", file=sys.stderr)
        return 1
    image = write_module(score, samples)
    with open(out_path, "wb") as f:
        f.write(image)
    print(f"modgen: wrote {out_path}, {len(image)} bytes")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
