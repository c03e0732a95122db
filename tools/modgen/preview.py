#!/usr/bin/env python3
"""Preview renderer for data/module.s3m: a plain mixer that follows the module well enough to
judge the music before the real player and card are at hand.

Usage: tools/modgen/preview.py module.s3m out.wav [seconds]

It keeps the player's timing (ticks at half the card's timer 1 rate: 49.6 a second for tempo
125), its period and pitch arithmetic, its effects (A B C D E F G H J K L O Q S T), the card's
volume curve with fast ramps, and pans 3 and 12. It is a listening aid, not a reference.
"""
import math
import struct
import sys
import wave

OUT_RATE = 44100
CARD_RATE = 38587.5
FREQ_CONSTANT = 376764
PERIODS = [1712, 1616, 1524, 1440, 1356, 1280, 1208, 1140, 1076, 1016, 960, 907]
ARPEGGIO = [0xFFFF] + [round(65536 * 2 ** (-n / 12)) for n in range(1, 16)]
SINE = [0, 13, 25, 37, 49, 60, 71, 81, 91, 99, 106, 113, 118, 122, 126, 127, 127, 127, 126, 122,
        118, 113, 106, 99, 91, 81, 71, 60, 49, 37, 25, 13, 0, -13, -25, -37, -49, -60, -71, -81,
        -91, -99, -106, -113, -118, -122, -126, -127, -128, -127, -126, -122, -118, -113, -106,
        -99, -91, -81, -71, -60, -49, -37, -25, -13]
VOLUME_WORDS = [0x1770, 0x9C44, 0xA668, 0xAED0, 0xB250, 0xB5D0, 0xBA08, 0xBD40, 0xC050, 0xC380,
                0xC598, 0xC7A8, 0xC9C8, 0xCBD8, 0xCD68, 0xCEF0, 0xD080, 0xD1F8, 0xD300, 0xD408,
                0xD4F8, 0xD5F0, 0xD6F0, 0xD7F0, 0xD8F8, 0xD9E0, 0xDAF0, 0xDBE0, 0xDCD8, 0xDDD0,
                0xDEA0, 0xDF60, 0xE028, 0xE110, 0xE198, 0xE220, 0xE290, 0xE300, 0xE388, 0xE400,
                0xE470, 0xE4E8, 0xE560, 0xE5D8, 0xE650, 0xE6D0, 0xE748, 0xE7C8, 0xE848, 0xE8C0,
                0xE948, 0xE9A8, 0xEA28, 0xEAA8, 0xEB10, 0xEB98, 0xEBF8, 0xEC80, 0xECE8, 0xED70,
                0xEDD8, 0xEE40, 0xEE88, 0xEEF8, 0xEF40]
SILENCE = 0x17
CUT_LEVEL = 0x4E
# Ramp rate 0x3F: 63 steps of the 12-bit level per card sample.
RAMP_STEP = 63 * CARD_RATE / OUT_RATE


def gain_of(level12):
    e, m = level12 >> 8, level12 & 0xFF
    return 2.0 ** e * (256 + m) / 2.0 ** 24


GAINS = [gain_of(level) for level in range(4096)]


class Instrument:
    def __init__(self, image, offset):
        h = image[offset:offset + 0x50]
        para = struct.unpack_from("<H", h, 0x0E)[0]
        self.length, self.loop_start, self.loop_end = struct.unpack_from("<HxxHxxHxx", h, 0x10)
        if not h[0x1F] & 1:
            self.loop_start = self.loop_end = 0
        self.volume = h[0x1C]
        self.c2spd = struct.unpack_from("<H", h, 0x20)[0]
        raw = image[para * 16:para * 16 + self.length + 1]
        self.data = [(b - 128) / 128.0 for b in raw] + [0.0]
        self.looping = self.loop_start != self.loop_end
        self.end = self.loop_end if self.looping else self.length


