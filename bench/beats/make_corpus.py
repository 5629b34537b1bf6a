#!/usr/bin/env python3
"""Renders the tempo-accuracy corpus: songs with a known constant tempo from the demo projects of
two music programs shipped by Debian (lmms-common, hydrogen), as 22 050 Hz mono 16-bit WAV files.

Usage: make_corpus.py OUT_DIR [--jobs N]
Writes OUT_DIR/<name>.wav and OUT_DIR/corpus.tsv (name, tempo, source). Projects whose tempo is
automated are skipped. Beat k of a render lies at k * 60 / tempo seconds from its start."""
import concurrent.futures
import glob
import os
import re
import subprocess
import sys
import tempfile

LMMS_DIR = "/usr/share/lmms/projects"
HYDROGEN_DIR = "/usr/share/hydrogen/data/demo_songs"
KEEP_SECONDS = 95
ENV = dict(os.environ, QT_QPA_PLATFORM="offscreen")


def lmms_tempo(path):
    """Tempo from the project header, or None when the tempo is automated or unreadable."""
    if path.endswith(".mmp"):
        xml = open(path, encoding="utf-8", errors="replace").read()
    else:
        xml = subprocess.run(["lmms", "--allowroot", "dump", path], capture_output=True, env=ENV,
                             timeout=120).stdout.decode("utf-8", "replace")
    head = re.search(r"<head\b([^>]*?)(/?)>", xml)
    if not head:
        return None
    bpm = re.search(r'\bbpm="([0-9.]+)"', head.group(1))
    if head.group(2) != "/":
        # An automatable value is stored as a child element with an id; automation patterns
        # point at that id.
        body = xml[head.end():xml.find("</head>", head.end())]
        child = re.search(r'<bpm\b[^>]*\bid="(\d+)"[^>]*>', body)
        if child:
            if re.search(r'<object\b[^>]*\bid="%s"' % child.group(1), xml):
                return None
            value = re.search(r'\bvalue="([0-9.]+)"', child.group(0))
            if value:
                return float(value.group(1))
    return float(bpm.group(1)) if bpm else None


def hydrogen_tempo(path):
    text = open(path, encoding="utf-8", errors="replace").read()
    if re.search(r"<newBPM>", text) or re.search(r"<tempoMarker", text, re.I):
        return None
    m = re.search(r"<bpm>([0-9.]+)</bpm>", text)
    return float(m.group(1)) if m else None


def to_wav22(src, dst):
    subprocess.run(["ffmpeg", "-v", "error", "-y", "-i", src, "-t", str(KEEP_SECONDS), "-ac", "1",
                    "-ar", "22050", "-c:a", "pcm_s16le", dst], check=True, timeout=300)


def render(job, out_dir):
    name, source, path, tempo = job
    dst = os.path.join(out_dir, name + ".wav")
    if os.path.exists(dst):
        return job
    with tempfile.TemporaryDirectory() as tmp:
        raw = os.path.join(tmp, "raw.wav")
        if source == "lmms":
            cmd = ["lmms", "--allowroot", "render", path, "-f", "wav", "-o", raw]
        else:
            cmd = ["h2cli", "-s", path, "-o", raw, "-d", "auto"]
        subprocess.run(cmd, capture_output=True, env=ENV, timeout=1800)
        if not os.path.exists(raw) or os.path.getsize(raw) < 100000:
            return None
        to_wav22(raw, dst)
    return job


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 64
    out_dir = sys.argv[1]
    jobs = int(sys.argv[sys.argv.index("--jobs") + 1]) if "--jobs" in sys.argv else 2
    os.makedirs(out_dir, exist_ok=True)
    work = []
    for path in sorted(glob.glob(LMMS_DIR + "/**/*.mmp*", recursive=True)):
        if "/templates/" in path:
            continue
        tempo = lmms_tempo(path)
        name = "lmms-" + re.sub(r"[^A-Za-z0-9_-]+", "_", os.path.basename(path).rsplit(".", 1)[0])
        if tempo is None:
            print("skip (tempo automated or unknown):", path, file=sys.stderr)
            continue
        work.append((name, "lmms", path, tempo))
    for path in sorted(glob.glob(HYDROGEN_DIR + "/*.h2song")):
        tempo = hydrogen_tempo(path)
        name = "h2-" + re.sub(r"[^A-Za-z0-9_-]+", "_", os.path.basename(path).rsplit(".", 1)[0])
        if tempo is None:
            print("skip (tempo automated or unknown):", path, file=sys.stderr)
            continue
        work.append((name, "hydrogen", path, tempo))
    done = []
    with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
        for job in pool.map(lambda j: render(j, out_dir), work):
            if job:
                done.append(job)
    with open(os.path.join(out_dir, "corpus.tsv"), "w") as f:
        for name, source, _, tempo in done:
            f.write("%s\t%g\t%s\n" % (name, tempo, source))
    print("%d songs in %s" % (len(done), out_dir))
    return 0


if __name__ == "__main__":
    sys.exit(main())
