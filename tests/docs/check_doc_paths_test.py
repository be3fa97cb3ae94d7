#!/usr/bin/env python3
"""Shows check_doc_paths.py finding stale paths in a small tree of its own.

Usage: check_doc_paths_test.py
Builds the tree in a temporary folder and removes it; touches nothing else.
"""

import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_doc_paths  # noqa: E402

README = """# A project
Run `build/src/vantrel -i`, then `build/src/vantrel-gone`.
See `doc/building.md`, `doc/gone.md` and [the chart](doc/chart.svg).
From the fixtures, `cd tests/report/fixtures && ../../../build/src/vantrel --svg ../../../doc/chart.svg`.
Toolchains: `cmake/TRIPLE-gcc.cmake`, not `cmake/TRIPLE-icc.cmake`.
Scripts: `bench/README.md`; outside the tree: `/usr/share/doc`, `runs/laptop-1.txt`.
"""
BUILDING = """Cross builds: `tools/build-gtest-cross.sh TRIPLE PREFIX`, `tools/gone.sh`.

    tools/build-gtest-cross.sh riscv64-linux-gnu && build/src/vantrel -h
    build/src/vantrel-old -i
    vantrel: wrote 3 lines into results/run-1.txt
"""


class StalePaths(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.TemporaryDirectory()
        root = self.work.name
        self.source = os.path.join(root, "source")
        self.build = os.path.join(root, "build")
        for path in ("doc/chart.svg", "tests/report/fixtures/run.txt", "cmake/riscv64-linux-gnu-gcc.cmake",
                     "bench/README.md", "tools/build-gtest-cross.sh"):
            self.write(os.path.join(self.source, path), "")
        self.write(os.path.join(self.source, "README.md"), README)
        self.write(os.path.join(self.source, "doc", "building.md"), BUILDING)
        self.write(os.path.join(self.build, "src", "vantrel"), "")

    def tearDown(self):
        self.work.cleanup()

    @staticmethod
    def write(path, text):
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8") as file:
            file.write(text)

    def stale(self, document):
        return list(check_doc_paths.stale_paths(self.source, self.build, document))

    def test_names_each_stale_path_with_its_line(self):
        self.assertEqual(self.stale("README.md"), [
            (2, "build/src/vantrel-gone", "is not built"),
            (3, "doc/gone.md", "is not in the source tree"),
            (5, "cmake/TRIPLE-icc.cmake", "is not in the source tree"),
        ])
        self.assertEqual(self.stale("doc/building.md"), [
            (1, "tools/gone.sh", "is not in the source tree"),
            (4, "build/src/vantrel-old", "is not built"),
        ])

    def test_reads_the_readme_and_every_markdown_page_of_doc(self):
        self.assertEqual(check_doc_paths.documents(self.source), ["README.md", "doc/building.md"])

    def test_fails_on_a_stale_path_and_passes_once_it_is_there(self):
        with open(os.devnull, "w", encoding="utf-8") as quiet:
            stderr, stdout = sys.stderr, sys.stdout
            sys.stderr = sys.stdout = quiet
            try:
                failed = check_doc_paths.main([self.source, self.build])
                for path in ("doc/gone.md", "cmake/x-icc.cmake", "tools/gone.sh"):
                    self.write(os.path.join(self.source, path), "")
                for program in ("vantrel-gone", "vantrel-old"):
                    self.write(os.path.join(self.build, "src", program), "")
                passed = check_doc_paths.main([self.source, self.build])
            finally:
                sys.stderr, sys.stdout = stderr, stdout
        self.assertEqual((failed, passed), (1, 0))


if __name__ == "__main__":
    unittest.main()