class Voice:
    def __init__(self, pan):
        self.inst = None
        self.pos = 0.0
        self.step = 0.0
        self.level = SILENCE << 4
        self.target = SILENCE << 4
        self.left = math.cos(pan / 15 * math.pi / 2)
        self.right = math.sin(pan / 15 * math.pi / 2)
        self.stop_after_ramp = False

    def set_period(self, period):
        if period > 5:
            self.step = (FREQ_CONSTANT // period) / 1024 * CARD_RATE / OUT_RATE

    def start(self, inst, offset):
        self.inst = inst if inst and inst.length else None
        self.pos = float(offset)
        self.stop_after_ramp = False

    def stop(self):
        self.inst = None

    def ramp(self, high_byte):
        self.target = high_byte << 4

    def render(self, left, right, count):
        inst = self.inst
        if inst is None:
            return
        data, end, pos, step = inst.data, inst.end, self.pos, self.step
        loop_len = inst.end - inst.loop_start
        level, target = self.level, self.target
        for i in range(count):
            if level != target:
                if level < target:
                    level = min(target, level + RAMP_STEP)
                else:
                    level = max(target, level - RAMP_STEP)
            ip = int(pos)
            if ip >= end:
                if not inst.looping:
                    self.inst = None
                    break
                pos -= loop_len
                ip = int(pos)
            nxt = data[ip + 1] if ip + 1 < end else (data[inst.loop_start] if inst.looping else 0.0)
            v = (data[ip] + (nxt - data[ip]) * (pos - ip)) * GAINS[int(level)]
            left[i] += v * self.left
            right[i] += v * self.right
            pos += step
        self.pos, self.level = pos, level


class Channel:
    def __init__(self):
        self.volume = 0
        self.instrument = 0
        self.period = 0
        self.porta_target = 0
        self.command = 0
        self.param = 0
        self.volslide = 0
        self.porta_speed = 0
        self.vibrato = 0
        self.vibrato_pos = 0
        self.vibrato_flags = 0
        self.arp_step = 0
        self.retrig = 0
        self.offset = 0
        self.pending = 0


class Player:
    def __init__(self, image):
        self.image = image
        self.order_count = struct.unpack_from("<H", image, 0x20)[0]
        ninst = image[0x22]
        npat = image[0x24]
        self.speed = image[0x31]
        self.tick_rate = image[0x32] * 50 // 125
        settings = image[0x40:0x60]
        self.channels_used = sum(1 for s in settings if s != 0xFF)
        self.order = list(image[0x60:0x60 + self.order_count])
        base = 0x60 + self.order_count
        self.instruments = [Instrument(image, struct.unpack_from("<H", image, base + 2 * i)[0] * 16)
                            for i in range(ninst)]
        base += 2 * ninst
        self.patterns = [struct.unpack_from("<H", image, base + 2 * i)[0] for i in range(npat)]
        self.ch = [Channel() for _ in range(32)]
        self.voices = [Voice(12 if (s != 0xFF and (s & 0x7F) >= 8) else 3) for s in settings]
        self.order_index = 0
        self.loop_state = self.loop_count = self.loop_row = self.loop_offset = self.loop_para = 0
        self.next_order()
        self.ticks_left = self.speed
        self.row_tick = False
        self.row_log = []

    def next_order(self):
        self.row = 0
        while True:
            if self.order_index >= self.order_count:
                self.order_index = 0
            p = self.order[self.order_index]
            self.order_index += 1
            if p == 0xFE:
                continue
            if p == 0xFF:
                self.order_index = 0
                continue
            break
        self.pattern = p
        self.pattern_para = self.patterns[p]
        self.offset = 2

    def period_of(self, note, inst):
        p = 133808 * PERIODS[note & 0x0F]
        shift = note >> 4
        if shift:
            last = (p >> (shift - 1)) & 1
            p = (p >> shift) + last
        return (p // self.instruments[inst].c2spd) & 0xFFFF

    def pitch(self, n, period):
        self.voices[n].set_period(period)

    def read_row(self):
        img = self.image
        self.row_tick = True
        for c in self.ch:
            c.command = 0
            c.arp_step = 0
            c.vibrato_flags &= ~1
        self.ticks_left = self.speed
        brk = False
        row_start = self.offset
        self.row_log.append((self.pattern, self.row))
        pos = self.pattern_para * 16 + self.offset
        while True:
            what = img[pos]
            pos += 1
            if what == 0:
                break
            n = what & 31
            c = self.ch[n]
            if what & 0x20:
                note, inst = img[pos], img[pos + 1]
                pos += 2
                porta = False
                if what & 0x80:
                    look = pos + (1 if what & 0x40 else 0)
                    porta = img[look] == 7
                if note == 0xFE:
                    c.pending |= 4
                else:
                    given = inst != 0
                    if given:
                        c.instrument = inst - 1
                    if not porta and note != 0xFF:
                        c.pending |= 1
                        c.offset = 0
                    c.pending |= 2
                    if note != 0xFF:
                        per = self.period_of(note, c.instrument)
                        c.porta_target = per
                        if not porta:
                            c.period = per
                    if given:
                        c.volume = self.instruments[c.instrument].volume
            if what & 0x40:
                c.volume = min(64, img[pos])
                pos += 1
                c.pending |= 2
            if what & 0x80:
                cmd, prm = img[pos], img[pos + 1]
                pos += 2
                c.command = cmd
                if prm:
                    c.param = prm
                brk |= self.row_effect(n, c, cmd, prm, row_start)
            else:
                c.command = 0
        for n, c in enumerate(self.ch):
            if c.vibrato_flags & 2 and not c.vibrato_flags & 1:
                c.vibrato_flags &= ~2
                c.vibrato_pos = 0
                if n < len(self.voices):
                    self.pitch(n, c.period)
        self.apply_notes()
        if self.loop_state & 3 == 3:
            self.loop_count -= 1
            if self.loop_count == 0:
                self.loop_state = 0
            else:
                self.loop_state &= ~2
                self.pattern_para = self.loop_para
                self.row = self.loop_row - 1
                pos = self.loop_para * 16 + self.loop_offset
        self.offset = pos - self.pattern_para * 16
        self.row += 1
        if self.row >= 64 or brk:
            self.next_order()

    def row_effect(self, n, c, cmd, prm, row_start):
        x, y = prm >> 4, prm & 15
        if cmd == 1:
            self.speed = prm
            c.command = 0
            self.ticks_left = self.speed
        elif cmd == 2:
            self.order_index = prm
            c.command = 0
            return True
        elif cmd == 3:
            c.command = 0
            return True
        elif cmd in (4, 11, 12):
            if prm:
                c.volslide = prm
            if cmd == 11:
                c.vibrato_flags |= 1
            if c.volslide == 0x0F:
                c.volume = max(0, c.volume - 15)
        elif cmd == 7:
            if prm:
                c.porta_speed = prm
        elif cmd == 8:
            c.vibrato_flags |= 1
            if prm:
                if x == 0:
                    c.vibrato = (c.vibrato & 0xF0) | y
                elif y == 0:
                    c.vibrato = (x << 4) | (c.vibrato & 0x0F)
                else:
                    c.vibrato = prm
        elif cmd == 15:
            c.offset = prm * 256
        elif cmd == 17:
            c.retrig = y
        elif cmd == 19:
            if x == 0xD:
                c.pending &= ~7
            elif x == 0xB:
                if y == 0:
                    self.loop_offset, self.loop_para, self.loop_row = row_start, self.pattern_para, self.row
                    self.loop_state |= 1
                else:
                    self.loop_state |= 2
                    if not self.loop_state & 4:
                        self.loop_count = y + 1
                        self.loop_state |= 4
        elif cmd == 20:
            self.tick_rate = prm * 50 // 125
            self.ticks_left = self.speed
        return False

    def apply_notes(self):
        for n in range(self.channels_used):
            c, v = self.ch[n], self.voices[n]
            if c.pending & 5:
                c.pending &= ~4
                v.stop()
            if c.pending & 1:
                c.pending &= ~1
                v.set_period(c.period)
                v.start(self.instruments[c.instrument], c.offset)
            if c.pending & 2:
                c.pending &= ~2
                v.ramp(VOLUME_WORDS[c.volume] >> 8)

    def tick(self):
        for n in range(self.channels_used):
            c = self.ch[n]
            if c.command:
                self.tick_effect(n, c)
        self.row_tick = False
        self.ticks_left = (self.ticks_left - 1) & 0xFFFF
        if self.ticks_left == 0:
            self.read_row()

    def tick_effect(self, n, c):
        v = self.voices[n]
        cmd = c.command
        x, y = c.param >> 4, c.param & 15
        if cmd in (4, 11, 12):
            if self.row_tick:
                return
            m = c.volslide
            mx, my = m >> 4, m & 15
            if m > 0xF0:
                c.volume -= my
                c.command = 0
            elif my == 0:
                c.volume += mx
            elif m <= 0x0F:
                c.volume -= my
            else:
                c.volume += mx
                c.command = 0
            c.volume = max(0, min(64, c.volume))
            v.ramp(VOLUME_WORDS[c.volume] >> 8)
            if c.command == 11:
                self.vibrato_tick(n, c)
            elif c.command == 12:
                self.porta_tick(n, c)
        elif cmd in (5, 6):
            if self.row_tick:
                return
            p = c.param
            if p >= 0xF0:
                d = y * 4
                c.command = 0
            elif p >= 0xE0:
                d = y
                c.command = 0
            else:
                d = p * 4
            if cmd == 5:
                c.period = min(0xFFFF, c.period + d)
            else:
                c.period = c.period - d if c.period - d >= 1 else 1
            self.pitch(n, c.period)
        elif cmd == 7:
            self.porta_tick(n, c)
        elif cmd == 8:
            if not self.row_tick:
                self.vibrato_tick(n, c)
        elif cmd == 10:
            c.arp_step = (c.arp_step + 1) % 3
            if c.arp_step == 0:
                self.pitch(n, c.period)
            else:
                semis = x if c.arp_step == 1 else y
                self.pitch(n, (c.period * ARPEGGIO[semis]) >> 16)
        elif cmd == 17:
            c.retrig = (c.retrig - 1) & 0xFF
            if c.retrig:
                return
            c.retrig = y
            vol = c.volume
            if 1 <= x <= 5:
                vol = max(0, vol - (1 << (x - 1)))
            elif x == 6:
                vol = 2 * vol // 3
            elif x == 7:
                vol //= 2
            elif 9 <= x <= 13:
                vol = min(64, vol + (1 << (x - 9)))
            elif x == 14:
                vol = min(64, 3 * vol // 2)
            elif x == 15:
                vol = min(64, 2 * vol)
            c.volume = vol
            v.stop()
            v.start(self.instruments[c.instrument], 0)
            v.ramp(VOLUME_WORDS[c.volume] >> 8)
        elif cmd == 19:
            if x == 0xC:
                if y - 1 <= 0:
                    c.command = 0
                    v.ramp(CUT_LEVEL)
                else:
                    c.param = 0xC0 + y - 1
            elif x == 0xD:
                if y - 1 <= 0:
                    c.command = 0
                    v.stop()
                    v.set_period(c.period)
                    v.start(self.instruments[c.instrument], c.offset)
                    v.ramp(VOLUME_WORDS[c.volume] >> 8)
                else:
                    c.param = 0xD0 + y - 1
            elif x == 0xE:
                self.ticks_left *= y + 1
                c.command = 0

    def vibrato_tick(self, n, c):
        x, y = c.vibrato >> 4, c.vibrato & 15
        c.vibrato_pos = (c.vibrato_pos + x) & 63
        delta = (y * SINE[c.vibrato_pos]) >> 4
        self.pitch(n, c.period + delta)
        c.vibrato_flags |= 2

    def porta_tick(self, n, c):
        if c.period == c.porta_target:
            return
        step = c.porta_speed * 4
        if c.period < c.porta_target:
            c.period = min(c.porta_target, c.period + step)
        else:
            c.period = max(c.porta_target, c.period - step)
        self.pitch(n, c.period)


def main(argv):
    if len(argv) < 3:
        print("usage: preview.py module.s3m out.wav [seconds]", file=sys.stderr)
        return 1
    with open(argv[1], "rb") as f:
        image = f.read()
    seconds = float(argv[3]) if len(argv) > 3 else 84.6
    player = Player(image)
    frames = []
    done, total = 0, int(seconds * OUT_RATE)
    carry = 0.0
    while done < total:
        count = (12500 // (2 * player.tick_rate)) & 0xFF
        tick_seconds = 2 * (count + 1) * 80e-6
        carry += tick_seconds * OUT_RATE
        n = min(int(carry), total - done)
        carry -= int(carry)
        left, right = [0.0] * n, [0.0] * n
        for v in player.voices:
            v.render(left, right, n)
        frames.append((left, right))
        done += n
        player.tick()
    peak = 0.0
    out = bytearray()
    for left, right in frames:
        for a, b in zip(left, right):
            peak = max(peak, abs(a), abs(b))
            out += struct.pack("<hh", max(-32768, min(32767, int(a * 32767))),
                               max(-32768, min(32767, int(b * 32767))))
    with wave.open(argv[2], "wb") as w:
        w.setnchannels(2)
        w.setsampwidth(2)
        w.setframerate(OUT_RATE)
        w.writeframes(bytes(out))
    print(f"preview: {done / OUT_RATE:.1f} s, peak {peak:.3f}, rows {len(player.row_log)}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
