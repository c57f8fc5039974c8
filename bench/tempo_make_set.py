#!/usr/bin/env python3
"""Builds the tempo evaluation set: MIDI pieces of many styles and tempos, rendered
with fluidsynth and the General MIDI sound font, trimmed and normalised with sox and
encoded with lame. Every piece's tempo is known exactly from the MIDI it was made
from. Finished tracks are kept, so a second run only makes what is missing.

Usage: tempo_make_set.py OUTPUT_FOLDER
Writes OUTPUT_FOLDER/truth.tsv (file name, tempo, style) and, per track, NAME.mp3
(what the mixer reads) and NAME.wav (what the peer tools read: the same audio
before MP3 encoding).
"""
import math
import os
import random
import struct
import subprocess
import sys

SOUND_FONT = "/usr/share/sounds/sf2/FluidR3_GM.sf2"
PPQ = 960
SECONDS = 30.0

# General MIDI drum notes (channel 10).
KICK, RIM, SNARE, CLAP, HAT, OPEN_HAT, RIDE, CRASH, TOM_LO, TOM_MID, TOM_HI, SHAKER, COWBELL = (
    36, 37, 38, 39, 42, 46, 51, 49, 45, 47, 50, 70, 56)


class Piece:
    """Notes placed in beats; tempo may change every beat (drift)."""

    def __init__(self, rng):
        self.rng = rng
        self.notes = []  # (beat, channel, key, velocity, length in beats)
        self.programs = {}
        self.tempos = None  # per-beat tempo list, or None for steady
        self.jitter_seconds = 0.0

    def program(self, channel, number):
        self.programs[channel] = number

    def note(self, beat, channel, key, velocity, length=0.25):
        velocity = max(1, min(127, int(velocity)))
        self.notes.append((beat, channel, key, velocity, length))

    def drum(self, beat, key, velocity):
        self.note(beat, 9, key, velocity, 0.1)


def var_len(value):
    out = bytearray([value & 0x7F])
    value >>= 7
    while value:
        out.insert(0, 0x80 | (value & 0x7F))
        value >>= 7
    return bytes(out)


def write_midi(path, piece, bpm, beats):
    """Format 0 file; returns the exact mean tempo the file plays at."""
    tempos = piece.tempos or [bpm] * (beats + 1)
    micro = [int(round(60e6 / t)) for t in tempos]
    events = []  # (tick, order, bytes)
    for i, m in enumerate(micro[:beats + 1]):
        events.append((i * PPQ, 0, b"\xff\x51\x03" + m.to_bytes(3, "big")))
    for channel, number in piece.programs.items():
        events.append((0, 1, bytes([0xC0 | channel, number])))
    for beat, channel, key, velocity, length in piece.notes:
        if beat < 0 or beat >= beats:
            continue
        shift = 0.0
        if piece.jitter_seconds > 0:
            local = tempos[min(int(beat), len(tempos) - 1)]
            shift = piece.rng.gauss(0.0, piece.jitter_seconds) * local / 60.0
        on = max(0, int(round((beat + shift) * PPQ)))
        off = on + max(1, int(length * PPQ))
        events.append((on, 3, bytes([0x90 | channel, key, velocity])))
        events.append((off, 2, bytes([0x80 | channel, key, 0])))
    events.sort(key=lambda e: (e[0], e[1]))
    track = bytearray()
    now = 0
    for tick, _, data in events:
        track += var_len(tick - now) + data
        now = tick
    track += b"\x00\xff\x2f\x00"
    with open(path, "wb") as f:
        f.write(b"MThd" + struct.pack(">IHHH", 6, 0, 1, PPQ))
        f.write(b"MTrk" + struct.pack(">I", len(track)) + track)
    # Mean tempo over the part that is kept: beats played within SECONDS.
    elapsed, counted = 0.0, 0.0
    for m in micro:
        beat_seconds = m / 1e6
        if elapsed + beat_seconds >= SECONDS:
            counted += (SECONDS - elapsed) / beat_seconds
            break
        elapsed += beat_seconds
        counted += 1
    return counted * 60.0 / SECONDS


CHORDS = [[0, 4, 7], [9, 12, 16], [5, 9, 12], [7, 11, 14]]  # I vi IV V


def chord_at(bar, root=48):
    return [root + n for n in CHORDS[bar % 4]]


