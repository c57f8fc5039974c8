#!/usr/bin/env python3
"""Builds the second tempo evaluation group: music from Debian packages whose
tempo the files themselves state.

- Recorded songs: the Frets on Fire song packages (fretsonfire-songs-muldjord,
  CC BY-SA 3.0; fretsonfire-songs-sectoid, MIT licence) are played to a click:
  each comes with the game's note chart, a MIDI file whose tempo map the chart's
  notes follow. A song counts only when that map holds one tempo (a steady
  track); its tempo is the truth. The song's parts (song.ogg, guitar.ogg,
  rhythm.ogg) are mixed with sox.
- Drum machine songs: the demo songs of hydrogen-data (GPL-2+), which state their
  tempo (<bpm>) and place every hit on a grid of 48 ticks per beat. They are
  rendered here from their patterns and the recorded drum samples of the kits
  in the same package, straight (without the song's swing and humanising, which
  move single hits, not the tempo), repeated to at least 30 s. A song with a
  tempo timeline counts only when that holds no tempo change.

The packages are fetched with `apt-get download` into OUTPUT_FOLDER/cache and
unpacked there with `dpkg-deb -x` (nothing is installed). Finished tracks are kept.

Usage: tempo_real_set.py OUTPUT_FOLDER
Writes OUTPUT_FOLDER/truth.tsv (file name, tempo, style) and, per track, NAME.mp3
and NAME.wav, like tempo_make_set.py. Prints why a song was left out.
"""
import array
import glob
import os
import re
import struct
import subprocess
import sys
import wave
import xml.etree.ElementTree as ElementTree

PACKAGES = {"fretsonfire-songs-muldjord": "metal", "fretsonfire-songs-sectoid": "rock"}
SONGS = "usr/share/games/fretsonfire/data/songs"
PARTS = ("song.ogg", "guitar.ogg", "rhythm.ogg")
DRUM_PACKAGE = "hydrogen-data"
DRUM_DATA = "usr/share/hydrogen/data"
TICKS_PER_BEAT = 48
RATE = 44100
LEAST_SECONDS = 30.0


def read_variable(data, pos):
    value = 0
    while True:
        byte = data[pos]
        pos += 1
        value = (value << 7) | (byte & 0x7F)
        if byte < 0x80:
            return value, pos


def midi_tempos(path):
    """The tempo events of a standard MIDI file: (tick, microseconds per beat)."""
    data = open(path, "rb").read()
    if data[:4] != b"MThd":
        raise ValueError("not a MIDI file")
    tracks = struct.unpack(">H", data[10:12])[0]
    pos = 8 + struct.unpack(">I", data[4:8])[0]
    tempos = []
    for _ in range(tracks):
        if data[pos:pos + 4] != b"MTrk":
            raise ValueError("broken track header")
        end = pos + 8 + struct.unpack(">I", data[pos + 4:pos + 8])[0]
        pos += 8
        tick, running = 0, 0
        while pos < end:
            delta, pos = read_variable(data, pos)
            tick += delta
            status = data[pos]
            if status == 0xFF:
                kind = data[pos + 1]
                length, pos = read_variable(data, pos + 2)
                if kind == 0x51:
                    tempos.append((tick, int.from_bytes(data[pos:pos + length], "big")))
                pos += length
            elif status in (0xF0, 0xF7):
                length, pos = read_variable(data, pos + 1)
                pos += length
            else:
                if status & 0x80:
                    running = status
                    pos += 1
                pos += 1 if (running & 0xF0) in (0xC0, 0xD0) else 2
        pos = end
    return tempos


def steady_bpm(chart):
    """The chart's one tempo, or None when its tempo map changes."""
    values = {mpb for _, mpb in midi_tempos(chart)}
    if len(values) != 1:
        return None
    return 60e6 / values.pop()


