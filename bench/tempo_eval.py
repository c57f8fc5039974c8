#!/usr/bin/env python3
"""Tempo accuracy of mixotron-analyze beside aubio, bpm-tools and soundstretch.

Usage: tempo_eval.py BUILD_FOLDER [--fresh] [--list]

Builds the evaluation set in two groups when it is not there yet: generated tracks
of many styles (tempo_make_set.py, in BUILD_FOLDER/tempo_set) and music from
Debian packages whose tempo their files state, recorded songs and drum machine
songs (tempo_real_set.py, in BUILD_FOLDER/tempo_real; fetched with apt-get
download, nothing installed). Then it measures every track with:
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
Each group is printed alone, then both together.

Then how well our confidence tells right from wrong: the mean confidence of the
tracks we get right (within 4 %) and of those we miss, and our accuracy on the
tracks at or above the confidence under which the analysis stores nothing (and
leaves the track to the deck's own detector) and on those below it.
"""
import os
import re
import resource
import subprocess
import sys
import wave

HERE = os.path.dirname(os.path.abspath(__file__))
TOLERANCE = 0.04
# The analysis stores a tempo only at this confidence or above
# (TrackTempoAnalyzer::kStoredConfidence).
STORED_CONFIDENCE = 0.25
GROUPS = [("generated", "tempo_set", "tempo_make_set.py"),
          ("packaged", "tempo_real", "tempo_real_set.py")]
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
    found, confidence = {}, {}
    for line in out.splitlines():
        m = re.match(r"(.*)\.mp3: ([0-9.]+) BPM \(confidence ([0-9.]+)", line)
        if m:
            name = os.path.basename(m.group(1))
            found[name] = float(m.group(2))
            confidence[name] = float(m.group(3))
    return found, elapsed, confidence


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


def is_hit(truth, got):
    return got > 0.0 and abs(got - truth) <= TOLERANCE * truth


def audio_seconds(folder, names):
    total = 0.0
    for n in names:
        with wave.open(os.path.join(folder, n + ".wav")) as w:
            total += w.getnframes() / w.getframerate()
    return total


def measure_group(build, folder, maker, fresh):
    """truth, styles, seconds of audio and per tool (name, found, processor seconds),
    with our confidences."""
    subprocess.run(["nice", "-n", "19", sys.executable, os.path.join(HERE, maker), folder],
                   check=True)
    truth, styles = {}, {}
    with open(os.path.join(folder, "truth.tsv")) as f:
        for line in f:
            name, bpm, style = line.split()
            truth[name] = float(bpm)
            styles[name] = style
    names = list(truth)
    found, elapsed, confidence = run_ours(build, names, folder, [])
    results = [("ours", found, elapsed)]
    in_play = run_ours(build, names, folder, ["--in-play"])
    results.append(("in-play", in_play[0], in_play[1]))
    for name, measure in PEERS:
        results.append((name,) + run_peer(name, measure, names, folder, fresh))
    return truth, styles, audio_seconds(folder, names), results, confidence


def print_table(title, truth, styles, seconds, results):
    print(f"{title}: {len(truth)} tracks, {len(set(styles.values()))} styles, "
          f"{seconds:.0f} s of audio")
    print(f"{'tool':<14}{'within 4 %':>12}{'with octaves':>14}{'mean error':>12}{'seconds':>9}"
          f"{'x real time':>13}")
    for name, found, elapsed in results:
        hits, octave_hits, mean = score(truth, found)
        speed = seconds / elapsed if elapsed > 0 else float("nan")
        print(f"{name:<14}{100.0 * hits / len(truth):>11.1f}%"
              f"{100.0 * octave_hits / len(truth):>13.1f}%{mean:>12.3f}{elapsed:>9.1f}"
              f"{speed:>13.0f}")
    print()


def share(part, whole):
    return f"{100.0 * part / whole:.1f} % of {whole}" if whole else "none"


def is_octave_hit(truth, got):
    return any(is_hit(truth * f, got) for f in OCTAVES)


def print_confidence(truth, found, confidence):
    def mean(names):
        values = [confidence.get(n, 0.0) for n in names]
        return sum(values) / len(values) if values else float("nan")

    for label, right in (("within 4 %", is_hit), ("with octaves", is_octave_hit)):
        hits = [n for n in truth if right(truth[n], found.get(n, 0.0))]
        misses = [n for n in truth if n not in hits]
        stored = [n for n in truth if confidence.get(n, 0.0) >= STORED_CONFIDENCE]
        left = [n for n in truth if n not in stored]
        print(f"confidence, {label}: mean {mean(hits):.2f} on the {len(hits)} right, "
              f"{mean(misses):.2f} on the {len(misses)} wrong; right at or above "
              f"{STORED_CONFIDENCE:.2f} (stored) {share(sum(n in hits for n in stored), len(stored))}, "
              f"below (left to the deck's detector) {share(sum(n in hits for n in left), len(left))}")


def print_list(truth, results, confidence):
    print("track                            truth  " + "  ".join(f"{r[0]:>9}" for r in results)
          + "  confidence")
    for n in truth:
        row = "  ".join(f"{r[1].get(n, 0.0):9.2f}" for r in results)
        mark = "" if is_hit(truth[n], results[0][1].get(n, 0.0)) else " <"
        print(f"{n:<32}{truth[n]:8.2f}  {row}{confidence.get(n, 0.0):12.2f}{mark}")


def main():
    build = sys.argv[1]
    fresh = "--fresh" in sys.argv
    print("(x real time: audio seconds per processor second, one core)")
    groups = []
    for title, folder, maker in GROUPS:
        groups.append((title,) + measure_group(build, os.path.join(build, folder), maker, fresh))
    truth, styles, confidence = {}, {}, {}
    results = [(r[0], {}, 0.0) for r in groups[0][4]]
    seconds = 0.0
    for title, g_truth, g_styles, g_seconds, g_results, g_confidence in groups:
        print_table(title, g_truth, g_styles, g_seconds, g_results)
        prefix = title + "/"
        truth.update({prefix + n: v for n, v in g_truth.items()})
        styles.update({prefix + n: v for n, v in g_styles.items()})
        confidence.update({prefix + n: v for n, v in g_confidence.items()})
        seconds += g_seconds
        for i, (name, found, elapsed) in enumerate(g_results):
            results[i][1].update({prefix + n: v for n, v in found.items()})
            results[i] = (name, results[i][1], results[i][2] + elapsed)
    print_table("all", truth, styles, seconds, results)
    ours_seconds, aubio_seconds = results[0][2], results[2][2]
    if ours_seconds > 0 and aubio_seconds > 0:
        print(f"ours runs {aubio_seconds / ours_seconds:.1f} x as fast as aubio tempo")
    print_confidence(truth, results[0][1], confidence)
    if "--list" in sys.argv:
        print_list(truth, results, confidence)


if __name__ == "__main__":
    main()