def bass_root(bar, root=36):
    return root + CHORDS[bar % 4][0]


def four_on_floor(p, bars, techno):
    p.program(0, 38)  # synth bass
    p.program(1, 89 if not techno else 81)
    for bar in range(bars):
        b = bar * 4
        for q in range(4):
            p.drum(b + q, KICK, 118)
            p.drum(b + q + 0.5, OPEN_HAT if not techno else HAT, 80)
            if techno:
                p.drum(b + q + 0.25, HAT, 50)
                p.drum(b + q + 0.75, HAT, 55)
            p.note(b + q + 0.5, 0, bass_root(bar), 100, 0.4)
        p.drum(b + 1, CLAP, 95)
        p.drum(b + 3, CLAP, 95)
        if bar % 2 == 0:
            for n in chord_at(bar, 60):
                p.note(b, 1, n, 60, 7.5)


def offbeat_bass(p, bars):
    """House / trance with the bass on every off-beat: a kick on each beat, a loud
    bass note (and usually a hat) halfway between. Each track varies the bass
    line, the hats and the claps."""
    p.program(0, p.rng.choice([38, 39, 87]))  # synth basses, a bass-and-lead
    p.program(1, 81)
    lines = [[0, 0, 0, 0], [0, 12, 0, 12], [0, 0, 7, 0], [0, 12, 7, 10]]
    line = p.rng.choice(lines)
    hats = p.rng.choice(["closed", "open", "none"])
    claps = p.rng.random() < 0.6
    sixteenths = p.rng.random() < 0.4
    for bar in range(bars):
        b = bar * 4
        root = bass_root(bar, 33)
        for q in range(4):
            p.drum(b + q, KICK, 118)
            p.note(b + q + 0.5, 0, root + line[q], 112, 0.35)
            if hats != "none":
                p.drum(b + q + 0.5, OPEN_HAT if hats == "open" else HAT, 85)
            if sixteenths:
                p.drum(b + q + 0.25, HAT, 45)
                p.drum(b + q + 0.75, HAT, 50)
        if claps:
            p.drum(b + 1, CLAP, 95)
            p.drum(b + 3, CLAP, 95)
        if bar % 4 == 0:
            for n in chord_at(bar, 60):
                p.note(b, 1, n, 50, 15.5)


def breakbeat(p, bars, dnb):
    p.program(0, 38)
    p.program(1, 5)
    kicks = [0, 1.5, 2.5] if dnb else [0, 0.75, 2.25, 2.5]
    snares = [1, 3] if dnb else [1, 3, 3.75]
    for bar in range(bars):
        b = bar * 4
        for k in kicks:
            p.drum(b + k, KICK, 115)
        for s in snares:
            p.drum(b + s, SNARE, 110 if s == int(s) else 70)
        for e in range(8 if not dnb else 16):
            step = 0.5 if not dnb else 0.25
            p.drum(b + e * step, HAT, 60 + (15 if e % 2 == 0 else 0))
        p.note(b, 0, bass_root(bar, 31), 105, 1.8)
        p.note(b + 2.5, 0, bass_root(bar, 31) + 7, 95, 1.2)
        if bar % 4 == 0:
            p.drum(b, CRASH, 90)
            for n in chord_at(bar, 60):
                p.note(b, 1, n, 55, 3.5)


def hiphop(p, bars):
    p.program(0, 33)
    p.program(1, 4)
    swing = 0.06
    for bar in range(bars):
        b = bar * 4
        for k in [0, 1.75, 2.5]:
            p.drum(b + k, KICK, 115)
        p.drum(b + 1, SNARE, 112)
        p.drum(b + 3, SNARE, 112)
        for e in range(8):
            off = swing if e % 2 else 0.0
            p.drum(b + e * 0.5 + off, HAT, 70 if e % 2 else 85)
        p.note(b, 0, bass_root(bar, 33), 100, 1.5)
        p.note(b + 2.5, 0, bass_root(bar, 33), 90, 1.0)
        for n in chord_at(bar, 57):
            p.note(b, 1, n, 65, 1.5)
            p.note(b + 2.5, 1, n, 55, 1.0)


