#!/usr/bin/env python3
"""Listen-free checks of one stretched sound against the same sound played at 1.0x.

usage: stretch_quality.py KIND STRETCHED.raw REFERENCE.raw
KIND: tone (a steady tone: frequency, purity, gaps), music (chords and drums: gaps) or speech
(a voiced buzz in syllables: level and clipping only). Both files are 32-bit float mono at
48 kHz, as mpv writes them with --ao=pcm --audio-format=float.
Prints one line: level difference (dB), clipped samples, gaps, and for tones the frequency and
how much of the tone's energy is not the tone (dB below it).
"""
import array
import math
import sys

RATE = 48000


def read(path):
    a = array.array("f")
    with open(path, "rb") as f:
        a.frombytes(f.read())
    return a


def active(x, threshold=1e-3):
    """The part between the first and the last sample above the threshold."""
    first = next((i for i, v in enumerate(x) if abs(v) > threshold), 0)
    last = len(x) - next((i for i, v in enumerate(reversed(x)) if abs(v) > threshold), 0)
    return x[first:last]


def rms_db(x):
    if not x:
        return -200.0
    return 10 * math.log10(max(1e-20, sum(v * v for v in x) / len(x)))


def gaps(x, window=240):
    """5 ms windows (away from the ends) more than 20 dB below the median window's level."""
    levels = [rms_db(x[i:i + window]) for i in range(RATE // 2, len(x) - RATE // 2 - window, window)]
    if not levels:
        return 0
    median = sorted(levels)[len(levels) // 2]
    return sum(1 for v in levels if v < median - 20)


def frequency(x):
    mid = x[len(x) // 5: len(x) - len(x) // 5]
    crossings = [i - 1 + mid[i - 1] / (mid[i - 1] - mid[i]) for i in range(1, len(mid)) if mid[i - 1] < 0 <= mid[i]]
    if len(crossings) < 3:
        return 0.0
    return (len(crossings) - 1) * RATE / (crossings[-1] - crossings[0])


def impurity_db(x, hz, block=4800):
    """Energy that is not a sine of `hz` (fitted per 100 ms block), dB below the total."""
    mid = x[len(x) // 5: len(x) - len(x) // 5]
    total = rest = 0.0
    w = 2 * math.pi * hz / RATE
    for start in range(0, len(mid) - block, block):
        seg = mid[start:start + block]
        c = [math.cos(w * n) for n in range(block)]
        s = [math.sin(w * n) for n in range(block)]
        a = 2 * sum(v * k for v, k in zip(seg, c)) / block
        b = 2 * sum(v * k for v, k in zip(seg, s)) / block
        energy = sum(v * v for v in seg)
        resid = sum((v - a * ci - b * si) ** 2 for v, ci, si in zip(seg, c, s))
        total += energy
        rest += resid
    return 10 * math.log10(max(1e-20, rest) / max(1e-20, total))


def main():
    kind, stretched, reference = sys.argv[1], read(sys.argv[2]), read(sys.argv[3])
    x, ref = active(stretched), active(reference)
    clipped = sum(1 for v in x if abs(v) >= 0.999)
    line = f"level {rms_db(x) - rms_db(ref):+5.2f} dB, clipped {clipped}"
    if kind in ("tone", "music"):
        line += f", gaps {gaps(x)}"
    if kind == "tone":
        hz = frequency(x)
        line += f", {hz:7.2f} Hz (1.0x: {frequency(ref):7.2f}), not the tone {impurity_db(x, hz):6.1f} dB" \
                f" (1.0x: {impurity_db(ref, frequency(ref)):6.1f})"
    print(line)


main()
