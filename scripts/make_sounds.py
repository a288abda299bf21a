#!/usr/bin/env python3
"""Makes the game's sound clips from small synthesis recipes (tones, noise, envelopes).

Run from anywhere: writes content/sounds/*.wav (or into the folder given as the argument) (16-bit mono PCM, 22050 Hz). The output is
deterministic (seeded noise), so running it again reproduces the checked-in files byte for
byte. Loops are built from whole cycles over their length so they repeat without a click.
"""
import math
import os
import random
import struct
import sys
import wave

RATE = 22050
OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "content", "sounds")


def write(name, samples):
    path = os.path.join(OUT, name + ".wav")
    peak = max(1e-9, max(abs(s) for s in samples))
    scale = 0.85 / peak if peak > 0.85 else 1.0
    frames = b"".join(
        struct.pack("<h", int(max(-1.0, min(1.0, s * scale)) * 32767)) for s in samples)
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(frames)


def gain(samples, g):
    return [s * g for s in samples]


def n(seconds):
    return int(round(seconds * RATE))


def sine(f, t):
    return math.sin(2 * math.pi * f * t)


def env_ad(i, total, attack=0.01, release=0.05):
    t = i / RATE
    length = total / RATE
    a = min(1.0, t / attack) if attack > 0 else 1.0
    r = min(1.0, (length - t) / release) if release > 0 else 1.0
    return max(0.0, min(a, r))


def lowpass(samples, alpha):
    out, y = [], 0.0
    for s in samples:
        y += alpha * (s - y)
        out.append(y)
    return out


def loop_noise(count, seed, alpha):
    # Low-passed noise that wraps: run the filter over two periods and keep the second.
    rng = random.Random(seed)
    raw = [rng.uniform(-1, 1) for _ in range(count)]
    return lowpass(raw + raw, alpha)[count:]


def engine():
    # Car engine idle: a 40 Hz firing pulse with harmonics and a rough noise bed; 1 s loop.
    count = n(1.0)
    noise = loop_noise(count, 1, 0.08)
    out = []
    for i in range(count):
        t = i / RATE
        pulse = 0.6 + 0.4 * sine(20, t)
        tone = 0.5 * sine(40, t) + 0.3 * sine(80, t) + 0.15 * sine(120, t) + 0.08 * sine(200, t)
        out.append(pulse * tone + 0.35 * noise[i])
    return out


def plane_engine():
    # Propeller drone: a buzzy 90 Hz tone, a 6 Hz blade beat and wind noise; 1 s loop.
    count = n(1.0)
    noise = loop_noise(count, 2, 0.2)
    out = []
    for i in range(count):
        t = i / RATE
        buzz = sum(sine(90 * k, t) / k for k in range(1, 8))
        beat = 0.75 + 0.25 * sine(6, t)
        out.append(0.45 * beat * buzz + 0.3 * noise[i])
    return out


def beep():
    count = n(0.15)
    return [0.8 * sine(880, i / RATE) * env_ad(i, count, 0.005, 0.03) for i in range(count)]


def notes(seq, note_len, gap=0.0, wave_fn=None):
    out = []
    for f in seq:
        count = n(note_len)
        for i in range(count):
            t = i / RATE
            v = wave_fn(f, t) if wave_fn else sine(f, t) + 0.3 * sine(2 * f, t)
            out.append(0.6 * v * env_ad(i, count, 0.01, note_len * 0.6))
        out.extend([0.0] * n(gap))
    return out


def win():
    return notes([523.25, 659.25, 783.99, 1046.5], 0.18) + notes([1046.5], 0.45)


def fail():
    return notes([392.0, 349.23, 311.13], 0.25) + notes([261.63], 0.6)


def crash():
    count = n(0.9)
    rng = random.Random(3)
    raw = [rng.uniform(-1, 1) for _ in range(count)]
    body = lowpass(raw, 0.25)
    out = []
    for i in range(count):
        t = i / RATE
        thud = sine(55, t) * math.exp(-t * 9)
        out.append((0.9 * body[i] + 0.8 * thud) * math.exp(-t * 5) * env_ad(i, count, 0.002, 0.1))
    return out


def click():
    count = n(0.04)
    return [sine(1800, i / RATE) * math.exp(-i / RATE * 120) for i in range(count)]


def music(chords, melody, seed):
    # An 8 s loop: four bars of a soft pad (triads) with a plucked melody over it. Every
    # note ends inside the loop, so the loop point is silent on the melody voice.
    bar = 2.0
    count = n(bar * len(chords))
    out = [0.0] * count
    for b, chord in enumerate(chords):
        start = n(b * bar)
        length = n(bar)
        for i in range(length):
            t = i / RATE
            e = env_ad(i, length, 0.3, 0.3)
            out[start + i] += 0.12 * e * sum(sine(f, t) for f in chord)
    step = bar * len(chords) / len(melody)
    rng = random.Random(seed)
    for k, f in enumerate(melody):
        if f == 0:
            continue
        start = n(k * step)
        length = n(step)
        amp = 0.3 + 0.05 * rng.random()
        for i in range(length):
            t = i / RATE
            out[start + i] += amp * math.exp(-t * 6) * (sine(f, t) + 0.25 * sine(2 * f, t))
    return out


def main():
    global OUT
    if len(sys.argv) > 1:
        OUT = sys.argv[1]
    os.makedirs(OUT, exist_ok=True)
    C, D, E, F, G, A, B = 261.63, 293.66, 329.63, 349.23, 392.0, 440.0, 493.88
    write("engine", engine())
    write("plane_engine", plane_engine())
    write("beep", beep())
    # The outcome jingles play at full volume over the level's music (at half): kept quiet
    # enough in the clip itself not to be more than about twice as loud as the music.
    write("win", gain(win(), 0.45))
    write("fail", gain(fail(), 0.45))
    write("crash", crash())
    write("click", click())
    write("music_menu", music(
        [(C, E, G), (A / 2, C, E), (F / 2, A / 2, C), (G / 2, B / 2, D)],
        [E * 2, G * 2, C * 2, 0, A, C * 2, E * 2, 0, F, A, C * 2, A, G, B, D * 2, 0], 4))
    write("music_level", music(
        [(A / 2, C, E), (F / 2, A / 2, C), (C, E, G), (G / 2, B / 2, D)],
        [A, C * 2, E * 2, A, F, A, C * 2, F, G, C * 2, E * 2, G, D, G, B, D * 2], 5))


if __name__ == "__main__":
    main()