def fetch(cache, package):
    unpacked = os.path.join(cache, package)
    if os.path.isdir(unpacked):
        return unpacked
    os.makedirs(cache, exist_ok=True)
    fetched = subprocess.run(["apt-get", "download", package], cwd=cache, capture_output=True,
                             text=True)
    if fetched.returncode != 0:
        raise OSError(fetched.stderr.strip().splitlines()[-1] if fetched.stderr.strip() else
                      f"apt-get download exited with {fetched.returncode}")
    deb = sorted(glob.glob(os.path.join(cache, package + "_*.deb")))[-1]
    subprocess.run(["dpkg-deb", "-x", deb, unpacked + ".part"], check=True)
    os.rename(unpacked + ".part", unpacked)
    os.remove(deb)
    return unpacked


def track_name(folder):
    return re.sub(r"[^a-z0-9]+", "_", os.path.basename(folder.rstrip("/")).lower()).strip("_")


def make_track(song, out, name):
    wav = os.path.join(out, name + ".wav")
    mp3 = os.path.join(out, name + ".mp3")
    if os.path.exists(mp3):
        return
    parts = [os.path.join(song, p) for p in PARTS if os.path.exists(os.path.join(song, p))]
    mix = ["-m"] if len(parts) > 1 else []
    subprocess.run(["sox"] + mix + parts + ["-r", "44100", "-c", "2", "-b", "16", wav + ".tmp.wav",
                    "norm", "-1"], check=True)
    os.rename(wav + ".tmp.wav", wav)
    encode(wav, mp3)


def encode(wav, mp3):
    subprocess.run(["lame", "--quiet", "-b", "192", wav, mp3 + ".tmp"], check=True)
    os.rename(mp3 + ".tmp", mp3)


def load_sample(path, cache):
    """A drum sample as mono floats at RATE (through sox), loaded once."""
    if path not in cache:
        raw = subprocess.run(["sox", path, "-t", "f32", "-r", str(RATE), "-c", "1", "-"],
                             check=True, capture_output=True).stdout
        cache[path] = array.array("f", raw)
    return cache[path]


def drum_song_tempo(root):
    """The song's one tempo, or None when its timeline changes it."""
    bpm = float(root.findtext("bpm"))
    for timeline in root.iter("timeline"):
        for element in timeline.iter():
            if element.tag in ("newBPM", "bpm", "tempo") and element.text and \
                    abs(float(element.text) - bpm) > 1e-6:
                return None
    return bpm


def drum_layers(root, kits):
    """Per instrument id: its gain and its layers (lowest velocity, highest, gain, file)."""
    instruments = {}
    for inst in root.find("instrumentList").iter("instrument"):
        kit = os.path.join(kits, inst.findtext("drumkit", ""))
        gain = float(inst.findtext("volume", "1")) * float(inst.findtext("gain", "1"))
        layers = []
        for layer in inst.iter("layer"):
            name = layer.findtext("filename", "")
            path = name if os.path.isabs(name) else os.path.join(kit, name)
            if os.path.exists(path):
                layers.append((float(layer.findtext("min", "0")), float(layer.findtext("max", "1")),
                               float(layer.findtext("gain", "1")), path))
        if layers and inst.findtext("isMuted") != "true":
            instruments[inst.findtext("id")] = (gain, layers)
    return instruments


