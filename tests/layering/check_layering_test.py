#!/usr/bin/env python3
"""The include-direction checker over small trees: each case is a tree of files (and, where the
areas matter, which area owns what and links whom) and the offences the checker must report."""

import importlib.machinery
import json
import os
import subprocess
import sys
import tempfile
import types
import unittest

CHECKER = sys.argv.pop(1) if len(sys.argv) > 1 else os.path.join(
    os.path.dirname(__file__), "..", "..", "cmake", "check_layering.py")

_loader = importlib.machinery.SourceFileLoader("check_layering", CHECKER)
check_layering = types.ModuleType(_loader.name)
check_layering.__file__ = CHECKER
_loader.exec_module(check_layering)

HEADER = "#pragma once\n"

# (name, files, areas or None, offences as "file:line: includes <target>" prefixes)
CASES = [
    ("clean tree",
     {"core/errors.h": HEADER,
      "core/json/json_io.h": '#include "core/errors.h"\n#include <QString>\n',
      "features/pack/domain/pack.h": '#include "core/errors.h"\n',
      "features/pack/presentation/pack_screen.cpp":
          '#include "features/pack/domain/pack.h"\n#include "ui/widgets/button.h"\n',
      "ui/widgets/button.h": '#include "ui/theme/theme.h"\n#include "core/errors.h"\n',
      "ui/theme/theme.h": HEADER,
      "infrastructure/storage/store.cpp": '#include "core/errors.h"\n'},
     None, []),
    ("core includes a feature",
     {"core/errors.h": '#include "features/pack/domain/pack.h"\n',
      "features/pack/domain/pack.h": HEADER},
     None, ["core/errors.h:1: includes <features/pack/domain/pack.h>"]),
    ("core includes ui with angle brackets",
     {"core/a.h": "#include <QString>\n\n#  include <ui/theme/theme.h>\n",
      "ui/theme/theme.h": HEADER},
     None, ["core/a.h:3: includes <ui/theme/theme.h>"]),
    ("domain includes presentation",
     {"features/pack/domain/pack.cpp": '#include "features/pack/presentation/pack_screen.h"\n',
      "features/pack/presentation/pack_screen.h": HEADER},
     None, ["features/pack/domain/pack.cpp:1: includes <features/pack/presentation/pack_screen.h>"]),
    ("domain includes ui and infrastructure",
     {"features/pack/domain/entities/pack.h":
          '#include "ui/widgets/button.h"\n#include "infrastructure/storage/store.h"\n',
      "ui/widgets/button.h": HEADER, "infrastructure/storage/store.h": HEADER},
     None, ["features/pack/domain/entities/pack.h:1: includes <ui/widgets/button.h>",
            "features/pack/domain/entities/pack.h:2: includes <infrastructure/storage/store.h>"]),
    ("domain includes a sibling presentation header by a relative path",
     {"features/pack/domain/pack.h": '#include "../presentation/pack_screen.h"\n',
      "features/pack/presentation/pack_screen.h": HEADER},
     None, ["features/pack/domain/pack.h:1: includes <../presentation/pack_screen.h>"]),
    ("ui includes a feature",
     {"ui/widgets/button.cpp": '#include "features/practice/presentation/screen.h"\n',
      "features/practice/presentation/screen.h": HEADER},
     None, ["ui/widgets/button.cpp:1: includes <features/practice/presentation/screen.h>"]),
    ("infrastructure includes a feature's domain",
     {"infrastructure/media/cue.h": '#include "features/practice/domain/plan.h"\n',
      "features/practice/domain/plan.h": HEADER},
     None, ["infrastructure/media/cue.h:1: includes <features/practice/domain/plan.h>"]),
    ("third-party media and audio headers",
     {"features/a.cpp": "#include <mpv/client.h>\n#include <libavformat/avformat.h>\n"
                        '#include "libswscale/swscale.h"\n#include <portaudio.h>\n#include <QtGlobal>\n'},
     None, ["features/a.cpp:1: includes <mpv/client.h>",
            "features/a.cpp:2: includes <libavformat/avformat.h>",
            "features/a.cpp:3: includes <libswscale/swscale.h>",
            "features/a.cpp:4: includes <portaudio.h>"]),
    ("includes inside comments and strings do not count",
     {"core/a.cpp": '// #include "features/x.h"\n/* #include <mpv/client.h>\n'
                    '   #include "ui/b.h" */\nconst char* s = "/*"; char q = \'"\';\n'
                    '#include "core/b.h" // "ui/c.h"\nconst char* r = R"(#include "ui/d.h")";\n',
      "core/b.h": HEADER},
     None, []),
    ("an include after a string holding a comment opener still counts",
     {"core/a.cpp": 'const char* s = "/* not a comment";\n#include "ui/theme/theme.h"\n',
      "ui/theme/theme.h": HEADER},
     None, ["core/a.cpp:2: includes <ui/theme/theme.h>"]),
    ("an area includes a header of an area it links through another",
     {"core/errors.h": HEADER, "core/errors.cpp": '#include "core/errors.h"\n',
      "ui/widgets/button.cpp": '#include "core/errors.h"\n',
      "features/pack/presentation/screen.cpp": '#include "ui/widgets/button.h"\n#include "core/errors.h"\n',
      "ui/widgets/button.h": HEADER},
     {"core": {"sources": ["core/errors.cpp"], "deps": []},
      "ui": {"sources": ["ui/widgets/button.cpp"], "deps": ["core", "Qt6::Widgets"]},
      "shell": {"sources": ["features/pack/presentation/screen.cpp"], "deps": ["ui"]}},
     []),
    ("an area includes a header of an area it does not link",
     {"ui/widgets/button.h": HEADER, "ui/widgets/button.cpp": '#include "ui/widgets/button.h"\n',
      "features/a/presentation/a.cpp": '#include "features/b/presentation/b.h"\n',
      "features/b/presentation/b.h": HEADER,
      "features/b/presentation/b.cpp": '#include "features/b/presentation/b.h"\n#include "ui/widgets/button.h"\n'},
     {"ui": {"sources": ["ui/widgets/button.cpp"], "deps": []},
      "a": {"sources": ["features/a/presentation/a.cpp"], "deps": ["ui"]},
      "b": {"sources": ["features/b/presentation/b.cpp"], "deps": ["ui"]}},
     ["features/a/presentation/a.cpp:1: includes <features/b/presentation/b.h>"]),
    ("a header listed nowhere belongs to its folder's area",
     {"core/async/worker.h": HEADER, "core/async/queue.cpp": '#include "core/async/worker.h"\n',
      "ui/widgets/button.cpp": '#include "core/async/worker.h"\n'},
     {"core": {"sources": ["core/async/queue.cpp"], "deps": []},
      "ui": {"sources": ["ui/widgets/button.cpp"], "deps": []}},
     ["ui/widgets/button.cpp:1: includes <core/async/worker.h>"]),
]


