"""The soundtrack's twelve samples, synthesised from fixed seeds.

Every sample is a list of signed levels in -128..127; the module writer turns them into the
file's unsigned bytes. Sample rates below are the rates at which a sample is meant to be heard
(C-4 plays it at its C4 rate, C-5 at twice that), so each generator knows its own Nyquist limit.
"""
import math

C4_RATE = 8363
TWO_PI = 2.0 * math.pi


class Noise:
    """xorshift32: the same stream on every machine and every Python version."""

    def __init__(self, seed):
        self.state = seed & 0xFFFFFFFF or 1

    def next(self):
        x = self.state
        x ^= (x << 13) & 0xFFFFFFFF
        x ^= x >> 17
        x ^= (x << 5) & 0xFFFFFFFF
        self.state = x
        return x / 2147483648.0 - 1.0  # -1 .. 1


def normalise(levels, peak=118):
    top = max(abs(v) for v in levels) or 1.0
    return [max(-128, min(127, int(round(v * peak / top)))) for v in levels]


def fade_tail(levels, count):
    n = len(levels)
    for i in range(count):
        levels[n - count + i] *= (count - i) / count
    return levels


def sweep_tone(length, rate, f_end, f_extra, f_tau, amp_tau, seed, click=0.0):
    """A sine whose pitch falls from f_end + f_extra to f_end: kick and tom bodies."""
    noise = Noise(seed)
    out, phase = [], 0.0
    for n in range(length):
        t = n / rate
        phase += TWO_PI * (f_end + f_extra * math.exp(-t / f_tau)) / rate
        v = math.sin(phase) * math.exp(-t / amp_tau)
        if n < 40:
            v += click * noise.next() * (1.0 - n / 40)
        out.append(v)
    return fade_tail(out, length // 8)


def kick():
    # Played at C-4; the body falls from about 165 Hz to 48 Hz within the first 60 ms and rings
    # on long enough to carry the left side's low end against the bass on the right.
    return sweep_tone(1800, C4_RATE, 48.0, 120.0, 0.028, 0.12, seed=0x4B1C, click=0.5)


def tom():
    return sweep_tone(1300, C4_RATE, 92.0, 75.0, 0.05, 0.07, seed=0x70AA, click=0.3)


def snare():
    # Played at C-5 (16,726 Hz) so that the noise reaches above 4 kHz.
    rate = 2 * C4_RATE
    noise = Noise(0x5AE7)
    out, prev, low, phase = [], 0.0, 0.0, 0.0
    for n in range(2600):
        t = n / rate
        white = noise.next()
        low += 0.35 * (white - low)          # soften the very top
        band = low - prev                     # and drop the lows: a crisp rattle
        prev = low
        phase += TWO_PI * (180.0 + 40.0 * math.exp(-t / 0.01)) / rate
        body = math.sin(phase) * math.exp(-t / 0.03)
        out.append(0.75 * body + 1.6 * band * math.exp(-t / 0.055))
    return fade_tail(out, 400)


def hat():
    # Played at C-5; differenced noise keeps only the highs.
    rate = 2 * C4_RATE
    noise = Noise(0x4A75)
    out, prev = [], 0.0
    for n in range(600):
        white = noise.next()
        out.append((white - prev) * math.exp(-(n / rate) / 0.011))
        prev = white
    return fade_tail(out, 120)


def additive_saw(t_cycles, harmonics, rolloff):
    return sum(math.sin(TWO_PI * k * t_cycles) / k * math.exp(-rolloff * k) for k in range(1, harmonics + 1))


def stab():
    # Root, fifth and octave: a power chord that fits major and minor chords alike.
    rate = C4_RATE
    out = []
    for n in range(1600):
        t = n / rate
        v = 0.0
        for ratio, gain in ((1.0, 1.0), (1.5, 0.8), (2.0, 0.6), (1.003, 0.7)):
            f = 261.63 * ratio
            top = int((rate / 2 - 200) // f)
            v += gain * additive_saw(f * t, top, 0.05 + 4.0 * t)
        out.append(v * math.exp(-t / 0.11))
    return fade_tail(out, 300)


def bass():
    # 64-sample cycles: C-4 sounds C3. The brightness falls over 14 cycles (a filter
    # envelope baked into the sample), then two identical cycles loop.
    period, cycles, tail = 64, 16, 2
    out = []
    for n in range(period * cycles):
        settle = min(1.0, n / (period * (cycles - tail)))
        rolloff = 0.04 + 0.30 * settle
        x = n / period
        v = additive_saw(x, 24, rolloff) + 0.6 * math.sin(TWO_PI * x)
        out.append(v)
    return out, period * (cycles - tail), period * cycles


def lead():
    # 32-sample pulse whose width swings 50% -> 30% -> 50% across the 32-cycle loop.
    period, cycles = 32, 32
    length = period * cycles
    out = []
    for n in range(length):
        duty = 0.5 - 0.2 * (1.0 - math.cos(TWO_PI * n / length)) / 2.0
        x = n / period
        v = sum(math.sin(math.pi * k * duty) / k * math.cos(TWO_PI * k * (x - duty / 2.0))
                for k in range(1, 14))
        out.append(v)
    return out, 0, length


def pad():
    # Two saws a little apart (64 and 65 cycles in the loop) and a detuned fifth above
    # (96 and 97 cycles): a slow chorus that repeats exactly every 2,048 samples.
    length = 2048
    out = []
    for n in range(length):
        u = n / length
        v = (additive_saw(64 * u, 7, 0.12) + additive_saw(65 * u, 7, 0.12)
             + 0.7 * additive_saw(96 * u, 5, 0.15) + 0.7 * additive_saw(97 * u, 5, 0.15))
        out.append(v)
    return out, 0, length


def bell():
    # FM: carrier 2 and modulator 7 cycles per 64 samples (a 3.5 ratio). The modulation
    # index decays over the attack, then a 64-sample cycle at the low index loops.
    period, attack = 64, 768
    out = []
    for n in range(attack + period):
        index = 0.35 + 3.2 * math.exp(-n / 180.0) if n < attack else 0.35 + 3.2 * math.exp(-attack / 180.0)
        x = n / period
        out.append(math.sin(TWO_PI * 2 * x + index * math.sin(TWO_PI * 7 * x)))
    return out, attack, attack + period


def choir():
    # A vowel near "aah" for a fundamental of 262 Hz (played at C-5): harmonic amplitudes
    # follow three formants; a slight swell of the upper partials across the ten-cycle loop.
    period, cycles = 64, 10
    f0 = 261.63
    formants = ((700.0, 130.0, 1.0), (1150.0, 160.0, 0.6), (2600.0, 250.0, 0.25))
    out = []
    for n in range(period * cycles):
        x = n / period
        shimmer = 1.0 + 0.25 * math.sin(TWO_PI * n / (period * cycles))
        v = 0.0
        for k in range(1, 28):
            f = k * f0
            a = sum(g * math.exp(-((f - fc) / bw) ** 2) for fc, bw, g in formants) + 0.3 / k
            if k > 2:
                a *= shimmer
            v += a * math.sin(TWO_PI * k * x + 0.7 * k * k)
        out.append(v)
    return out, 0, period * cycles


def noise_loop():
    noise = Noise(0x0C0FFEE)
    return [noise.next() for _ in range(1024)], 0, 1024


def chip():
    # One cycle of a 25% pulse with no DC: 8 bytes, C-4 sounds C6.
    return [84, 84, -28, -28, -28, -28, -28, -28], 0, 8


class Sample:
    def __init__(self, name, dos_name, volume, data, loop=None, c4_rate=C4_RATE):
        self.name = name
        self.dos_name = dos_name
        self.volume = volume
        self.data = data
        self.loop = loop
        self.c4_rate = c4_rate


def build_samples():
    """In instrument order; the score names instruments by the first field."""
    def looped(levels_and_loop, peak=118):
        levels, start, end = levels_and_loop
        return normalise(levels, peak), (start, end)

    bass_data, bass_loop = looped(bass())
    lead_data, lead_loop = looped(lead(), 100)
    pad_data, pad_loop = looped(pad())
    bell_data, bell_loop = looped(bell())
    choir_data, choir_loop = looped(choir())
    noise_data, noise_loop_points = looped(noise_loop(), 110)
    chip_levels, chip_start, chip_end = chip()
    return [
        Sample("kick", "kick.smp", 64, normalise(kick())),
        Sample("snare", "snare.smp", 58, normalise(snare())),
        Sample("hat", "hat.smp", 40, normalise(hat())),
        Sample("tom", "tom.smp", 52, normalise(tom())),
        Sample("stab", "stab.smp", 44, normalise(stab())),
        Sample("bass", "bass.smp", 22, bass_data, bass_loop),
        Sample("lead", "lead.smp", 44, lead_data, lead_loop),
        Sample("pad", "pad.smp", 30, pad_data, pad_loop),
        Sample("bell", "bell.smp", 34, bell_data, bell_loop),
        Sample("choir", "choir.smp", 36, choir_data, choir_loop),
        Sample("noise", "noise.smp", 24, noise_data, noise_loop_points),
        Sample("chip", "chip.smp", 26, chip_levels, (chip_start, chip_end)),
    ]
