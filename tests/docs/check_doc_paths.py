#!/usr/bin/env python3
"""Checks that every file the README and doc/*.md point to is there.

Usage: check_doc_paths.py SOURCE_DIR BUILD_DIR

A path in backquotes, in a Markdown link or in an indented block of
commands that begins with one of the repository's folders must name something in the source tree (a leading
../ is climbed off, as in a command run from a fixtures folder); a word in
capitals in it, such as TRIPLE or NAME, stands for any text. A program
named as build/src/PROGRAM must be one the build makes. Never changes a
file; prints each stale path with the document and line that names it.
"""

import glob
import os
import re
import sys

# The repository's own folders: a path that begins with one of them is a
# file of the repository, not of the reader's machine.
TOP_FOLDERS = ("doc/", "tests/", "tools/", "bench/", "contrib/", "cmake/", "src/", ".ci/")
# Words in capitals that are names of files, not placeholders.
CAPITAL_FILE_NAMES = ("README", "LICENSE")
BUILT_PROGRAM = re.compile(r"^build/src/([a-z-]+)$")
QUOTED = re.compile(r"`([^`]+)`")
LINKED = re.compile(r"\]\(([^)\s]+)\)")
# Markdown's block of commands and output: a line indented by four blanks.
CODE_INDENT = "    "
PLACEHOLDER = re.compile(r"[A-Z][A-Z_<>]{2,}")


def words_of(line):
    """Every word of a quoted span, a link target or a block of commands on one line."""
    if line.startswith(CODE_INDENT):
        yield from line.split()
        return
    for span in QUOTED.findall(line) + LINKED.findall(line):
        yield from span.split()


def climbed(word):
    """WORD without its leading ../ and its closing punctuation."""
    while word.startswith("../"):
        word = word[3:]
    return word.rstrip(".,;:")


def repository_pattern(word):
    """The glob a repository path stands for, or None for other words."""
    word = climbed(word)
    if not word.startswith(TOP_FOLDERS):
        return None

    def widen(match):
        return match.group(0) if match.group(0) in CAPITAL_FILE_NAMES else "*"

    return PLACEHOLDER.sub(widen, word)


def stale_paths(source_dir, build_dir, document):
    """(line number, word, reason) for each path of DOCUMENT that is not there."""
    with open(os.path.join(source_dir, document), encoding="utf-8") as text:
        lines = text.read().splitlines()
    for number, line in enumerate(lines, 1):
        for word in words_of(line):
            program = BUILT_PROGRAM.match(climbed(word))
            if program:
                if not os.path.exists(os.path.join(build_dir, "src", program.group(1))):
                    yield number, word, "is not built"
                continue
            pattern = repository_pattern(word)
            if pattern is not None and not glob.glob(os.path.join(source_dir, pattern)):
                yield number, word, "is not in the source tree"


def documents(source_dir):
    """The README and every page of doc/ written in Markdown."""
    pages = sorted(glob.glob(os.path.join(source_dir, "doc", "*.md")))
    return ["README.md"] + [os.path.relpath(page, source_dir) for page in pages]


def main(arguments):
    if len(arguments) != 2:
        print("usage: check_doc_paths.py SOURCE_DIR BUILD_DIR", file=sys.stderr)
        return 2
    source_dir, build_dir = arguments
    failures = 0
    checked = documents(source_dir)
    for document in checked:
        for number, word, reason in stale_paths(source_dir, build_dir, document):
            print(f"{document}:{number}: {word} {reason}", file=sys.stderr)
            failures += 1
    if failures:
        return 1
    print(f"every path in {', '.join(checked)} is there")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