def swing_jazz(p, bars):
    p.program(0, 32)  # acoustic bass
    p.program(1, 0)
    third = 2.0 / 3.0
    for bar in range(bars):
        b = bar * 4
        for q in range(4):
            p.drum(b + q, RIDE, 85 if q % 2 else 75)
            p.note(b + q, 0, bass_root(bar, 36) + [0, 4, 7, 9][q], 95, 0.9)
        p.drum(b + 1 + third, RIDE, 60)
        p.drum(b + 3 + third, RIDE, 60)
        p.drum(b + 1, HAT, 70)
        p.drum(b + 3, HAT, 70)
        if p.rng.random() < 0.5:
            p.drum(b + 2 + third, SNARE, 45)
        for n in chord_at(bar, 60):
            p.note(b + 1 + third, 1, n, 60, 0.3)
            if bar % 2:
                p.note(b + 3, 1, n, 55, 0.3)


def shuffle(p, bars):
    p.program(0, 33)
    p.program(1, 29)  # overdriven guitar
    third = 2.0 / 3.0
    for bar in range(bars):
        b = bar * 4
        p.drum(b, KICK, 112)
        p.drum(b + 2, KICK, 108)
        p.drum(b + 1, SNARE, 105)
        p.drum(b + 3, SNARE, 105)
        for q in range(4):
            p.drum(b + q, HAT, 80)
            p.drum(b + q + third, HAT, 60)
            root = bass_root(bar, 36)
            p.note(b + q, 0, root, 95, 0.5)
            p.note(b + q + third, 0, root + 7, 80, 0.3)
            p.note(b + q, 1, root + 24, 70, 0.5)
            p.note(b + q + third, 1, root + 24 + (9 if q % 2 else 7), 65, 0.3)


def half_time(p, bars):
    p.program(0, 38)
    p.program(1, 81)
    for bar in range(bars):
        b = bar * 4
        p.drum(b, KICK, 120)
        p.drum(b + 2.75, KICK, 100)
        p.drum(b + 2, SNARE, 118)
        p.drum(b + 2, CLAP, 90)
        for e in range(16):
            if e % 4 == 3 and p.rng.random() < 0.4:
                p.drum(b + e * 0.25, HAT, 55)
                p.drum(b + e * 0.25 + 0.125, HAT, 50)
            elif e % 2 == 0 or p.rng.random() < 0.5:
                p.drum(b + e * 0.25, HAT, 75 if e % 2 == 0 else 55)
        p.note(b, 0, bass_root(bar, 29), 110, 2.5)
        if bar % 2 == 0:
            for n in chord_at(bar, 64):
                p.note(b, 1, n, 50, 7.0)


def waltz(p, bars, drums):
    p.program(0, 32)
    p.program(1, 0)
    p.program(2, 48)
    for bar in range(bars):
        b = bar * 3
        p.note(b, 0, bass_root(bar, 36), 105, 0.9)
        for n in chord_at(bar, 60):
            p.note(b + 1, 1, n, 72, 0.6)
            p.note(b + 2, 1, n, 68, 0.6)
        if bar % 2 == 0:
            p.note(b, 2, chord_at(bar, 72)[2], 55, 5.5)
        if drums:
            p.drum(b, KICK, 100)
            p.drum(b + 1, HAT, 70)
            p.drum(b + 2, HAT, 70)


def live_rock(p, bars):
    p.program(0, 34)
    p.program(1, 29)
    for bar in range(bars):
        b = bar * 4
        fill = bar % 8 == 7
        p.drum(b, KICK, p.rng.gauss(112, 8))
        p.drum(b + 2, KICK, p.rng.gauss(108, 8))
        if p.rng.random() < 0.5:
            p.drum(b + 2.5, KICK, p.rng.gauss(95, 8))
        p.drum(b + 1, SNARE, p.rng.gauss(110, 8))
        if not fill:
            p.drum(b + 3, SNARE, p.rng.gauss(110, 8))
            for e in range(8):
                p.drum(b + e * 0.5, HAT, p.rng.gauss(80 if e % 2 == 0 else 62, 8))
        else:
            for i, tom in enumerate([SNARE, SNARE, TOM_HI, TOM_HI, TOM_MID, TOM_MID, TOM_LO, TOM_LO]):
                p.drum(b + 2 + i * 0.25, tom, p.rng.gauss(100, 8))
        if bar % 8 == 0:
            p.drum(b, CRASH, 100)
        for e in range(8):
            p.note(b + e * 0.5, 0, bass_root(bar, 40), p.rng.gauss(95, 6), 0.4)
        for n in [0, 7, 12]:
            p.note(b, 1, bass_root(bar, 52) + n, 80, 1.8)
            p.note(b + 2, 1, bass_root(bar, 52) + n, 75, 1.8)


