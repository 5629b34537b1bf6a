#!/usr/bin/python3
"""Renders the count-"1" song set: synthesised dance songs in 4/4 with a known tempo and bar
line, each cut part-way into a bar, in two forms:

  clean/<name>.wav   the cut itself, 22 050 Hz mono 16-bit (the form the practice screen analyses);
  phone/<name>.mp4   the same cut as a phone would record it in a dance studio: room reverb,
                     room noise, dancers' footsteps, the microphone's band limits and automatic
                     gain, AAC in MP4 beside a small video track.

Every song has drums (one of four patterns, a crash at some phrase starts), a bass line on the
chord roots, a chord instrument (held pads or off-beat stabs) whose chord changes on bar lines
(every bar or every second bar, sometimes anticipated by an eighth) and a free melody whose notes
cross bar lines.

Usage: /usr/bin/python3 make_dance_set.py OUT_DIR [--songs N] [--seconds S] [--seed K]
Writes OUT_DIR/set.tsv: name, tempo (BPM), time of the first bar line in the cut (s), style.
Bar lines then lie at first_bar + k * 4 * 60 / tempo, beats at first_bar + k * 60 / tempo.
Needs numpy (Debian python3-numpy) and ffmpeg."""
import argparse
import os
import subprocess
import sys
import wave

import numpy as np

RATE = 22050
MAJOR = [0, 2, 4, 5, 7, 9, 11]
# Progressions as (semitones above the key's root, minor chord?)
PROGRESSIONS = [
    [(0, False), (7, False), (9, True), (5, False)],   # I V vi IV
    [(9, True), (5, False), (0, False), (7, False)],   # vi IV I V
    [(0, False), (9, True), (5, False), (7, False)],   # I vi IV V
    [(2, True), (7, False), (0, False), (9, True)],    # ii V I vi
    [(0, True), (8, False), (3, False), (10, False)],  # i VI III VII
    [(0, True), (5, True), (10, False), (3, False)],   # i iv VII III
]
DRUMS = ["four_on_floor", "backbeat", "hiphop", "breakbeat"]


def midi_hz(m):
    return 440.0 * 2 ** ((m - 69) / 12.0)


class Mix:
    def __init__(self, seconds, rng):
        self.x = np.zeros(int(seconds * RATE) + RATE * 3)
        self.rng = rng

    def add(self, t, sound, gain=1.0):
        i = int(round(t * RATE))
        if i < 0:
            sound = sound[-i:]
            i = 0
        end = min(len(self.x), i + len(sound))
        if end > i:
            self.x[i:end] += gain * sound[: end - i]


def env(n, attack, decay):
    t = np.arange(n) / RATE
    return np.minimum(1.0, t / max(attack, 1e-4)) * np.exp(-t * decay)


def kick(rng):
    n = int(0.3 * RATE)
    t = np.arange(n) / RATE
    f = 48 + 110 * np.exp(-t * 35)
    return 0.9 * np.sin(2 * np.pi * np.cumsum(f) / RATE) * np.exp(-t * 18)


def noise_hp(rng, n):
    w = rng.uniform(-1, 1, n + 1)
    return np.diff(w)


def snare(rng):
    n = int(0.2 * RATE)
    t = np.arange(n) / RATE
    return (0.5 * rng.uniform(-1, 1, n) + 0.35 * np.sin(2 * np.pi * 185 * t)) * np.exp(-t * 28)


def clap(rng):
    n = int(0.18 * RATE)
    t = np.arange(n) / RATE
    bursts = sum(np.exp(-np.maximum(0, t - d) * 180) * (t >= d) for d in (0, 0.01, 0.02))
    return 0.45 * noise_hp(rng, n) * (bursts + np.exp(-t * 25))


def hat(rng, open_=False):
    n = int((0.25 if open_ else 0.04) * RATE)
    t = np.arange(n) / RATE
    return (0.35 if open_ else 0.25) * noise_hp(rng, n) * np.exp(-t * (14 if open_ else 110))


def crash(rng):
    n = int(1.6 * RATE)
    t = np.arange(n) / RATE
    return 0.45 * noise_hp(rng, n) * np.exp(-t * 2.5)


