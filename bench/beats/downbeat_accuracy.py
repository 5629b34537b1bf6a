#!/usr/bin/python3
"""Count "1", tempo and grid of `vantelo-cli beats analyze` on the song set of make_dance_set.py,
the clean cuts (WAV) beside the phone recordings (AAC in MP4, through the video path).

Usage: /usr/bin/python3 downbeat_accuracy.py SET_DIR VANTELO_CLI [--verbose]

Per form of the set it prints:
  Acc1  share of clips whose tempo lies within 4 % of the true tempo;
  Grid  share of the true beats of the first 60 s within ±70 ms of the grid "bpm" and
        "one_time" define (one_time + k * 60 / bpm for every whole k);
  Bar   share of clips whose "one_time" lies within ±70 ms of a true bar line;
  and, when the result carries "one_confidence", its mean over the clips whose "1" is on a bar
  line and over those whose "1" is not."""
import json
import os
import subprocess
import sys
import time

TOL = 0.070


def dist_to_grid(t, origin, period):
    d = (t - origin) % period
    return min(d, period - d)


def measure(cli, path, tempo, first_bar, seconds=60.0):
    t0 = time.monotonic()
    out = subprocess.run([cli, "beats", "analyze", path], capture_output=True, timeout=120)
    wall = time.monotonic() - t0
    if out.returncode != 0:
        return {"error": out.stderr.decode("utf-8", "replace").strip(), "wall": wall}
    r = json.loads(out.stdout)
    bpm, one = r["bpm"], r["one_time"]
    beat = 60.0 / tempo
    truth = []
    t = first_bar % beat
    while t < seconds:
        truth.append(t)
        t += beat
    held = sum(dist_to_grid(b, one, 60.0 / bpm) <= TOL for b in truth)
    return {
        "acc1": abs(bpm - tempo) <= 0.04 * tempo,
        "grid": held / len(truth),
        "bar": dist_to_grid(one, first_bar, 4 * beat) <= TOL,
        "one_off_beats": ((one - first_bar) / beat) % 4,
        "bpm": bpm,
        "one": one,
        "conf": r.get("one_confidence"),
        "wall": wall,
    }


def main():
    if len(sys.argv) < 3:
        print(__doc__)
        return 64
    root, cli = sys.argv[1], sys.argv[2]
    verbose = "--verbose" in sys.argv
    rows = [line.rstrip("\n").split("\t") for line in open(os.path.join(root, "set.tsv"))]
    forms = [("clean (WAV)", "clean", ".wav"), ("phone (AAC in MP4)", "phone", ".mp4")]
    print("| set | clips | Acc1 | Grid | \"1\" on a bar line | one_confidence right / wrong | time per clip |")
    print("|---|---|---|---|---|---|---|")
    for label, folder, ext in forms:
        results = []
        for name, tempo, first_bar, style in rows:
            m = measure(cli, os.path.join(root, folder, name + ext), float(tempo), float(first_bar))
            results.append(m)
            if verbose:
                if "error" in m:
                    print("  %s %s: %s" % (folder, name, m["error"]), file=sys.stderr)
                else:
                    print("  %s %s %-13s true %.2f got %.2f  1 at %.3f (beat %.2f of the bar) %s conf %s" % (
                        folder, name, style, float(tempo), m["bpm"], m["one"], m["one_off_beats"],
                        "BAR" if m["bar"] else "---", m["conf"]), file=sys.stderr)
        ok = [m for m in results if "error" not in m]
        n = len(results)
        share = lambda key: 100.0 * sum(m[key] for m in ok) / n
        grid = 100.0 * sum(m["grid"] for m in ok) / n
        confs = [(m["conf"], m["bar"]) for m in ok if m["conf"] is not None]
        if confs:
            right = [c for c, b in confs if b]
            wrong = [c for c, b in confs if not b]
            avg = lambda v: "%.2f" % (sum(v) / len(v)) if v else "–"
            conf = "%s / %s" % (avg(right), avg(wrong))
        else:
            conf = "–"
        wall = sorted(m["wall"] for m in results)[len(results) // 2]
        print("| %s | %d | %.1f %% | %.1f %% | %.1f %% (%d of %d) | %s | %.2f s |" % (
            label, n, share("acc1"), grid, share("bar"), sum(m["bar"] for m in ok), n, conf, wall))
    return 0


if __name__ == "__main__":
    sys.exit(main())