def fast_rock(p, bars, metal):
    p.program(0, 34)
    p.program(1, 30 if metal else 29)
    for bar in range(bars):
        b = bar * 4
        for q in range(4):
            if metal:
                p.drum(b + q, KICK, 110)
                p.drum(b + q + 0.5, KICK, 100)
            elif q % 2 == 0:
                p.drum(b + q, KICK, 115)
            if q % 2 == 1:
                p.drum(b + q, SNARE, 115)
            p.drum(b + q, HAT if not metal else RIDE, 85)
            p.drum(b + q + 0.5, HAT if not metal else RIDE, 65)
        if bar % 4 == 0:
            p.drum(b, CRASH, 105)
        for e in range(8):
            root = bass_root(bar, 40)
            p.note(b + e * 0.5, 0, root, 100, 0.4)
            p.note(b + e * 0.5, 1, root + 12, 85, 0.4)
            p.note(b + e * 0.5, 1, root + 19, 80, 0.4)


def ballad(p, bars, drums):
    p.program(0, 0)
    p.program(1, 48)
    p.program(2, 33)
    for bar in range(bars):
        b = bar * 4
        chord = chord_at(bar, 60)
        pattern = [chord[0], chord[1], chord[2], chord[1] + 12]
        for e in range(8):
            p.note(b + e * 0.5, 0, pattern[e % 4], 70 if e % 2 == 0 else 50, 0.5)
        p.note(b, 1, chord[0] - 12, 45, 3.8)
        p.note(b, 2, bass_root(bar, 36), 90, 1.8)
        p.note(b + 2, 2, bass_root(bar, 36) + 7, 80, 1.8)
        if drums:
            p.drum(b, KICK, 100)
            p.drum(b + 2.5, KICK, 80)
            p.drum(b + 1, SNARE if bar % 2 else RIM, 95)
            p.drum(b + 3, SNARE if bar % 2 else RIM, 95)
            for e in range(8):
                p.drum(b + e * 0.5, HAT, 60 if e % 2 == 0 else 40)


def funk(p, bars):
    p.program(0, 36)  # slap bass
    p.program(1, 28)
    for bar in range(bars):
        b = bar * 4
        for k in [0, 0.75, 2.5]:
            p.drum(b + k, KICK, 112)
        p.drum(b + 1, SNARE, 112)
        p.drum(b + 3, SNARE, 112)
        p.drum(b + 3.75, SNARE, 50)
        for e in range(16):
            p.drum(b + e * 0.25, HAT, 75 if e % 2 == 0 else 50)
        root = bass_root(bar, 36)
        for s, n in [(0, 0), (0.75, 12), (1.5, 0), (2.5, 7), (3.25, 10)]:
            p.note(b + s, 0, root + n, 100, 0.2)
        for s in [0.5, 1.5, 2.25, 3.5]:
            for n in chord_at(bar, 60):
                p.note(b + s, 1, n, 60, 0.15)


def bossa(p, bars):
    p.program(0, 32)
    p.program(1, 24)  # nylon guitar
    for bar in range(bars):
        b = bar * 4
        for q in range(4):
            p.drum(b + q, KICK, 90 if q % 2 == 0 else 70)
            p.drum(b + q + 0.5, SHAKER, 60)
            p.drum(b + q, SHAKER, 75)
        for s in [0, 0.75, 1.5, 2.5, 3.25]:
            p.drum(b + s, RIM, 80)
        p.note(b, 0, bass_root(bar, 36), 95, 1.4)
        p.note(b + 1.5, 0, bass_root(bar, 36) + 7, 85, 0.5)
        p.note(b + 2, 0, bass_root(bar, 36) + 7, 90, 1.4)
        for s in [0, 0.75, 1.5, 2.5, 3.25]:
            for n in chord_at(bar, 60):
                p.note(b + s, 1, n, 65, 0.3)


def drift(rng, bpm, beats, amount):
    """Per-beat tempi that wander slowly around bpm by about +-amount."""
    period = rng.uniform(24, 48)
    phase = rng.uniform(0, 2 * math.pi)
    return [bpm * (1 + amount * math.sin(2 * math.pi * i / period + phase)) for i in range(beats + 1)]


