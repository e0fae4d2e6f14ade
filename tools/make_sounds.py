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


def click():
    n = seconds(0.05)
    return [0.5 * env_ad(i, n, 0.001, 120) * math.sin(TAU * 1400 * i / RATE) for i in range(n)]


def footstep():
    noise = Noise(11)
    n = seconds(0.22)
    out = []
    for i in range(n):
        t = i / RATE
        thump = math.sin(TAU * (90 - 120 * t) * t) * math.exp(-t * 35)
        scuff = noise.low(0.25) * math.exp(-t * 22)
        out.append(0.55 * thump + 0.5 * scuff)
    return out


def creak(length, f0, f1, seed):
    """A slow door: a rasping tone sliding between f0 and f1, with grain."""
    noise = Noise(seed)
    n = seconds(length)
    out, phase = [], 0.0
    for i in range(n):
        t = i / n
        f = f0 + (f1 - f0) * (0.5 - 0.5 * math.cos(math.pi * t)) + 18 * math.sin(TAU * 7.0 * i / RATE)
        phase += TAU * f / RATE
        tone = math.sin(phase) + 0.45 * math.sin(2 * phase + 0.3) + 0.25 * math.sin(3 * phase)
        grain = 0.6 + 0.4 * math.sin(TAU * 31 * i / RATE) * noise.white()
        shape = math.sin(math.pi * t) ** 0.6
        out.append(0.28 * tone * grain * shape)
    return out


def door_open():
    return creak(0.9, 220, 340, 21)


def door_close():
    out = creak(0.45, 300, 200, 22)
    noise = Noise(23)
    thud_n = seconds(0.25)
    for i in range(thud_n):
        t = i / RATE
        out.append(0.8 * math.sin(TAU * 70 * t) * math.exp(-t * 25) + 0.3 * noise.low(0.2) * math.exp(-t * 30))
    return out


def pickup():
    n = seconds(0.35)
    out = []
    for i in range(n):
        t = i / RATE
        f = 660 if t < 0.1 else 990
        out.append(0.35 * math.sin(TAU * f * t) * env_ad(i, n, 0.004, 9) * (1.0 if t < 0.1 else 1.2))
    return out


def coin():
    n = seconds(0.5)
    out = []
    for i in range(n):
        t = i / RATE
        f = 1319 if t < 0.08 else 1760
        out.append(0.3 * (math.sin(TAU * f * t) + 0.3 * math.sin(TAU * 2 * f * t)) * env_ad(i, n, 0.002, 8))
    return out


def switch():
    noise = Noise(31)
    n = seconds(0.08)
    return [0.7 * noise.white() * env_ad(i, n, 0.0005, 90) + 0.3 * math.sin(TAU * 2500 * i / RATE) * env_ad(i, n, 0.0005, 140)
            for i in range(n)]


def scare():
    """The sting when the villain strikes: a dissonant swell that breaks off."""
    noise = Noise(41)
    n = seconds(1.6)
    out = []
    for i in range(n):
        t = i / RATE
        swell = min(1.0, t / 0.15) * math.exp(-max(0.0, t - 0.2) * 2.2)
        tone = sum(math.sin(TAU * f * t + k) for k, f in enumerate((311.1, 329.6, 466.2, 622.3)))
        out.append(0.16 * swell * tone + 0.25 * swell * noise.low(0.6))
    return out


def heartbeat():
    n = seconds(1.0)
    out = [0.0] * n
    for start, gain in ((0.0, 1.0), (0.22, 0.7)):
        s = seconds(start)
        for i in range(seconds(0.18)):
            t = i / RATE
            if s + i < n:
                out[s + i] += gain * 0.8 * math.sin(TAU * 55 * t) * math.exp(-t * 22)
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


def drone(length, root, seed, brightness):
    """A dark, slowly beating chord over low rumble: the house breathing."""
    noise = Noise(seed)
    n = seconds(length)
    out = []
    for i in range(n):
        t = i / RATE
        chord = (math.sin(TAU * root * t) + 0.7 * math.sin(TAU * root * 1.498 * t + 0.4)
                 + 0.5 * math.sin(TAU * root * 2.01 * t + 1.1) + brightness * math.sin(TAU * root * 2.38 * t))
        wobble = 0.75 + 0.25 * math.sin(TAU * t / length * 2)
        out.append(0.11 * chord * wobble + 0.08 * noise.low(0.03))
    return loop_seam(out)


def ambient():
    return drone(4.25, 55.0, 51, 0.2)


def menu_music():
    return drone(4.25, 73.4, 52, 0.35)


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
            j = (s + i) % n
            out[j] += 0.18 * (math.sin(TAU * f * t) + 0.25 * math.sin(TAU * 3 * f * t)) * math.exp(-t * 7)
        if k % 2 == 0:
            for i in range(seconds(0.12)):
                t = i / RATE
                out[(s + i) % n] += 0.35 * math.sin(TAU * (110 - 200 * t) * t) * math.exp(-t * 30)
    return out


def level_complete():
    seq = [(60, 0.0), (64, 0.12), (67, 0.24), (72, 0.36)]
    n = seconds(1.3)
    out = [0.0] * n
    for m, at in seq:
        f = 440.0 * 2 ** ((m - 69) / 12)
        s = seconds(at)
        for i in range(n - s):
            t = i / RATE
            out[s + i] += 0.16 * (math.sin(TAU * f * t) + 0.3 * math.sin(TAU * 2 * f * t)) * math.exp(-t * 3.5)
    return out


def level_failed():
    n = seconds(1.4)
    out = []
    for i in range(n):
        t = i / RATE
        f = 220 * 2 ** (-t / 1.4)
        out.append(0.3 * (math.sin(TAU * f * t) + 0.4 * math.sin(TAU * 1.5 * f * t)) * env_ad(i, n, 0.02, 1.8))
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


def cage():
    n = seconds(0.9)
    out = []
    for i in range(n):
        t = i / RATE
        v = sum(math.sin(TAU * f * t) * math.exp(-t * d) for f, d in ((523, 4), (1187, 6), (1831, 9), (2740, 12)))
        out.append(0.15 * v * min(1.0, t / 0.001))
    return out


CLIPS = {
    "click": click,
    "footstep": footstep,
    "door_open": door_open,
    "door_close": door_close,
    "pickup": pickup,
    "coin": coin,
    "switch": switch,
    "scare": scare,
    "heartbeat": heartbeat,
    "horn": horn,
    "ambient": ambient,
    "menu_music": menu_music,
    "dance_music": dance_music,
    "level_complete": level_complete,
    "level_failed": level_failed,
    "whoosh": whoosh,
    "cage": cage,
}
LOOPED = {"ambient", "menu_music", "dance_music"}


def write(path, samples):
    peak = max(1e-9, max(abs(s) for s in samples))
    gain = min(1.0, 0.89 / peak)  # about -1 dBFS at most
    frames = b"".join(struct.pack("<h", int(round(max(-1.0, min(1.0, s * gain)) * 32767))) for s in samples)
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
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
        if name not in LOOPED:
            samples = fade_edges(samples)
        if args.list:
            print(f"{name}: {len(samples) / RATE:.2f} s{' (loops)' if name in LOOPED else ''}")
            continue
        path = os.path.join(args.out, name + ".wav")
        write(path, samples)
        total += os.path.getsize(path)
        print(f"{path}: {len(samples) / RATE:.2f} s")
    if not args.list:
        print(f"{len(CLIPS)} clips, {total // 1024} KiB")
    return 0


if __name__ == "__main__":
    sys.exit(main())
