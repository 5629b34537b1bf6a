#!/usr/bin/env python3
"""Refuses include directions the application's layers have no right to.

Usage: check_layering.py APP_ROOT [AREAS_JSON]

Rules on paths under APP_ROOT (the folder that holds core/, features/, ui/, infrastructure/):
  - core/ includes nothing of the application outside core/;
  - a feature's domain (features/*/domain/) includes no presentation, no ui/, no
    infrastructure/ and no app/;
  - ui/ includes no feature and nothing of app/;
  - infrastructure/ includes no feature and nothing of app/;
  - no file includes the headers of mpv, FFmpeg (libav*, libsw*) or PortAudio: those live in
    the platform and the host.
With AREAS_JSON (written by the build: each area library's sources and the areas it links), a
file of one area may include only headers of its own area and of the areas it links, directly
or through others.

Both "" and <> includes count; includes inside comments do not. Prints one line per offence
and exits with 1 when there is any.
"""

import json
import os
import re
import sys

APP_DIRS = ("app", "core", "features", "infrastructure", "ui")
SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc")
THIRD_PARTY = re.compile(r"^(mpv/|libav[a-z]*/|libsw[a-z]*/|libpostproc/|portaudio\.h$|pa_[a-z_]+\.h$)")
INCLUDE = re.compile(r'^[ \t]*#[ \t]*include[ \t]*([<"])([^>"\n]+)[>"]', re.M)


def strip_comments(text):
    """Blanks out comments and string literals' contents, keeping line structure."""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            i = n if j < 0 else j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append("\n" * text.count("\n", i, j))
            i = j
        elif c == '"' and i > 0 and text[i - 1] == "R":
            # a raw string: R"delim( ... )delim"
            open_paren = text.find("(", i)
            delim = text[i + 1:open_paren] if open_paren >= 0 else ""
            j = text.find(")" + delim + '"', open_paren)
            j = n if j < 0 or open_paren < 0 else j + len(delim) + 2
            out.append("\n" * text.count("\n", i, j))
            i = j
        elif c == "'" and not (i > 0 and text[i - 1].isalnum()):
            # a character literal ('"' must not open a string); a quote after a digit or a
            # letter is a digit separator or a literal's prefix, kept as it is
            j = i + 1
            while j < n and text[j] not in "'\n":
                j += 2 if text[j] == "\\" else 1
            out.append(text[i:j + 1])
            i = j + 1
        elif c == '"' and not _in_include_directive(text, i):
            # skip a string literal so that "//" or "/*" inside it is not taken for a comment
            j = i + 1
            while j < n and text[j] not in '"\n':
                j += 2 if text[j] == "\\" else 1
            out.append(text[i:j + 1])
            i = j + 1
        else:
            out.append(c)
            i += 1
    return "".join(out)


def _in_include_directive(text, pos):
    start = text.rfind("\n", 0, pos) + 1
    return re.match(r"[ \t]*#[ \t]*include[ \t]*$", text[start:pos]) is not None


def includes(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        text = strip_comments(f.read())
    for m in INCLUDE.finditer(text):
        line = text.count("\n", 0, m.start()) + 1
        yield line, m.group(2).strip()


def resolve(root, rel_file, target):
    """The include's path relative to root when it names a file of the application, else None."""
    here = os.path.dirname(rel_file)
    sibling = os.path.normpath(os.path.join(here, target))
    if os.path.isfile(os.path.join(root, sibling)):
        return sibling.replace(os.sep, "/")
    if target.split("/", 1)[0] in APP_DIRS:
        return os.path.normpath(target).replace(os.sep, "/")
    return None


def path_rule(src, inc):
    """The broken rule's description, or None."""
    top = src.split("/", 1)[0]
    inc_top = inc.split("/", 1)[0]
    if top == "core" and inc_top != "core":
        return "core includes nothing outside core"
    if top == "features" and "/domain/" in src:
        if inc_top in ("ui", "infrastructure", "app") or "/presentation/" in inc:
            return "a feature's domain includes no presentation, ui, infrastructure or app"
    if top == "ui" and inc_top in ("features", "app"):
        return "ui includes no feature and nothing of app"
    if top == "infrastructure" and inc_top in ("features", "app"):
        return "infrastructure includes no feature and nothing of app"
    return None


def load_areas(path, root):
    with open(path, encoding="utf-8") as f:
        data = json.load(f)
    owner = {}
    for area, info in data.items():
        for s in info["sources"]:
            s = os.path.relpath(os.path.join(root, s), root).replace(os.sep, "/") \
                if os.path.isabs(s) else s
            owner[s] = area
            base, ext = os.path.splitext(s)
            if ext in (".cpp", ".cc"):
                owner.setdefault(base + ".h", area)
    deps = {a: [d for d in info["deps"] if d in data] for a, info in data.items()}
    reach = {}
    for a in data:
        seen, todo = {a}, [a]
        while todo:
            for d in deps[todo.pop()]:
                if d not in seen:
                    seen.add(d)
                    todo.append(d)
        reach[a] = seen
    return owner, reach


def area_of(owner, rel):
    """A file's area; a header listed nowhere belongs to the one area owning its folder's files."""
    if rel in owner:
        return owner[rel]
    folder = os.path.dirname(rel)
    areas = {a for f, a in owner.items() if os.path.dirname(f) == folder}
    return areas.pop() if len(areas) == 1 else None


def check(root, areas_json=None):
    problems = []
    owner = reach = None
    if areas_json:
        owner, reach = load_areas(areas_json, root)
    for dirpath, dirnames, filenames in os.walk(root):
        dirnames.sort()
        for name in sorted(filenames):
            if not name.endswith(SOURCE_SUFFIXES):
                continue
            rel = os.path.relpath(os.path.join(dirpath, name), root).replace(os.sep, "/")
            for line, target in includes(os.path.join(dirpath, name)):
                where = f"{rel}:{line}: includes <{target}>"
                if THIRD_PARTY.match(target):
                    problems.append(f"{where}: nothing under app includes mpv, FFmpeg or PortAudio headers")
                    continue
                inc = resolve(root, rel, target)
                if inc is None:
                    continue
                rule = path_rule(rel, inc)
                if rule:
                    problems.append(f"{where}: {rule}")
                if owner is None:
                    continue
                mine, theirs = area_of(owner, rel), area_of(owner, inc)
                if mine is None or theirs is None or theirs in reach[mine]:
                    continue
                problems.append(f"{where}: {mine} does not link {theirs}, which owns that header")
    return problems


def main(argv):
    if len(argv) not in (2, 3):
        print(__doc__.strip().splitlines()[2], file=sys.stderr)
        return 2
    problems = check(argv[1], argv[2] if len(argv) == 3 else None)
    for p in problems:
        print(p)
    if problems:
        print(f"{len(problems)} forbidden include(s)")
        return 1
    print("include directions: ok")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
