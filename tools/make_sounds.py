#!/usr/bin/env python3
"""Synthesises the game's own sound clips into content/audio as small WAV files.

Every clip is made here from sine waves, noise and envelopes: no recorded or third-party sound.
Mono, 16-bit, 22,050 Hz. The output is the same on every run (fixed seeds), so the committed
files only change when this script does. Run from anywhere:

    python3 tools/make_sounds.py            # writes content/audio/*.wav
    python3 tools/make_sounds.py --list     # names and lengths only

A scene plays a clip by its name without ".wav" (an AudioSource's "clip": "door_open").
"""

import argparse
import math
import os
import random
import struct
import sys
import wave

RATE = 22050
AMB_RATE = 11025  # ambiences, breath and music: nothing in them needs more
TAU = 2.0 * math.pi


def seconds(n):
    return int(n * RATE)


def env_ad(i, n, attack, decay_rate):
    """Linear attack over `attack` seconds, then exponential decay."""
    t = i / RATE
    a = min(1.0, t / attack) if attack > 0 else 1.0
    return a * math.exp(-t * decay_rate)


def fade_edges(samples, fade=0.01):
    """Short fades at both ends so a clip never starts or stops with a click."""
    n = len(samples)
    f = max(1, min(seconds(fade), n // 2))
    for i in range(f):
        g = i / f
        samples[i] *= g
        samples[n - 1 - i] *= g
    return samples


def loop_seam(samples, overlap=0.25):
    """Cross-fades the tail into the head so a looping clip has no seam."""
    n = len(samples)
    k = min(seconds(overlap), n // 4)
    head = samples[:k]
    body = samples[k:]
    for i in range(k):
        g = i / k
        body[len(body) - k + i] = body[len(body) - k + i] * (1.0 - g) + head[i] * g
    return body


class Noise:
    def __init__(self, seed):
        self.r = random.Random(seed)
        self.lp = 0.0

    def white(self):
        return self.r.uniform(-1.0, 1.0)

    def low(self, k):
        """One-pole low-passed noise; k in (0, 1], smaller is darker."""
        self.lp += k * (self.white() - self.lp)
        return self.lp



class Band:
    """A state-variable filter: band-pass and low-pass outputs around `f` Hz with damping `q`."""

    def __init__(self, f, q=0.5, rate=RATE):
        self.rate = rate
        self.low = self.band = 0.0
        self.tune(f, q)

    def tune(self, f, q=None):
        self.f = 2.0 * math.sin(math.pi * min(f, self.rate / 6) / self.rate)
        if q is not None:
            self.q = q

    def __call__(self, x):
        self.low += self.f * self.band
        high = x - self.low - self.q * self.band
        self.band += self.f * high
        return self.band


def mix_into(out, at, samples, gain=1.0):
    """Adds `samples` into `out` from frame `at`, wrapping round (for loops)."""
    n = len(out)
    for i, v in enumerate(samples):
        out[(at + i) % n] += gain * v


def burst(n, seed, f, q, decay, rate=RATE):
    """A burst of band-passed noise that dies away: the grain of every impact."""
    noise, band = Noise(seed), Band(f, q, rate)
    return [band(noise.white()) * math.exp(-i / rate * decay) for i in range(n)]


def thump(n, f0, f1, decay, rate=RATE):
    """A falling low tone: the body of a blow on a floor or a door."""
    out, phase = [], 0.0
    for i in range(n):
        t = i / rate
        phase += TAU * (f1 + (f0 - f1) * math.exp(-t * 30)) / rate
        out.append(math.sin(phase) * math.exp(-t * decay))
    return out


def ring(n, partials, rate=RATE):
    """Struck metal: inharmonic partials, each (Hz, decay per second, level)."""
    return [sum(a * math.sin(TAU * f * i / rate) * math.exp(-i / rate * d) for f, d, a in partials) for i in range(n)]


# -- footsteps: a heel and a toe on the surface ----------------------------------------------------

def tread(seed, body, grain, length=0.26, toe=0.045):
    """One step: `body(n, seed)` and `grain(n, seed)` shape the heel; the toe follows, softer."""
    n = seconds(length)
    out = [0.0] * n
    for k, (at, gain) in enumerate(((0, 1.0), (seconds(toe), 0.55))):
        part = [b + g for b, g in zip(body(n - at, seed + k), grain(n - at, seed + 10 + k))]
        for i, v in enumerate(part):
            out[at + i] += gain * v
    return out


def step():
    return tread(11, lambda n, s: [0.7 * v for v in thump(n, 140, 70, 38)],
                 lambda n, s: [0.9 * v for v in burst(n, s, 900, 0.9, 30)])


def step_wood():
    return tread(12, lambda n, s: [0.8 * a + 0.25 * b for a, b in zip(thump(n, 180, 95, 30), ring(n, [(240, 28, 1.0)]))],
                 lambda n, s: [0.7 * v for v in burst(n, s, 700, 0.7, 40)])


def step_tile():
    return tread(13, lambda n, s: [0.4 * v for v in thump(n, 260, 160, 60)],
                 lambda n, s: [1.2 * v for v in burst(n, s, 3200, 0.35, 75)], length=0.2, toe=0.05)


def step_stone():
    return tread(14, lambda n, s: [0.5 * v for v in thump(n, 200, 110, 50)],
                 lambda n, s: [1.0 * v for v in burst(n, s, 1500, 0.6, 45)], length=0.22)


def step_grass():
    def rustle(n, s):
        noise, band = Noise(s), Band(2600, 1.2)
        return [0.9 * band(noise.white()) * min(1.0, i / seconds(0.03)) * math.exp(-i / RATE * 14) for i in range(n)]
    return tread(15, lambda n, s: [0.3 * v for v in thump(n, 90, 60, 40)], rustle, length=0.3, toe=0.07)


def step_gravel():
    def grains(n, s):
        r = random.Random(s)
        out = [0.0] * n
        for _ in range(40):
            at = int(r.random() ** 1.8 * n * 0.8)
            mix_into(out, at, burst(seconds(0.012), r.randrange(1 << 30), r.uniform(1800, 4200), 0.4, 260),
                     r.uniform(0.3, 0.9) * math.exp(-at / RATE * 9))
        return out
    return tread(16, lambda n, s: [0.35 * v for v in thump(n, 120, 70, 40)], grains, length=0.3, toe=0.06)


def step_metal():
    return tread(17, lambda n, s: [0.45 * a + 0.35 * b for a, b in
                                   zip(thump(n, 150, 90, 40), ring(n, [(410, 12, 1.0), (1130, 18, 0.6), (2270, 26, 0.35)]))],
                 lambda n, s: [0.6 * v for v in burst(n, s, 2400, 0.5, 60)], length=0.4)


def step_soft():
    return tread(18, lambda n, s: [0.6 * v for v in thump(n, 100, 60, 30)],
                 lambda n, s: [0.5 * v for v in burst(n, s, 400, 1.2, 35)], length=0.22)


# -- the villain -------------------------------------------------------------------------------------

def breath_cycle(length, parts, seed, growl):
    """Breaths through a mask: each part (start s, length s, band Hz, level) is a swell of breathy
    noise; exhalations carry a rough low voice at `growl` Hz."""
    n = seconds(length)
    out = [0.0] * n
    r = random.Random(seed)
    for start, dur, f, level, voiced in parts:
        m = seconds(dur)
        noise, band, low = Noise(r.randrange(1 << 30)), Band(f, 1.1), Band(f * 0.5, 1.4)
        phase = 0.0
        for i in range(m):
            t = i / m
            env = math.sin(math.pi * t) ** 1.5
            breathy = band(noise.white()) + 0.6 * low(noise.white())
            v = breathy
            if voiced:
                phase += TAU * growl * (1.0 + 0.04 * math.sin(TAU * 5.3 * i / RATE) + 0.03 * noise.white()) / RATE
                saw = 2.0 * ((phase / TAU) % 1.0) - 1.0
                v += 0.35 * saw * (0.6 + 0.4 * abs(noise.white()))
            out[(seconds(start) + i) % n] += level * env * v
    return out


def breath():
    """His slow breathing, looping: a long rasping inhale and a groaning exhale."""
    return breath_cycle(3.4, [(0.1, 1.3, 900, 0.7, False), (1.6, 1.6, 600, 0.8, True)], 71, 72)


def breath_chase():
    """Breathing hard as he runs."""
    return breath_cycle(1.5, [(0.0, 0.45, 1100, 0.8, False), (0.45, 0.55, 700, 1.0, True),
                              (0.95, 0.3, 1100, 0.6, False), (1.2, 0.3, 700, 0.7, True)], 72, 85)


def sting():
    """The chase begins: a stab of clashing strings over a low boom, with a shrieking tail."""
    n = seconds(1.9)
    noise = Noise(81)
    out = []
    freqs = (233.1, 246.9, 349.2, 370.0, 493.9, 698.5)
    phases = [0.0] * len(freqs)
    for i in range(n):
        t = i / RATE
        env = min(1.0, t / 0.012) * (0.35 + 0.65 * math.exp(-t * 5)) * math.exp(-t * 1.2)
        v = 0.0
        for k, f in enumerate(freqs):
            phases[k] += TAU * f * (1 + 0.006 * math.sin(TAU * (6 + k) * t)) / RATE
            v += (2.0 * ((phases[k] / TAU) % 1.0) - 1.0) / len(freqs)
        trem = 0.75 + 0.25 * math.sin(TAU * 11 * t)
        boom = math.sin(TAU * (45 + 40 * math.exp(-t * 8)) * t) * math.exp(-t * 3.5)
        hiss = noise.low(0.5) * math.exp(-t * 9)
        out.append(0.5 * env * trem * v + 0.7 * boom + 0.3 * hiss)
    return out


def heartbeat():
    """Lub-dub, once a second: the mixer speeds it up as he nears."""
    n = seconds(1.0)
    out = [0.0] * n
    noise = Noise(91)
    for start, gain, f in ((0.0, 1.0, 62), (0.24, 0.7, 54)):
        s = seconds(start)
        m = seconds(0.2)
        beat = thump(m, f * 1.6, f, 24)
        for i in range(m):
            out[s + i] += gain * (0.9 * beat[i] + 0.15 * noise.low(0.05) * math.exp(-i / RATE * 30))
    return out


# -- the level's things ------------------------------------------------------------------------------

def crackle():
    """A fire: a low roar, a bed of small pops and now and then a snapping log (loops)."""
    n = seconds(3.0)
    noise, roar = Noise(101), Band(180, 1.3)
    out = [0.5 * roar(noise.white()) * (0.7 + 0.3 * math.sin(TAU * 2 * i / n)) for i in range(n)]
    r = random.Random(102)
    for _ in range(75):
        at = r.randrange(n)
        mix_into(out, at, burst(seconds(0.01), r.randrange(1 << 30), r.uniform(1500, 5000), 0.3, 300),
                 r.uniform(0.3, 1.0))
    for _ in range(5):
        at = r.randrange(n)
        mix_into(out, at, burst(seconds(0.06), r.randrange(1 << 30), r.uniform(700, 1600), 0.5, 60), 1.5)
    return out


def engine():
    """An old van's engine ticking over: firing pulses through a rattling body (loops)."""
    n = seconds(1.2)
    noise, body = Noise(231), Band(160, 0.7)
    out = []
    for i in range(n):
        t = i / RATE
        fire = max(0.0, math.sin(TAU * 25 * t)) ** 6  # 25 firings a second, a whole number in the loop
        out.append(0.8 * body(fire * (0.6 + 0.4 * noise.white())) + 0.25 * math.sin(TAU * 50 * t) * fire)
    return out


def hiss():
    """Gas escaping (a smoke can, a slashed tyre): a bright rush that sputters and thins out."""
    n = seconds(2.2)
    noise, band = Noise(251), Band(4200, 0.5)
    out = []
    for i in range(n):
        t = i / RATE
        sputter = 0.8 + 0.2 * math.sin(TAU * 13 * t) * math.sin(TAU * 3.1 * t)
        out.append(band(noise.white()) * min(1.0, t / 0.03) * math.exp(-t * 0.9) * sputter)
    return out


def latch(seed, level=1.0):
    return [level * (a + 0.5 * b) for a, b in zip(burst(seconds(0.05), seed, 2600, 0.3, 120),
                                                  ring(seconds(0.05), [(1800, 90, 0.6), (3100, 120, 0.3)]))]


def door_open():
    out = latch(20, 0.8) + creak(0.9, 220, 340, 21)
    return out


def door_close():
    out = creak(0.4, 300, 200, 22)
    slam = [0.8 * a + 0.3 * b for a, b in zip(thump(seconds(0.3), 120, 60, 20), burst(seconds(0.3), 23, 500, 0.8, 25))]
    out += [0.0] * seconds(0.3)
    mix_into(out, seconds(0.38), slam)
    mix_into(out, seconds(0.4), latch(24, 0.6))
    return out


def garage_door():
    """A lifting door: a rolling rumble with the clatter of its panels going over the rollers."""
    n = seconds(1.7)
    noise, body = Noise(111), Band(120, 1.0)
    out = [0.6 * body(noise.white()) * min(1.0, i / seconds(0.1)) * min(1.0, (n - i) / seconds(0.15)) for i in range(n)]
    r = random.Random(112)
    for k in range(10):
        at = seconds(0.08 + k * 0.155) + r.randrange(seconds(0.02))
        mix_into(out, at, ring(seconds(0.1), [(r.uniform(300, 420), 30, 0.6), (r.uniform(900, 1200), 45, 0.3)]), 0.7)
    mix_into(out, n - seconds(0.3), thump(seconds(0.3), 110, 55, 18), 0.8)
    return out


def shutter():
    """A metal shutter rolling up: a fast rattle of slats."""
    n = seconds(1.5)
    out = [0.0] * n
    r = random.Random(121)
    t = 0.0
    while t < 1.35:
        level = 0.4 + 0.4 * math.sin(math.pi * t / 1.35)
        mix_into(out, seconds(t), ring(seconds(0.06), [(r.uniform(700, 900), 50, 0.5), (r.uniform(1900, 2300), 70, 0.3)]),
                 level)
        mix_into(out, seconds(t), burst(seconds(0.03), r.randrange(1 << 30), 3000, 0.4, 150), 0.3 * level)
        t += r.uniform(0.035, 0.06)
    return out


def window():
    """A sash pushed up: wood rubbing in its frame and a knock at the top."""
    n = seconds(0.75)
    noise, band = Noise(131), Band(700, 0.9)
    out = []
    for i in range(n):
        t = i / n
        band.tune(600 + 500 * t)
        judder = 0.6 + 0.4 * math.sin(TAU * 23 * i / RATE)
        out.append(0.8 * band(noise.white()) * math.sin(math.pi * t) ** 0.7 * judder)
    out += [0.0] * seconds(0.2)
    mix_into(out, n - seconds(0.03), thump(seconds(0.2), 200, 120, 30), 0.6)
    return out


def van_door():
    """A car door: the latch, a hollow metal body and its rubber seal."""
    n = seconds(0.6)
    out = [0.0] * n
    mix_into(out, 0, latch(141, 0.9))
    mix_into(out, seconds(0.02), [0.7 * a + 0.4 * b for a, b in
                                  zip(thump(seconds(0.4), 140, 80, 14), ring(seconds(0.4), [(320, 9, 0.5), (780, 14, 0.3)]))])
    return out


def fridge_open():
    """A fridge door unsticking from its seal, and the hum inside."""
    n = seconds(0.7)
    noise, band = Noise(151), Band(300, 0.8)
    out = []
    for i in range(n):
        t = i / RATE
        band.tune(250 + 900 * min(1.0, t / 0.1))
        pop = band(noise.white()) * math.exp(-t * 14)
        hum = 0.12 * math.sin(TAU * 100 * t) * min(1.0, t / 0.2)
        out.append(0.9 * pop + hum)
    return out


def fridge_close():
    """The door swung shut: a soft thump on the seal and the bottles clinking."""
    n = seconds(0.55)
    out = [0.7 * v for v in thump(n, 130, 75, 22)]
    r = random.Random(161)
    for _ in range(3):
        mix_into(out, seconds(0.05) + r.randrange(seconds(0.15)),
                 ring(seconds(0.25), [(r.uniform(1900, 2600), 18, 0.25), (r.uniform(4000, 5000), 30, 0.12)]))
    return out


def cage():
    """The cage door: a lock's clack, the bars ringing and rattling as it swings."""
    n = seconds(1.0)
    out = [0.0] * n
    mix_into(out, 0, latch(171, 1.0))
    mix_into(out, seconds(0.03), ring(n - seconds(0.03), [(523, 4, 0.5), (1187, 6, 0.4), (1831, 9, 0.3), (2740, 12, 0.2)]))
    r = random.Random(172)
    for k in range(4):
        mix_into(out, seconds(0.25 + 0.12 * k), ring(seconds(0.1), [(r.uniform(600, 800), 40, 0.3)]), 0.6 - 0.1 * k)
    return out


def switch():
    """A wall switch snapping over."""
    n = seconds(0.09)
    out = [0.0] * n
    mix_into(out, 0, burst(seconds(0.02), 181, 3500, 0.3, 250), 0.5)
    mix_into(out, seconds(0.025), burst(seconds(0.05), 182, 2200, 0.25, 160), 1.0)
    mix_into(out, seconds(0.025), ring(seconds(0.05), [(2900, 120, 0.3)]))
    return out


def pickup():
    """An item taken: a rustle as the hand closes on it, and one low glint of a bell."""
    n = seconds(0.45)
    out = [0.0] * n
    mix_into(out, 0, [v * min(1.0, i / seconds(0.02)) for i, v in enumerate(burst(seconds(0.12), 191, 1800, 1.0, 30))], 0.6)
    mix_into(out, seconds(0.05), ring(n - seconds(0.05), [(784, 7, 0.35), (1568, 11, 0.15), (2350, 16, 0.08)]))
    return out


def coin():
    """Coins counted out: a few clinks."""
    n = seconds(0.55)
    out = [0.0] * n
    for k, (at, f) in enumerate(((0.0, 2637), (0.09, 3136), (0.2, 2794))):
        mix_into(out, seconds(at), ring(n - seconds(at), [(f, 14, 0.35), (f * 2.7, 25, 0.12)]), 1.0 - 0.2 * k)
    return out


def click():
    n = seconds(0.05)
    return [0.5 * env_ad(i, n, 0.001, 120) * math.sin(TAU * 1400 * i / RATE) for i in range(n)]


def scare():
    """The strike: a dissonant swell that breaks off."""
    noise = Noise(41)
    n = seconds(1.6)
    out = []
    for i in range(n):
        t = i / RATE
        swell = min(1.0, t / 0.15) * math.exp(-max(0.0, t - 0.2) * 2.2)
        tone = sum(math.sin(TAU * f * t + k) for k, f in enumerate((311.1, 329.6, 466.2, 622.3)))
        out.append(0.16 * swell * tone + 0.25 * swell * noise.low(0.6))
    return out


def horn():
    n = seconds(1.2)
    out = []
    for i in range(n):
        t = i / RATE
        a = min(1.0, t / 0.03) * min(1.0, (1.2 - t) / 0.08)
        v = sum(math.sin(TAU * f * t) / (k + 1) for k, f in enumerate((370, 440, 740, 880)))
        out.append(0.22 * a * max(-1.0, min(1.0, 1.8 * v)))
    return out


def creak(length, f0, f1, seed, rate=RATE):
    """A slow hinge or board: a rasping tone sliding between f0 and f1, with grain."""
    noise = Noise(seed)
    n = int(length * rate)
    out, phase = [], 0.0
    for i in range(n):
        t = i / n
        f = f0 + (f1 - f0) * (0.5 - 0.5 * math.cos(math.pi * t)) + 18 * math.sin(TAU * 7.0 * i / rate)
        phase += TAU * f / rate
        tone = math.sin(phase) + 0.45 * math.sin(2 * phase + 0.3) + 0.25 * math.sin(3 * phase)
        grain = 0.6 + 0.4 * math.sin(TAU * 31 * i / rate) * noise.white()
        out.append(0.28 * tone * grain * math.sin(math.pi * t) ** 0.6)
    return out


def drone(length, root, seed, brightness, rate=RATE):
    """A dark, slowly beating chord over low rumble: the house breathing."""
    noise = Noise(seed)
    n = int(length * rate)
    out = []
    for i in range(n):
        t = i / rate
        chord = (math.sin(TAU * root * t) + 0.7 * math.sin(TAU * root * 1.498 * t + 0.4)
                 + 0.5 * math.sin(TAU * root * 2.01 * t + 1.1) + brightness * math.sin(TAU * root * 2.38 * t))
        wobble = 0.75 + 0.25 * math.sin(TAU * t / length * 2)
        out.append(0.11 * chord * wobble + 0.08 * noise.low(0.03))
    return out


def ambient():
    return loop_seam(drone(4.25, 55.0, 51, 0.2, AMB_RATE))


def dread():
    """A level's own track: a low cluster that swells and ebbs like held breath, with a slow pulse."""
    rate = AMB_RATE
    length = 6.0
    bed = drone(length, 36.7, 241, 0.4, rate)
    out = []
    for i, d in enumerate(bed):
        t = i / rate
        swell = 0.6 + 0.4 * math.sin(TAU * t / length)
        pulse = 0.3 * math.sin(TAU * 41.2 * t) * max(0.0, math.sin(TAU * t / 1.5)) ** 8
        high = 0.05 * math.sin(TAU * 311.1 * t) * math.sin(TAU * t / length * 2) ** 2
        out.append(swell * d + pulse + high)
    return loop_seam(out)


# -- ambiences: quiet loops ---------------------------------------------------------------------------


def wind(n, seed, level, rate=AMB_RATE):
    """Wind: noise through a band that wanders with the gusts."""
    noise, band = Noise(seed), Band(400, 0.6, rate)
    out = []
    for i in range(n):
        t = i / rate
        gust = 0.55 + 0.25 * math.sin(TAU * t / 7.0 + 1.0) + 0.2 * math.sin(TAU * t / 2.9)
        band.tune(250 + 500 * gust)
        out.append(level * gust * band(noise.white()))
    return out


def dog(seed, rate=AMB_RATE):
    """A far-off dog: two or three barks, muffled by distance."""
    r = random.Random(seed)
    out = []
    for _ in range(r.randint(2, 3)):
        m = int(0.16 * rate)
        f0 = r.uniform(420, 520)
        noise, low = Noise(r.randrange(1 << 30)), Band(700, 1.0, rate)
        phase = 0.0
        for i in range(m):
            t = i / m
            phase += TAU * f0 * (1.0 + 0.25 * math.sin(math.pi * t)) / rate
            voice = math.sin(phase) + 0.5 * math.sin(2 * phase) + 0.3 * noise.white()
            out.append(low(voice) * math.sin(math.pi * t) ** 0.5)
        out += [0.0] * int(r.uniform(0.18, 0.3) * rate)
    return out


def amb_house():
    """Inside: a low room tone, wind against the walls and the house creaking now and then."""
    rate = AMB_RATE
    n = int(8.0 * rate)
    out = [a + b for a, b in zip(wind(n, 201, 0.25), drone(8.0, 41.2, 202, 0.05, rate))]
    for at, length, f0, f1, seed in ((1.2, 0.7, 160, 110, 203), (4.6, 0.5, 240, 300, 204), (6.4, 0.9, 130, 180, 205)):
        mix_into(out, int(at * rate), creak(length, f0, f1, seed, rate), 0.45)
    return loop_seam(out)


def amb_yard():
    """Outside at night: wind in the trees and dogs barking far away."""
    rate = AMB_RATE
    n = int(8.0 * rate)
    out = wind(n, 211, 0.6)
    mix_into(out, int(1.5 * rate), dog(212), 0.12)
    mix_into(out, int(5.2 * rate), dog(213), 0.08)
    return loop_seam(out)


def amb_wind():
    """A storm outside: strong gusts and a loose board knocking."""
    rate = AMB_RATE
    n = int(8.0 * rate)
    out = [a + b for a, b in zip(wind(n, 221, 0.8), wind(n, 222, 0.3))]
    for at in (2.0, 2.35, 6.1):
        mix_into(out, int(at * rate), thump(int(0.2 * rate), 150, 90, 25, rate), 0.25)
    mix_into(out, int(3.3 * rate), dog(223), 0.06)
    return loop_seam(out)


# -- music -----------------------------------------------------------------------------------------

def music_box(notes, step, rate, level=0.18):
    """A music box playing `notes` (MIDI numbers, None for a rest) one per `step` seconds, looping."""
    n = int(step * len(notes) * rate)
    out = [0.0] * n
    for k, m in enumerate(notes):
        if m is None:
            continue
        f = 440.0 * 2 ** ((m - 69) / 12)
        s = int(k * step * rate)
        for i in range(int(step * 3 * rate)):
            t = i / rate
            out[(s + i) % n] += level * (math.sin(TAU * f * t) + 0.3 * math.sin(TAU * 4.01 * f * t) * math.exp(-t * 9)) \
                * math.exp(-t * 2.6)
    return out


def menu_music():
    """The title: a slow waltz on a worn music box, in a minor key, over the house's drone (loops)."""
    rate = AMB_RATE
    notes = [69, 72, 76, 75, 76, None, 74, 72, 71, 72, 69, None,
             65, 69, 72, 71, 72, None, 68, 71, 74, 72, 71, None]
    box = music_box(notes, 0.4, rate)
    length = len(box) / rate
    bed = drone(length, 55.0, 52, 0.25, rate)
    # A little wow, as of an old spring winding down.
    out = []
    for i, (b, d) in enumerate(zip(box, bed)):
        out.append(b * (0.85 + 0.15 * math.sin(TAU * 0.5 * i / rate)) + 0.6 * d)
    return out


def dance_music():
    """The clown's tinny tune: a music-box melody over a plodding beat, looping."""
    notes = [72, 76, 79, 76, 74, 77, 81, 77, 72, 76, 79, 84, 83, 79, 76, 74]
    step = 0.25
    n = seconds(step * len(notes))
    out = [0.0] * n
    for k, m in enumerate(notes):
        f = 440.0 * 2 ** ((m - 69) / 12)
        s = seconds(k * step)
        for i in range(seconds(step * 1.6)):
            t = i / RATE
            out[(s + i) % n] += 0.18 * (math.sin(TAU * f * t) + 0.25 * math.sin(TAU * 3 * f * t)) * math.exp(-t * 7)
        if k % 2 == 0:
            for i in range(seconds(0.12)):
                t = i / RATE
                out[(s + i) % n] += 0.35 * math.sin(TAU * (110 - 200 * t) * t) * math.exp(-t * 30)
    return out


def level_complete():
    """Out: a rising chord that settles within the second before the game freezes behind the panel."""
    seq = [(60, 0.0), (63, 0.1), (67, 0.2), (72, 0.3)]
    n = seconds(0.95)
    out = [0.0] * n
    for m, at in seq:
        f = 440.0 * 2 ** ((m - 69) / 12)
        s = seconds(at)
        for i in range(n - s):
            t = i / RATE
            out[s + i] += 0.16 * (math.sin(TAU * f * t) + 0.3 * math.sin(TAU * 2 * f * t)) * math.exp(-t * 4.5)
    return out


def level_failed():
    """Caught: a falling, sour tone over a low toll."""
    n = seconds(1.6)
    out = []
    for i in range(n):
        t = i / RATE
        f = 220 * 2 ** (-t / 1.4)
        toll = 0.5 * math.sin(TAU * 55 * t) * math.exp(-t * 1.5)
        out.append(0.3 * (math.sin(TAU * f * t) + 0.4 * math.sin(TAU * 1.06 * f * t)) * env_ad(i, n, 0.02, 1.6) + toll)
    return out


def whoosh():
    noise = Noise(61)
    n = seconds(0.7)
    out = []
    for i in range(n):
        t = i / n
        k = 0.02 + 0.3 * math.sin(math.pi * t)
        out.append(0.6 * noise.low(k) * math.sin(math.pi * t))
    return out


CLIPS = {
    "click": click,
    "step": step,
    "step_wood": step_wood,
    "step_tile": step_tile,
    "step_stone": step_stone,
    "step_grass": step_grass,
    "step_gravel": step_gravel,
    "step_metal": step_metal,
    "step_soft": step_soft,
    "door_open": door_open,
    "door_close": door_close,
    "garage_door": garage_door,
    "shutter": shutter,
    "window": window,
    "van_door": van_door,
    "fridge_open": fridge_open,
    "fridge_close": fridge_close,
    "cage": cage,
    "switch": switch,
    "pickup": pickup,
    "coin": coin,
    "scare": scare,
    "sting": sting,
    "breath": breath,
    "breath_chase": breath_chase,
    "heartbeat": heartbeat,
    "crackle": crackle,
    "engine": engine,
    "hiss": hiss,
    "horn": horn,
    "ambient": ambient,
    "dread": dread,
    "amb_house": amb_house,
    "amb_yard": amb_yard,
    "amb_wind": amb_wind,
    "menu_music": menu_music,
    "dance_music": dance_music,
    "level_complete": level_complete,
    "level_failed": level_failed,
    "whoosh": whoosh,
}
# Clips that loop: no fades at their ends (their seams are cross-faded or whole bars).
LOOPED = {"ambient", "dread", "amb_house", "amb_yard", "amb_wind", "menu_music", "dance_music", "breath", "breath_chase",
          "crackle", "heartbeat", "engine"}
# Clips made at a lower rate than RATE (the mixer resamples on loading).
RATES = {name: AMB_RATE for name in ("ambient", "dread", "amb_house", "amb_yard", "amb_wind", "menu_music")}
# Peak level of a clip, below full scale: ambiences sit under everything else.
PEAKS = {"amb_house": 0.35, "amb_yard": 0.35, "amb_wind": 0.4, "ambient": 0.45}


def write(path, samples, rate=RATE, ceiling=0.89):
    peak = max(1e-9, max(abs(s) for s in samples))
    gain = ceiling / peak  # about -1 dBFS at most; quiet clips are brought up to it
    frames = b"".join(struct.pack("<h", int(round(max(-1.0, min(1.0, s * gain)) * 32767))) for s in samples)
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(frames)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    here = os.path.dirname(os.path.abspath(__file__))
    parser.add_argument("--out", default=os.path.normpath(os.path.join(here, "..", "content", "audio")))
    parser.add_argument("--list", action="store_true")
    args = parser.parse_args()
    os.makedirs(args.out, exist_ok=True)
    total = 0
    for name, make in CLIPS.items():
        samples = make()
        rate = RATES.get(name, RATE)
        if name not in LOOPED:
            samples = fade_edges(samples)
        if args.list:
            print(f"{name}: {len(samples) / rate:.2f} s{' (loops)' if name in LOOPED else ''}")
            continue
        path = os.path.join(args.out, name + ".wav")
        write(path, samples, rate, PEAKS.get(name, 0.89))
        total += os.path.getsize(path)
        print(f"{path}: {len(samples) / rate:.2f} s")
    if not args.list:
        print(f"{len(CLIPS)} clips, {total // 1024} KiB")
    return 0


if __name__ == "__main__":
    sys.exit(main())
