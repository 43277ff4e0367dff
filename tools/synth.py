#!/usr/bin/env python3
"""Synthesises Latchkey's music and sound effects as Ogg Vorbis files.

Usage: synth.py OUTDIR [NAME.ogg]

Needs oggenc (vorbis-tools) to encode; each sound is made as 16-bit PCM first.

Standard library only. Every random source is seeded, so a rerun writes the
same files byte for byte.
"""
import math
import os
import random
import subprocess
import sys
import wave
from array import array

RATE = 44100
TAU = 2.0 * math.pi


# ---------------------------------------------------------------- helpers

def midi_hz(m):
    return 440.0 * 2.0 ** ((m - 69) / 12.0)


def write_wav(path, samples, peak_db):
    """Scales `samples` so its peak sits at peak_db dBFS and writes mono 16-bit."""
    peak = max(abs(s) for s in samples) or 1.0
    gain = 10.0 ** (peak_db / 20.0) / peak
    data = array('h', (int(round(s * gain * 32767.0)) for s in samples))
    if sys.byteorder == 'big':
        data.byteswap()
    with wave.open(path, 'wb') as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(data.tobytes())


def add_mode(buf, start, freq, amp, tau, attack=0.0005, wrap=False, phase=0.0):
    """Adds a decaying sine (one vibrating mode) starting at sample `start`.

    Runs as a rotating complex phasor, which is far cheaper in Python than
    calling sin and exp per sample. Stops once the mode is below -100 dB.
    """
    n_buf = len(buf)
    length = int(tau * RATE * math.log(1e5)) + 1
    if not wrap:
        length = min(length, n_buf - start)
    step = complex(math.cos(TAU * freq / RATE), math.sin(TAU * freq / RATE))
    step *= math.exp(-1.0 / (tau * RATE))
    z = amp * complex(math.cos(phase), math.sin(phase))
    # A short exponential attack keeps the onset from clicking.
    att_k = math.exp(-1.0 / (attack * RATE)) if attack > 0 else 0.0
    att = 1.0
    idx = start % n_buf if wrap else start
    for _ in range(length):
        buf[idx] += z.imag * (1.0 - att)
        z *= step
        att *= att_k
        idx += 1
        if idx == n_buf:
            if not wrap:
                break
            idx = 0


class Biquad:
    """RBJ cookbook biquad (direct form I)."""

    def __init__(self, kind, freq, q=0.707):
        w0 = TAU * freq / RATE
        cw, sw = math.cos(w0), math.sin(w0)
        alpha = sw / (2.0 * q)
        if kind == 'lp':
            b = [(1 - cw) / 2, 1 - cw, (1 - cw) / 2]
        elif kind == 'hp':
            b = [(1 + cw) / 2, -(1 + cw), (1 + cw) / 2]
        elif kind == 'bp':
            b = [alpha, 0.0, -alpha]
        else:
            raise ValueError(kind)
        a = [1 + alpha, -2 * cw, 1 - alpha]
        self.b = [x / a[0] for x in b]
        self.a = [x / a[0] for x in a]

    def run(self, xs):
        b0, b1, b2 = self.b
        _, a1, a2 = self.a
        x1 = x2 = y1 = y2 = 0.0
        out = []
        for x in xs:
            y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2
            x2, x1 = x1, x
            y2, y1 = y1, y
            out.append(y)
        return out


def noise(rng, n):
    return [rng.uniform(-1.0, 1.0) for _ in range(n)]


def env_exp(n, tau, start=0):
    """0 before `start`, then a fast 0.5 ms rise into an exponential decay."""
    out = [0.0] * n
    k = math.exp(-1.0 / (tau * RATE))
    rise = int(0.0005 * RATE)
    v = 1.0
    for i in range(start, n):
        j = i - start
        out[i] = v * (j / rise if j < rise else 1.0)
        v *= k
    return out