def tone(freq, dur, harmonics, attack, decay, release=0.05):
    n = int((dur + release) * RATE)
    t = np.arange(n) / RATE
    v = np.zeros(n)
    for h, a in harmonics:
        if freq * h < RATE / 2 - 500:
            v += a * np.sin(2 * np.pi * freq * h * t)
    e = env(n, attack, decay)
    tail = t > dur
    e[tail] *= np.exp(-(t[tail] - dur) / max(release, 1e-3) * 5)
    return v * e


SAW = [(h, 1.0 / h) for h in range(1, 8)]
SOFT = [(1, 1.0), (2, 0.35), (3, 0.15), (4, 0.08)]
TRI = [(1, 1.0), (3, 1 / 9), (5, 1 / 25)]


def chord_notes(key, root, minor):
    base = 60 + (key + root) % 12 - 5  # near middle C
    return [base, base + (3 if minor else 4), base + 7]


def render_song(rng, seconds):
    tempo = float(rng.uniform(88, 132))
    beat = 60.0 / tempo
    bar = 4 * beat
    style = DRUMS[rng.integers(len(DRUMS))]
    prog = PROGRESSIONS[rng.integers(len(PROGRESSIONS))]
    key = int(rng.integers(12))
    bars_per_chord = 1 if rng.random() < 0.65 else 2
    anticipate = rng.random() < 0.3
    stabs = rng.random() < 0.4
    crash_every = [0, 4, 8][rng.integers(3)]
    bass_style = rng.integers(3)
    mix = Mix(seconds, rng)
    drums, bass, keys, lead = (Mix(seconds, rng) for _ in range(4))
    k_snd, s_snd, c_snd = kick(rng), snare(rng), clap(rng)
    bars = int(seconds / bar) + 2
    scale = [(key + s) % 12 for s in MAJOR]
    for b in range(bars):
        t0 = b * bar
        chord = prog[(b // bars_per_chord) % len(prog)]
        nxt = prog[((b + 1) // bars_per_chord) % len(prog)]
        changes_next = (b + 1) % bars_per_chord == 0
        jitter = lambda: rng.normal(0, 0.003)
        vel = lambda: rng.uniform(0.85, 1.0)
        # Drums.
        for e in range(8):
            t = t0 + e * beat / 2
            on = e % 2 == 0
            q = e // 2
            if style == "four_on_floor":
                if on:
                    drums.add(t + jitter(), k_snd, vel())
                if on and q in (1, 3):
                    drums.add(t + jitter(), c_snd, 0.8 * vel())
                drums.add(t + jitter(), hat(rng, open_=not on), 0.8 if on else 1.0)
            elif style == "backbeat":
                if e in (0, 4, 5):
                    drums.add(t + jitter(), k_snd, vel())
                if e in (2, 6):
                    drums.add(t + jitter(), s_snd, vel())
                drums.add(t + jitter(), hat(rng), 0.9 if on else 0.6)
            elif style == "hiphop":
                if e in (0, 3, 5):
                    drums.add(t + jitter(), k_snd, vel())
                if e in (2, 6):
                    drums.add(t + jitter(), s_snd, 1.1 * vel())
                drums.add(t + jitter(), hat(rng), 0.7)
                drums.add(t + beat / 4 + jitter(), hat(rng), 0.35)
            else:  # breakbeat: kick 1 and the "an" of 3, snares 2 and 4 with a ghost
                if e in (0, 5):
                    drums.add(t + jitter(), k_snd, vel())
                if e in (2, 6):
                    drums.add(t + jitter(), s_snd, vel())
                if e == 7:
                    drums.add(t + jitter(), s_snd, 0.35)
                drums.add(t + jitter(), hat(rng), 0.8 if on else 0.5)
        if crash_every and b % crash_every == 0:
            drums.add(t0, crash(rng), 0.9)
        # Bass on the chord roots.
        root = 36 + (key + chord[0]) % 12
        nroot = 36 + (key + nxt[0]) % 12
        if bass_style == 0:
            notes = [(0, 1.5, root), (2, 1.5, root)]
        elif bass_style == 1:
            notes = [(e * 0.5, 0.4, root + (12 if e % 2 else 0)) for e in range(8)]
        else:
            notes = [(0, 1.2, root), (1.5, 0.9, root + 7), (3, 0.8, root)]
        if anticipate and changes_next:
            notes = [n for n in notes if n[0] < 3.5] + [(3.5, 0.5, nroot)]
        for start, dur, m in notes:
            bass.add(t0 + start * beat, tone(midi_hz(m), dur * beat, SAW, 0.005, 3.0), 0.35)
        # Chords: held pads (restruck on the chord change) or stabs on the off-beats.
        tones = chord_notes(key, *chord)
        ntones = chord_notes(key, *nxt)
        if stabs:
            for q in range(4):
                use = ntones if (anticipate and changes_next and q == 3) else tones
                for m in use:
                    keys.add(t0 + (q + 0.5) * beat, tone(midi_hz(m), 0.18 * beat * 2, SOFT, 0.004, 9), 0.12)
        elif b % bars_per_chord == 0:
            hold = bars_per_chord * bar - (beat / 2 if anticipate else 0)
            start = t0 - (beat / 2 if anticipate and b > 0 else 0)
            for m in tones:
                keys.add(start, tone(midi_hz(m), hold, SOFT, 0.06, 0.4, 0.15), 0.11)
        # A free melody in the key, notes across bar lines.
        e = 0
        while e < 8:
            if rng.random() < 0.55:
                length = int(rng.integers(1, 4))
                m = 72 + scale[rng.integers(7)] - (12 if rng.random() < 0.3 else 0)
                lead.add(t0 + e * beat / 2, tone(midi_hz(m), length * beat / 2, TRI, 0.01, 2.5), 0.16)
                e += length
            else:
                e += 1
    mix.x = 0.55 * drums.x + 0.5 * bass.x + 0.55 * keys.x + 0.45 * lead.x
    return mix.x, tempo, style


def moving_mean(x, width):
    c = np.concatenate(([0.0], np.cumsum(x)))
    half = width // 2
    lo = np.clip(np.arange(len(x)) - half, 0, len(x))
    hi = np.clip(np.arange(len(x)) + width - half, 0, len(x))
    return (c[hi] - c[lo]) / np.maximum(1, hi - lo)


def fft_convolve(x, h):
    n = 1
    while n < len(x) + len(h):
        n <<= 1
    return np.fft.irfft(np.fft.rfft(x, n) * np.fft.rfft(h, n), n)[: len(x)]


def biquad(x, kind, f0, q=0.707):
    """RBJ low- or high-pass, direct form (numpy loop free via scipy-less recursion in blocks)."""
    w0 = 2 * np.pi * f0 / RATE
    alpha = np.sin(w0) / (2 * q)
    c = np.cos(w0)
    if kind == "low":
        b = [(1 - c) / 2, 1 - c, (1 - c) / 2]
    else:
        b = [(1 + c) / 2, -(1 + c), (1 + c) / 2]
    a = [1 + alpha, -2 * c, 1 - alpha]
    b = [v / a[0] for v in b]
    a1, a2 = a[1] / a[0], a[2] / a[0]
    # Through the frequency response: the clip is long, a recursive loop in Python is slow.
    n = 1
    while n < len(x) * 2:
        n <<= 1
    w = np.exp(-1j * np.pi * np.arange(n // 2 + 1) / (n // 2))
    hresp = (b[0] + b[1] * w + b[2] * w * w) / (1 + a1 * w + a2 * w * w)
    return np.fft.irfft(np.fft.rfft(x, n) * hresp, n)[: len(x)]


def phone(x, rng):
    """Room, noise, microphone: what a phone on a chair of a dance studio hears."""
    rt60 = rng.uniform(0.5, 1.1)
    n = int(rt60 * RATE * 1.2)
    t = np.arange(n) / RATE
    ir = rng.normal(0, 1, n) * np.exp(-6.9 * t / rt60)
    ir[: int(0.008 * RATE)] = 0  # first reflections a few milliseconds after the direct sound
    ir = biquad(ir, "low", rng.uniform(2500, 5000))
    ir *= rng.uniform(0.5, 0.9) / np.sqrt(np.sum(ir ** 2))
    y = x + fft_convolve(x, ir)
    # Room noise: hum of air conditioning (pink-ish) and voices (band-limited, swelling).
    white = rng.normal(0, 1, len(y))
    pink = np.cumsum(white) * 0.02
    pink -= moving_mean(pink, 2205)
    voices = biquad(biquad(rng.normal(0, 1, len(y)), "low", 1800), "high", 300)
    swell = np.interp(np.arange(len(y)), np.arange(0, len(y), RATE // 2),
                      rng.uniform(0.2, 1.0, len(range(0, len(y), RATE // 2))))
    noise = pink / (np.std(pink) + 1e-9) + 0.8 * voices * swell / (np.std(voices) + 1e-9)
    # Footsteps: dull thumps at random times, not on the beat.
    for st in np.cumsum(rng.exponential(0.7, int(len(y) / RATE * 2))):
        if st * RATE >= len(y) - 2000:
            break
        m = int(0.06 * RATE)
        tt = np.arange(m) / RATE
        thump = np.sin(2 * np.pi * rng.uniform(70, 120) * tt) * np.exp(-tt * 60)
        i = int(st * RATE)
        noise[i:i + m] += rng.uniform(1.0, 3.0) * thump
    snr_db = rng.uniform(8, 18)
    noise *= np.std(y) / (np.std(noise) + 1e-9) / (10 ** (snr_db / 20))
    y = y + noise
    # The microphone: little below 150-250 Hz, little above 5-7 kHz.
    y = biquad(biquad(y, "high", rng.uniform(150, 250)), "high", 120)
    y = biquad(y, "low", rng.uniform(5000, 7000))
    # Automatic gain: a slow level rider, then soft clipping.
    level = np.sqrt(moving_mean(y ** 2, RATE)) + 1e-6
    y = y / level * 0.15
    return np.tanh(y * 1.6) / 1.6


def write_wav(path, x):
    pcm = np.clip(np.round(x * 32767), -32768, 32767).astype("<i2")
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(pcm.tobytes())


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("out")
    ap.add_argument("--songs", type=int, default=24)
    ap.add_argument("--seconds", type=float, default=70)
    ap.add_argument("--seed", type=int, default=2026)
    a = ap.parse_args()
    os.makedirs(os.path.join(a.out, "clean"), exist_ok=True)
    os.makedirs(os.path.join(a.out, "phone"), exist_ok=True)
    rows = []
    for i in range(a.songs):
        rng = np.random.default_rng(a.seed + i)
        # Where the phone starts recording: some bars in, anywhere inside a bar but near its line.
        lead_in_bars = int(rng.integers(2, 12))
        cut_share = rng.uniform(0.08, 0.92)
        song, tempo, style = render_song(rng, a.seconds + (lead_in_bars + 1) * 4 * 60 / 88)
        bar = 4 * 60.0 / tempo
        start = (lead_in_bars + cut_share) * bar
        first_bar = (1 - cut_share) * bar
        clip = song[int(round(start * RATE)): int(round(start * RATE)) + int(a.seconds * RATE)]
        clip = clip / (np.max(np.abs(clip)) + 1e-9) * 0.8
        name = "song%02d" % i
        write_wav(os.path.join(a.out, "clean", name + ".wav"), clip)
        rec = phone(clip, rng)
        tmp = os.path.join(a.out, "phone", name + ".tmp.wav")
        write_wav(tmp, rec)
        subprocess.run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                        "color=c=gray:s=160x120:r=15", "-i", tmp, "-shortest", "-map", "0:v", "-map", "1:a",
                        "-c:v", "libx264", "-preset", "ultrafast", "-g", "15", "-pix_fmt", "yuv420p",
                        "-c:a", "aac", "-b:a", "96k", "-ar", "44100", "-ac", "1",
                        os.path.join(a.out, "phone", name + ".mp4")], check=True)
        os.remove(tmp)
        rows.append((name, tempo, first_bar, style))
        print("%s  %.2f BPM  first bar %.3f s  %s" % (name, tempo, first_bar, style), file=sys.stderr)
    with open(os.path.join(a.out, "set.tsv"), "w") as f:
        for name, tempo, first_bar, style in rows:
            f.write("%s\t%.4f\t%.4f\t%s\n" % (name, tempo, first_bar, style))
    print("%d songs in %s" % (len(rows), a.out))
    return 0


if __name__ == "__main__":
    sys.exit(main())
