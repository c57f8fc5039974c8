#!/usr/bin/env python3
"""Tempo accuracy of mixotron-analyze beside aubio, bpm-tools and soundstretch.

Usage: tempo_eval.py BUILD_FOLDER [--fresh] [--list]

Builds the evaluation set (tempo_make_set.py) in BUILD_FOLDER/tempo_set when it is
not there yet, then measures every track with:
  ours      mixotron-analyze (the whole-track analysis), on the MP3
  in-play   mixotron-analyze --in-play (the deck's own detector), on the MP3
  aubio     aubio tempo, on the WAV
  bpm-tools sox | bpm (its default range, 84-146 BPM), on the WAV
  soundstretch  soundstretch -bpm, on the WAV
and prints, per tool: tracks within 4 % of the true tempo, tracks within 4 % of
the tempo or of its half, double, third or triple (octave errors counted as
right), the mean error in BPM over the tracks within 4 %, and the processor
seconds the tool took (user and system time of its processes: one core's work). The peers' answers are kept in the
set's folder and reused; --fresh measures them again. --list prints every track.
"""
import os
import re
import resource
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
TOLERANCE = 0.04
OCTAVES = (1.0, 2.0, 0.5, 3.0, 1.0 / 3.0)


def child_seconds():
    """Processor time of the finished child processes: one core's work, whatever
    else the machine runs."""
    usage = resource.getrusage(resource.RUSAGE_CHILDREN)
    return usage.ru_utime + usage.ru_stime


def run_ours(build, names, folder, extra):
    tool = os.path.join(build, "tools", "mixotron-analyze")
    files = [os.path.join(folder, n + ".mp3") for n in names]
    started = child_seconds()
    out = subprocess.run([tool, "--range", "0"] + extra + files, capture_output=True, text=True,
                         env=dict(os.environ, HOME=folder)).stdout
    elapsed = child_seconds() - started
    found = {}
    for line in out.splitlines():
        m = re.match(r"(.*)\.mp3: ([0-9.]+) BPM", line)
        if m:
            found[os.path.basename(m.group(1))] = float(m.group(2))
    return found, elapsed


def peer_aubio(wav):
    out = subprocess.run(["aubio", "tempo", wav], capture_output=True, text=True).stdout
    m = re.search(r"([0-9.]+) bpm", out)
    return float(m.group(1)) if m else 0.0


def peer_bpm_tools(wav):
    sox = subprocess.Popen(["sox", wav, "-t", "raw", "-r", "44100", "-e", "float", "-c", "1", "-"],
                           stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    out = subprocess.run(["bpm"], stdin=sox.stdout, capture_output=True, text=True).stdout
    sox.wait()
    try:
        return float(out.strip())
    except ValueError:
        return 0.0


def peer_soundstretch(wav):
    res = subprocess.run(["soundstretch", wav, "-bpm"], capture_output=True, text=True)
    m = re.search(r"Detected BPM rate ([0-9.]+)", res.stdout + res.stderr)
    return float(m.group(1)) if m else 0.0


PEERS = [("aubio", peer_aubio), ("bpm-tools", peer_bpm_tools), ("soundstretch", peer_soundstretch)]


def run_peer(name, measure, names, folder, fresh):
    cache = os.path.join(folder, f"peer_{name}.tsv")
    if not fresh and os.path.exists(cache):
        found, elapsed = {}, 0.0
        with open(cache) as f:
            for line in f:
                key, value = line.rstrip("\n").split("\t")
                if key == "#seconds":
                    elapsed = float(value)
                else:
                    found[key] = float(value)
        if all(n in found for n in names):
            return found, elapsed
    found = {}
    started = child_seconds()
    for n in names:
        found[n] = measure(os.path.join(folder, n + ".wav"))
    elapsed = child_seconds() - started
    with open(cache, "w") as f:
        f.write(f"#seconds\t{elapsed:.3f}\n")
        for n in names:
            f.write(f"{n}\t{found[n]:.4f}\n")
    return found, elapsed


def score(truth, found):
    hits, octave_hits, errors = 0, 0, []
    for name, bpm in truth.items():
        got = found.get(name, 0.0)
        if got <= 0.0:
            continue
        if abs(got - bpm) <= TOLERANCE * bpm:
            hits += 1
            errors.append(abs(got - bpm))
        if any(abs(got - bpm * f) <= TOLERANCE * bpm * f for f in OCTAVES):
            octave_hits += 1
    mean = sum(errors) / len(errors) if errors else float("nan")
    return hits, octave_hits, mean


def main():
    build = sys.argv[1]
    fresh = "--fresh" in sys.argv
    folder = os.path.join(build, "tempo_set")
    subprocess.run(["nice", "-n", "19", sys.executable, os.path.join(HERE, "tempo_make_set.py"),
                    folder], check=True)
    truth, styles = {}, {}
    with open(os.path.join(folder, "truth.tsv")) as f:
        for line in f:
            name, bpm, style = line.split()
            truth[name] = float(bpm)
            styles[name] = style
    names = list(truth)
    seconds = 30.0 * len(names)
    results = [("ours",) + run_ours(build, names, folder, []),
               ("in-play",) + run_ours(build, names, folder, ["--in-play"])]
    for name, measure in PEERS:
        results.append((name,) + run_peer(name, measure, names, folder, fresh))

    print(f"{len(names)} tracks, {len(set(styles.values()))} styles, {seconds:.0f} s of audio")
    print(f"{'tool':<14}{'within 4 %':>12}{'with octaves':>14}{'mean error':>12}{'seconds':>9}"
          f"{'x real time':>13}")
    print("(x real time: audio seconds per processor second, one core)")
    for name, found, elapsed in results:
        hits, octave_hits, mean = score(truth, found)
        speed = seconds / elapsed if elapsed > 0 else float("nan")
        print(f"{name:<14}{100.0 * hits / len(names):>11.1f}%{100.0 * octave_hits / len(names):>13.1f}%"
              f"{mean:>12.3f}{elapsed:>9.1f}{speed:>13.0f}")
    ours_seconds, aubio_seconds = results[0][2], results[2][2]
    if ours_seconds > 0 and aubio_seconds > 0:
        print(f"ours runs {aubio_seconds / ours_seconds:.1f} x as fast as aubio tempo")
    if "--list" in sys.argv:
        print("track          truth  " + "  ".join(f"{r[0]:>9}" for r in results))
        for n in names:
            row = "  ".join(f"{r[1].get(n, 0.0):9.2f}" for r in results)
            mark = "" if abs(results[0][1].get(n, 0) - truth[n]) <= TOLERANCE * truth[n] else " <"
            print(f"{n:<12}{truth[n]:8.2f}  {row}{mark}")


if __name__ == "__main__":
    main()