def fade_tail(buf, seconds):
    """Brings the last `seconds` smoothly to exactly zero so the file ends silent."""
    n = min(len(buf), int(seconds * RATE))
    for j in range(n):
        x = j / float(n)
        buf[len(buf) - n + j] *= 0.5 * (1.0 + math.cos(math.pi * x))
    buf[-1] = 0.0


def mul(a, b):
    return [x * y for x, y in zip(a, b)]


def mix_into(buf, src, gain=1.0, offset=0):
    for i, s in enumerate(src):
        j = offset + i
        if j >= len(buf):
            break
        buf[j] += gain * s


# ---------------------------------------------------------------- music

MUSIC_RATE = 22050         # the music's own rate: soft instruments, half the work and the file
BPM = 80.0
BEAT = 60.0 / BPM          # 0.75 s
BAR = 4 * BEAT             # 3 s

# Chords: (pad voicing, bass note); a bar may hold two, one per half.
AM, F, C, G = ([57, 60, 64], 45), ([57, 60, 65], 41), ([55, 60, 64], 48), ([55, 59, 62], 43)
DM, EM, FMAJ7 = ([57, 62, 65], 50), ([55, 59, 64], 52), ([53, 57, 60, 64], 41)
ESUS4, E = ([57, 59, 64], 40), ([56, 59, 64], 40)
A_MAJ, BB, GM, E7 = ([57, 61, 64], 45), ([58, 62, 65], 46), ([55, 58, 62], 43), ([56, 59, 62], 40)

# The hall: the piece's theme in A minor. Its last bar leans back into the opening A minor.
HALL_CHORDS = [[AM], [F], [C], [G], [AM], [F], [C], [G], [DM], [EM], [FMAJ7], [ESUS4, E]]
# Melody per bar: (beat, midi note, length in beats).
HALL_MELODY = [
    [(0, 69, 1), (1, 72, .5), (1.5, 76, 1.5), (3, 74, .5), (3.5, 72, .5)],
    [(0, 72, 1), (1, 69, .5), (1.5, 72, .5), (2, 77, 2)],
    [(0, 76, 1.5), (1.5, 74, .5), (2, 72, 1), (3, 67, 1)],
    [(0, 71, 1), (1, 74, 1), (2, 79, 1.5), (3.5, 77, .5)],
    [(0, 76, 1), (1, 81, 1), (2, 79, .5), (2.5, 76, .5), (3, 72, 1)],
    [(0, 77, 1.5), (1.5, 76, .5), (2, 72, 1), (3, 69, 1)],
    [(0, 67, 1), (1, 72, 1), (2, 76, 1), (3, 79, 1)],
    [(0, 77, 1.5), (1.5, 76, .5), (2, 74, 2)],
    [(0, 69, 1), (1, 74, 1), (2, 77, 1.5), (3.5, 76, .5)],
    [(0, 74, 1), (1, 71, 1), (2, 67, 1), (3, 71, 1)],
    [(0, 69, 1), (1, 72, 1), (2, 76, 1.5), (3.5, 74, .5)],
    [(0, 76, 1), (1, 74, .5), (1.5, 71, .5), (2, 68, 2)],
]

# The garden: brighter, in C major, higher; it turns to A major for the next section's D minor.
GARDEN_CHORDS = [[C], [G], [AM], [EM], [F], [C], [DM], [G], [C], [AM], [F], [A_MAJ]]
GARDEN_MELODY = [
    [(0, 72, 1.5), (1.5, 74, .5), (2, 76, 1), (3, 79, 1)],
    [(0, 79, 1), (1, 77, .5), (1.5, 76, .5), (2, 74, 2)],
    [(0, 72, 1), (1, 76, 1), (2, 81, 1.5), (3.5, 79, .5)],
    [(0, 79, 1.5), (1.5, 76, .5), (2, 71, 2)],
    [(0, 77, 1), (1, 76, .5), (1.5, 74, .5), (2, 72, 1), (3, 69, 1)],
    [(0, 67, 1), (1, 72, 1), (2, 76, 2)],
    [(0, 74, 1), (1, 77, 1), (2, 81, 1), (3, 79, .5), (3.5, 77, .5)],
    [(0, 76, 1.5), (1.5, 74, .5), (2, 71, 1), (3, 74, 1)],
    [(0, 72, .5), (0.5, 76, .5), (1, 79, 1), (2, 84, 2)],
    [(0, 83, 1), (1, 81, 1), (2, 76, 1.5), (3.5, 72, .5)],
    [(0, 77, 1), (1, 81, 1), (2, 79, 1), (3, 77, 1)],
    [(0, 76, 2), (2, 73, 2)],
]