def render_drum_song(song, kits, wav_path, samples):
    """Renders a drum machine song; returns its tempo, or None when it is not steady."""
    root = ElementTree.parse(song).getroot()
    bpm = drum_song_tempo(root)
    if bpm is None:
        return None
    instruments = drum_layers(root, kits)
    patterns = {}
    for pattern in root.find("patternList").iter("pattern"):
        notes = [(int(n.findtext("position")), float(n.findtext("velocity", "0.8")),
                  n.findtext("instrument")) for n in pattern.iter("note")]
        patterns[pattern.findtext("name")] = (int(pattern.findtext("size")), notes)
    sequence = [[p.text for p in group.iter("patternID")]
                for group in root.find("patternSequence").iter("group")]
    ticks = sum(max((patterns[p][0] for p in group if p in patterns), default=0)
                for group in sequence)
    if ticks == 0:
        return None
    tick_seconds = 60.0 / (bpm * TICKS_PER_BEAT)
    passes = max(1, int(-(-LEAST_SECONDS // (ticks * tick_seconds))))
    mix = array.array("f", bytes(4 * (int(passes * ticks * tick_seconds * RATE) + 2 * RATE)))
    start = 0
    for _ in range(passes):
        for group in sequence:
            length = 0
            for name in group:
                if name not in patterns:
                    continue
                size, notes = patterns[name]
                length = max(length, size)
                for position, velocity, inst in notes:
                    if inst not in instruments:
                        continue
                    gain, layers = instruments[inst]
                    chosen = [l for l in layers if l[0] <= velocity <= l[1]] or layers
                    sample = load_sample(chosen[0][3], samples)
                    at = int((start + position) * tick_seconds * RATE)
                    scale = velocity * gain * chosen[0][2]
                    for i in range(min(len(sample), len(mix) - at)):
                        mix[at + i] += scale * sample[i]
            start += length
    peak = max(1e-9, max(abs(v) for v in mix))
    frames = array.array("h", (int(32000 * v / peak) for v in mix for _ in range(2)))
    with wave.open(wav_path, "wb") as w:
        w.setnchannels(2)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(frames.tobytes())
    return bpm


def drum_machine_songs(out, cache, rows):
    try:
        root = fetch(cache, DRUM_PACKAGE)
    except (subprocess.CalledProcessError, OSError) as error:
        print(f"{DRUM_PACKAGE}: not fetched ({error})", file=sys.stderr)
        return
    data = os.path.join(root, DRUM_DATA)
    samples = {}
    for song in sorted(glob.glob(os.path.join(data, "demo_songs", "*.h2song"))):
        name = "drums_" + track_name(os.path.splitext(song)[0])
        wav = os.path.join(out, name + ".wav")
        mp3 = os.path.join(out, name + ".mp3")
        done = os.path.join(out, name + ".truth")
        if not (os.path.exists(done) and os.path.exists(mp3)):
            try:
                bpm = render_drum_song(song, os.path.join(data, "drumkits"), wav + ".tmp.wav",
                                       samples)
            except (ElementTree.ParseError, ValueError, KeyError, AttributeError, OSError,
                    subprocess.CalledProcessError) as error:
                print(f"{name}: song unreadable ({error})", file=sys.stderr)
                continue
            if bpm is None:
                print(f"{name}: tempo changes, left out", file=sys.stderr)
                continue
            os.rename(wav + ".tmp.wav", wav)
            encode(wav, mp3)
            with open(done, "w") as f:
                f.write(f"{bpm:.4f}\n")
        with open(done) as f:
            rows.append((name, float(f.read()), "drum-machine"))


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    cache = os.path.join(out, "cache")
    rows = []
    for package, style in PACKAGES.items():
        try:
            root = fetch(cache, package)
        except (subprocess.CalledProcessError, OSError) as error:
            print(f"{package}: not fetched ({error})", file=sys.stderr)
            continue
        for song in sorted(glob.glob(os.path.join(root, SONGS, "*", "*", ""))):
            chart = os.path.join(song, "notes.mid")
            name = track_name(song)
            try:
                bpm = steady_bpm(chart)
            except (OSError, ValueError, IndexError) as error:
                print(f"{name}: chart unreadable ({error})", file=sys.stderr)
                continue
            if bpm is None:
                print(f"{name}: tempo changes, left out", file=sys.stderr)
                continue
            make_track(song, out, name)
            rows.append((name, bpm, style))
    drum_machine_songs(out, cache, rows)
    with open(os.path.join(out, "truth.tsv"), "w") as f:
        for name, bpm, style in rows:
            f.write(f"{name}\t{bpm:.3f}\t{style}\n")


if __name__ == "__main__":
    main()