def write_tree(root, files):
    for rel, text in files.items():
        path = os.path.join(root, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)


class CheckLayeringTest(unittest.TestCase):
    def test_cases(self):
        for name, files, areas, offences in CASES:
            with self.subTest(name), tempfile.TemporaryDirectory() as tmp:
                root = os.path.join(tmp, "app")
                write_tree(root, files)
                areas_json = None
                if areas is not None:
                    areas_json = os.path.join(tmp, "areas.json")
                    with open(areas_json, "w", encoding="utf-8") as f:
                        json.dump(areas, f)
                problems = check_layering.check(root, areas_json)
                self.assertEqual(len(problems), len(offences), "\n".join(problems))
                for problem, offence in zip(problems, offences):
                    self.assertTrue(problem.startswith(offence + ":"), f"{problem!r} vs {offence!r}")

    def test_exit_status_and_report(self):
        # the command line says what it refused and fails; a clean tree passes
        with tempfile.TemporaryDirectory() as tmp:
            write_tree(tmp, {"core/a.h": '#include "features/x/presentation/y.h"\n'})
            bad = subprocess.run([sys.executable, CHECKER, tmp], capture_output=True, text=True)
            self.assertEqual(bad.returncode, 1)
            self.assertIn("core/a.h:1: includes <features/x/presentation/y.h>", bad.stdout)
        with tempfile.TemporaryDirectory() as tmp:
            write_tree(tmp, {"core/a.h": '#include "core/b.h"\n', "core/b.h": HEADER})
            good = subprocess.run([sys.executable, CHECKER, tmp], capture_output=True, text=True)
            self.assertEqual(good.returncode, 0, good.stdout)


if __name__ == "__main__":
    unittest.main()