# The cellar: quiet, in D minor, a music box over the pad and long bass notes; E7 leads home.
CELLAR_CHORDS = [[DM], [BB], [GM], [A_MAJ], [DM], [BB], [ESUS4], [E7]]
CELLAR_MELODY = [
    [(0, 74, 2), (2, 77, 2)],
    [(0, 74, 1), (1, 70, 1), (2, 77, 2)],
    [(0, 79, 2), (2, 74, 2)],
    [(0, 73, 2), (2, 76, 2)],
    [(0, 81, 1), (1, 77, 1), (2, 74, 2)],
    [(0, 77, 1), (1, 74, 1), (2, 70, 2)],
    [(0, 76, 2), (2, 69, 2)],
    [(0, 68, 2), (2, 71, 1), (3, 74, 1)],
]

# Broken chords an octave up: (beat, chord tone) per bar.
ARP_UP = [(1, 0), (2, 1), (3, 2)]
ARP_OFFBEAT = [(0.5, 0), (1.5, 1), (2.5, 2), (3.5, 1)]
ARP_DOWN = [(1, 2), (2, 1), (2.5, 0), (3, 1)]
ARP_RUN = [(0.5, 0), (1, 1), (1.5, 2), (2.5, 1), (3, 0), (3.5, 2)]
# Bass per bar: (beat, semitones above the root, velocity).
BASS_ROOT_FIFTH = [(0, 0, 0.6), (2, 7, 0.33)]
BASS_WALK = [(0, 0, 0.6), (1.5, 12, 0.22), (2, 7, 0.35), (3, 12, 0.25)]
BASS_LONG = [(0, 0, 0.5)]