# style, tempo range, beats per bar, builder, count, extras
STYLES = [
    ("house", (118, 132), 4, lambda p, n: four_on_floor(p, n, False), 6),
    ("techno", (128, 148), 4, lambda p, n: four_on_floor(p, n, True), 5),
    ("dnb", (160, 178), 4, lambda p, n: breakbeat(p, n, True), 5),
    ("breaks", (120, 140), 4, lambda p, n: breakbeat(p, n, False), 5),
    ("hiphop", (82, 100), 4, hiphop, 6),
    ("swing", (100, 200), 4, swing_jazz, 6),
    ("shuffle", (70, 130), 4, shuffle, 6),
    ("halftime", (130, 150), 4, half_time, 4),
    ("waltz", (80, 180), 3, lambda p, n: waltz(p, n, p.rng.random() < 0.5), 6),
    ("liverock", (95, 150), 4, live_rock, 7),
    ("punk", (160, 200), 4, lambda p, n: fast_rock(p, n, False), 4),
    ("metal", (165, 200), 4, lambda p, n: fast_rock(p, n, True), 3),
    ("ballad", (60, 80), 4, lambda p, n: ballad(p, n, p.rng.random() < 0.7), 6),
    ("funk", (92, 115), 4, funk, 4),
    ("bossa", (120, 145), 4, bossa, 3),
    # Tempos given one by one: across 110-150 BPM, and one each side of it.
    ("offbeat", [112, 118, 124, 130, 138, 146, 90, 174], 4, offbeat_bass, 8),
]


def run(command):
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def make_track(folder, name, style, span, beats_per_bar, build, index, count):
    rng = random.Random(f"{name}")
    if isinstance(span, list):
        # Tempos listed: each moved by up to a beat per minute at random.
        bpm = span[index] + rng.uniform(-1.0, 1.0)
    else:
        low, high = span
        # Tempos spread over the style's range, each moved a little at random.
        bpm = low + (high - low) * (index + rng.uniform(0.1, 0.9)) / count
    bpm = round(bpm, 1)
    beats = int(math.ceil((SECONDS + 4) * bpm * 1.05 / 60.0 / beats_per_bar)) * beats_per_bar
    piece = Piece(rng)
    if style == "liverock":
        piece.tempos = drift(rng, bpm, beats, 0.015)
        piece.jitter_seconds = 0.008
    build(piece, beats // beats_per_bar)
    midi = os.path.join(folder, name + ".mid")
    truth = write_midi(midi, piece, bpm, beats)
    raw = os.path.join(folder, name + ".raw.wav")
    wav = os.path.join(folder, name + ".wav")
    mp3 = os.path.join(folder, name + ".mp3")
    run(["fluidsynth", "-ni", "-q", "-g", "0.7", "-r", "44100", "-F", raw, SOUND_FONT, midi])
    effects = ["trim", "0", str(SECONDS), "norm", "-1", "fade", "0", str(SECONDS), "0.3"]
    if style in ("ballad", "waltz"):
        effects = ["reverb", "40"] + effects
    run(["sox", raw, "-r", "44100", "-c", "2", "-b", "16", wav] + effects)
    run(["lame", "--quiet", "-b", "192", wav, mp3 + ".part"])
    os.replace(mp3 + ".part", mp3)
    os.remove(raw)
    os.remove(midi)
    return truth


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    rows = []
    for style, span, beats_per_bar, build, count in STYLES:
        for i in range(count):
            name = f"{style}_{i + 1:02d}"
            done = os.path.join(folder, name + ".truth")
            if not (os.path.exists(done) and os.path.exists(os.path.join(folder, name + ".mp3"))):
                truth = make_track(folder, name, style, span, beats_per_bar, build, i, count)
                with open(done, "w") as f:
                    f.write(f"{truth:.4f}\n")
                print(f"made {name} ({truth:.2f} BPM)", file=sys.stderr)
            with open(done) as f:
                rows.append((name, float(f.read()), style))
    with open(os.path.join(folder, "truth.tsv"), "w") as f:
        for name, truth, style in rows:
            f.write(f"{name}\t{truth:.4f}\t{style}\n")


if __name__ == "__main__":
    main()