def section(chords, melody, voice, arps, bass_pattern, pad_gain, melody_gain=1.0, double=None):
    """The bars of one section. `arps` gives the broken chords per group of four bars (None: none);
    `double` the bars whose melody a music box also plays an octave up."""
    bars = []
    for i, chord in enumerate(chords):
        bars.append({
            'chord': chord, 'melody': melody[i] if melody else [], 'voice': voice,
            'arp': arps[(i // 4) % len(arps)] if arps else None, 'bass': bass_pattern,
            'pad': pad_gain, 'melody_gain': melody_gain, 'double': bool(double and i in double),
        })
    return bars


# Hall, garden, cellar, hall again with the tune doubled; 44 bars, 2:12, a loop with no seam.
PIECE = (section(HALL_CHORDS, HALL_MELODY, 'mallet', [ARP_UP, ARP_OFFBEAT, ARP_DOWN], BASS_ROOT_FIFTH, 0.10)
         + section(GARDEN_CHORDS, GARDEN_MELODY, 'mallet', [ARP_OFFBEAT, ARP_RUN, ARP_UP], BASS_WALK, 0.08, 0.9)
         + section(CELLAR_CHORDS, CELLAR_MELODY, 'box', None, BASS_LONG, 0.13, 1.6)
         + section(HALL_CHORDS, HALL_MELODY, 'mallet', [ARP_DOWN, ARP_RUN, ARP_OFFBEAT], BASS_ROOT_FIFTH, 0.10,
                   double={4, 5, 6, 7, 8, 9, 10}))
LOOP_SECONDS = len(PIECE) * BAR


def halves(bar):
    """The bar's chords with their start and length in seconds."""
    n = len(bar['chord'])
    return [(k * BAR / n, BAR / n, chord) for k, chord in enumerate(bar['chord'])]


def mallet(buf, t, midi, vel, decay, bright):
    """A soft marimba-like note: fundamental plus the bar's tuned 4th partial."""
    f = midi_hz(midi)
    s = int(round(t * RATE))
    add_mode(buf, s, f, vel, decay, attack=0.004, wrap=True)
    add_mode(buf, s, f * 3.98, vel * 0.22 * bright, decay * 0.18, attack=0.002, wrap=True)
    add_mode(buf, s, f * 2.0, vel * 0.12, decay * 0.45, attack=0.003, wrap=True)


def music_box(buf, t, midi, vel):
    """A small, quiet tine: pure fundamental with a faint high overtone."""
    f = midi_hz(midi)
    s = int(round(t * RATE))
    add_mode(buf, s, f, vel, 0.55, attack=0.003, wrap=True)
    add_mode(buf, s, f * 3.0, vel * 0.08, 0.12, attack=0.002, wrap=True)


def pad(buf):
    """Warm sustained chords: slightly detuned sines, slow swell and release.

    Each chord overlaps the next by its release; notes past the loop's end wrap
    round to its start, so the pad itself is periodic.
    """
    n_buf = len(buf)
    rise, release = 0.9, 1.4
    for bar_no, bar in enumerate(PIECE):
        for start, dur, (chord, _) in halves(bar):
            t0 = bar_no * BAR + start
            s0 = int(round(t0 * RATE))
            n = int((dur + release) * RATE)
            n_rise = int(rise * RATE)
            n_hold = int(dur * RATE)
            env = [0.0] * n
            for i in range(n):
                e = 0.5 - 0.5 * math.cos(math.pi * i / n_rise) if i < n_rise else 1.0
                if i >= n_hold:
                    e *= 0.5 + 0.5 * math.cos(math.pi * (i - n_hold) / (n - n_hold))
                env[i] = e * bar['pad']
            voice = [0.0] * n
            for m in chord:
                f = midi_hz(m)
                for det, a in ((-0.0025, 0.5), (0.0025, 0.5)):
                    for h, ha in ((1, 1.0), (2, 0.18), (3, 0.05)):
                        # Whole cycles per loop, so a note held across the
                        # loop's seam has the same phase on both sides.
                        fr = round(f * h * (1.0 + det) * LOOP_SECONDS) / LOOP_SECONDS
                        step = complex(math.cos(TAU * fr / RATE), math.sin(TAU * fr / RATE))
                        # Phase from the absolute time keeps a held note smooth
                        # where one chord's copy of it meets the next one's.
                        ph = TAU * fr * (s0 / RATE)
                        z = complex(math.cos(ph), math.sin(ph)) * (a * ha)
                        for i in range(n):
                            voice[i] += z.imag
                            z *= step
            for i in range(n):
                buf[(s0 + i) % n_buf] += voice[i] * env[i]


def bass(buf, rng):
    for bar_no, bar in enumerate(PIECE):
        root = bar['chord'][0][1]
        for beat, interval, vel in bar['bass']:
            s = int(round((bar_no * BAR + beat * BEAT) * RATE))
            v = vel * (1.0 + rng.uniform(-0.05, 0.05))
            fr = midi_hz(root + interval)
            decay = 1.6 if len(bar['bass']) == 1 else 0.9
            add_mode(buf, s, fr, v, decay, attack=0.02, wrap=True)
            add_mode(buf, s, fr * 2, v * 0.3, 0.4, attack=0.015, wrap=True)


def arpeggio(buf, rng):
    """Quiet broken chords an octave up, on the chord sounding at each beat."""
    for bar_no, bar in enumerate(PIECE):
        if not bar['arp']:
            continue
        parts = halves(bar)
        for beat, k in bar['arp']:
            chord = [c for start, _, (c, _) in parts if start <= beat * BEAT][-1][-3:]
            t = bar_no * BAR + beat * BEAT + rng.uniform(-0.006, 0.006)
            music_box(buf, t, chord[k] + 12, 0.16 * (1.0 + rng.uniform(-0.15, 0.1)))


def melody(buf, rng):
    for bar_no, bar in enumerate(PIECE):
        for beat, midi, length in bar['melody']:
            t = bar_no * BAR + beat * BEAT + rng.uniform(-0.008, 0.008)
            accent = 1.0 if beat in (0, 2) else 0.85
            vel = 0.42 * accent * bar['melody_gain'] * (1.0 + rng.uniform(-0.06, 0.06))
            if bar['voice'] == 'box':
                music_box(buf, t, midi + 12, vel * 0.5)
                continue
            # Longer notes ring longer; short passing notes stay out of the way.
            mallet(buf, t, midi, vel, 0.35 + 0.25 * length, bright=0.8)
            if bar['double']:
                music_box(buf, t + 0.01, midi + 12, vel * 0.3)


def reverb_periodic(x, wet, pre_seconds=4.0):
    """Schroeder reverb (damped combs + allpasses) on a looping signal.

    The loop's last seconds are fed in first, so the tail that spills over the
    loop's end is already present at its start: the result loops seamlessly.
    """
    n = len(x)
    pre = int(pre_seconds * RATE)
    src = x[n - pre:] + x
    out = [0.0] * len(src)
    scale = RATE / 44100.0   # the delays were tuned at 44.1 kHz
    for delay, fb in ((1557, 0.80), (1617, 0.79), (1491, 0.81), (1422, 0.80)):
        delay = int(round(delay * scale))
        line = [0.0] * delay
        pos = 0
        lp = 0.0
        for i, s in enumerate(src):
            y = line[pos]
            lp = y * 0.6 + lp * 0.4           # damping: darker tail
            line[pos] = s + lp * fb
            pos += 1
            if pos == delay:
                pos = 0
            out[i] += y * 0.25
    for delay in (556, 225):
        delay = int(round(delay * scale))
        line = [0.0] * delay
        pos = 0
        g = 0.5
        for i in range(len(out)):
            b = line[pos]
            v = out[i] + b * g
            line[pos] = v
            out[i] = b - v * g
            pos += 1
            if pos == delay:
                pos = 0
    return [d * (1.0 - wet) + w * wet for d, w in zip(x, out[pre:])]


def make_bg():
    rng = random.Random(1701)
    n = int(round(LOOP_SECONDS * RATE))
    buf = [0.0] * n
    pad_buf = [0.0] * n
    pad(pad_buf)
    for i in range(n):
        buf[i] += 0.10 * pad_buf[i]
    bass(buf, rng)
    arpeggio(buf, rng)
    melody(buf, rng)
    out = reverb_periodic(buf, wet=0.28)
    # The very first play starts from silence, so begin the file on a gentle
    # zero crossing a few ms before the downbeat. Only a rotation: the loop
    # stays seamless.
    best, best_slope = 0, None
    for i in range(n - int(0.010 * RATE), n):
        if out[i - 1] < 0.0 <= out[i]:
            slope = out[i] - out[i - 1]
            if best_slope is None or slope < best_slope:
                best, best_slope = i, slope
    return out[best:] + out[:best]


# ---------------------------------------------------------------- effects

def make_collect():
    """Two rising bell-like notes (E6 then B6)."""
    n = int(0.40 * RATE)
    buf = [0.0] * n
    for t, m, v in ((0.0, 88, 0.8), (0.085, 95, 1.0)):
        s = int(t * RATE)
        f = midi_hz(m)
        add_mode(buf, s, f, v, 0.11)
        add_mode(buf, s, f * 2.0, v * 0.35, 0.06)
        add_mode(buf, s, f * 2.76, v * 0.18, 0.035)   # a touch of bell
    fade_tail(buf, 0.05)
    return buf


def make_door():
    """Latch click, then a stick-slip creak through wooden body resonances."""
    rng = random.Random(2002)
    n = int(0.80 * RATE)
    # Stick-slip: an irregular pulse train whose rate glides like a hinge under load.
    exc = [0.0] * n
    t = 0.07
    while t < 0.72:
        u = (t - 0.07) / 0.65
        rate = 55.0 + 80.0 * math.sin(math.pi * min(1.0, u * 1.3)) + 15.0 * math.sin(TAU * 3.1 * u)
        i = int(t * RATE)
        exc[i] += 0.6 + 0.4 * rng.random()
        t += (1.0 / rate) * (1.0 + rng.uniform(-0.12, 0.12))
    creak = [0.0] * n
    for f, q, g in ((480.0, 9.0, 1.0), (1130.0, 12.0, 0.8), (2250.0, 14.0, 0.45), (3400.0, 10.0, 0.2)):
        for i, y in enumerate(Biquad('bp', f, q).run(exc)):
            creak[i] += g * y
    swell = [0.0] * n
    for i in range(n):
        tt = i / RATE
        a = min(1.0, max(0.0, (tt - 0.06) / 0.08))
        r = min(1.0, max(0.0, (0.76 - tt) / 0.25))
        swell[i] = a * r
    creak = mul(creak, swell)
    # The door's movement: a soft low rush of air and wood.
    body = Biquad('lp', 350.0, 0.7).run(noise(rng, n))
    body = mul(body, swell)
    latch = Biquad('bp', 1800.0, 2.0).run(mul(noise(rng, n), env_exp(n, 0.006, int(0.004 * RATE))))
    buf = [0.0] * n
    mix_into(buf, creak, 1.0)
    mix_into(buf, body, 0.6)
    mix_into(buf, latch, 0.45)
    add_mode(buf, int(0.004 * RATE), 210.0, 0.05, 0.03)    # latch knock on the frame
    fade_tail(buf, 0.06)
    return buf


def make_fix():
    """Something set firmly into its place: a click on a low wooden clunk."""
    rng = random.Random(3003)
    n = int(0.25 * RATE)
    buf = [0.0] * n
    # Clunk whose pitch sags as it decays.
    f0, f1 = 150.0, 95.0
    ph = 0.0
    for i in range(n):
        tt = i / RATE
        f = f1 + (f0 - f1) * math.exp(-tt / 0.03)
        ph += TAU * f / RATE
        buf[i] += 0.9 * math.sin(ph) * math.exp(-tt / 0.045) * min(1.0, i / 40.0)
    add_mode(buf, 0, 640.0, 0.35, 0.025)
    add_mode(buf, 0, 1370.0, 0.15, 0.012)
    click = Biquad('hp', 2500.0, 0.7).run(mul(noise(rng, n), env_exp(n, 0.0025)))
    mix_into(buf, click, 0.9)
    # A small settle just after the contact.
    settle = Biquad('bp', 900.0, 3.0).run(mul(noise(rng, n), env_exp(n, 0.006, int(0.038 * RATE))))
    mix_into(buf, settle, 0.5)
    fade_tail(buf, 0.04)
    return buf


def make_pop():
    """A balloon bursting: a sharp broadband crack, a low thump, a short tail."""
    rng = random.Random(4004)
    n = int(0.30 * RATE)
    crack = mul(noise(rng, n), env_exp(n, 0.018))
    crack = Biquad('lp', 7000.0, 0.7).run(crack)
    crack = Biquad('hp', 180.0, 0.7).run(crack)
    buf = [0.0] * n
    mix_into(buf, crack, 1.0)
    add_mode(buf, 0, 85.0, 0.3, 0.05, attack=0.0008)
    # The room answering: a quieter, darker decay.
    tail = Biquad('lp', 1800.0, 0.7).run(mul(noise(rng, n), env_exp(n, 0.06, int(0.004 * RATE))))
    mix_into(buf, tail, 0.22)
    fade_tail(buf, 0.05)
    return buf


def metal_click(buf, rng, t, modes, amp, noise_tau):
    s = int(t * RATE)
    n = len(buf)
    burst = Biquad('hp', 1800.0, 0.7).run(mul(noise(rng, n), env_exp(n, noise_tau, s)))
    mix_into(buf, burst, amp * 0.8)
    for f, a, tau in modes:
        add_mode(buf, s, f, amp * a, tau, phase=rng.uniform(0.0, TAU))


def make_key():
    """A key turning: the first click of the cylinder, a short scrape, the bolt."""
    rng = random.Random(5005)
    n = int(0.60 * RATE)
    buf = [0.0] * n
    metal_click(buf, rng, 0.03, ((2430.0, 0.30, 0.045), (3910.0, 0.22, 0.03),
                                 (5630.0, 0.15, 0.02), (7880.0, 0.08, 0.012)), 0.8, 0.003)
    # The key's wards dragging over the pins.
    scrape = Biquad('bp', 3200.0, 3.0).run(noise(rng, n))
    for i in range(n):
        tt = i / RATE
        a = max(0.0, math.sin(math.pi * (tt - 0.07) / 0.24)) if 0.07 < tt < 0.31 else 0.0
        scrape[i] *= a * (0.6 + 0.4 * math.sin(TAU * 37.0 * tt))
    mix_into(buf, scrape, 0.18)
    metal_click(buf, rng, 0.33, ((1520.0, 0.30, 0.06), (2650.0, 0.25, 0.04),
                                 (4120.0, 0.15, 0.025), (6350.0, 0.07, 0.015)), 1.0, 0.004)
    add_mode(buf, int(0.33 * RATE), 190.0, 0.35, 0.035, attack=0.001)   # the bolt's weight
    fade_tail(buf, 0.06)
    return buf


def make_num():
    """A dial stepping on by one detent: a crisp tick and a tiny bounce."""
    rng = random.Random(6006)
    n = int(0.12 * RATE)
    buf = [0.0] * n
    for t, amp in ((0.002, 1.0), (0.021, 0.3)):
        s = int(t * RATE)
        burst = Biquad('hp', 2200.0, 0.7).run(mul(noise(rng, n), env_exp(n, 0.0012, s)))
        mix_into(buf, burst, amp * 0.7)
        add_mode(buf, s, 2950.0, amp * 0.35, 0.012, phase=rng.uniform(0.0, TAU))
        add_mode(buf, s, 1720.0, amp * 0.25, 0.016, phase=rng.uniform(0.0, TAU))
        add_mode(buf, s, 430.0, amp * 0.30, 0.010, attack=0.0008)
    fade_tail(buf, 0.03)
    return buf


# ---------------------------------------------------------------- main

# (file name, generator, peak dBFS, rate, Vorbis quality). Effects that read
# louder per peak (the broadband pop) sit lower so the set feels even.
SOUNDS = [
    ('bg.ogg', make_bg, -3.0, MUSIC_RATE, 3),
    ('collect.ogg', make_collect, -4.0, 44100, 4),
    ('door.ogg', make_door, -3.0, 44100, 4),
    ('fix.ogg', make_fix, -3.0, 44100, 4),
    ('pop.ogg', make_pop, -5.0, 44100, 4),
    ('key.ogg', make_key, -4.0, 44100, 4),
    ('num sound.ogg', make_num, -5.0, 44100, 4),
]


def main(argv):
    global RATE
    if len(argv) not in (2, 3):
        sys.stderr.write('usage: synth.py OUTDIR [NAME.ogg]\n')
        return 2
    out = argv[1]
    os.makedirs(out, exist_ok=True)
    for name, make, peak_db, rate, quality in SOUNDS:
        if len(argv) == 3 and argv[2] != name:
            continue
        RATE = rate
        wav = os.path.join(out, name[:-4] + '.tmp.wav')
        write_wav(wav, make(), peak_db)
        # Ogg Vorbis keeps the exact length, so the music still loops on its sample.
        subprocess.run(['oggenc', '--quiet', '-q', str(quality), '-o', os.path.join(out, name), wav], check=True)
        os.remove(wav)
        print('wrote', name)
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
