#!/bin/sh
# Checks that a manual page renders cleanly: groff in warning mode prints
# nothing on standard error, and man -l shows every section of the page.
# Usage: check_man_page.sh PAGE
set -u
page=$1
for tool in groff man; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "$tool is missing: install groff-base and man-db" >&2
        exit 1
    fi
done
work=$(mktemp -d) || exit 1
trap 'rm -rf "$work"' EXIT

# groff warns on standard error and still exits 0, so its standard error
# must be empty.
if ! groff -man -ww -z "$page" 2>"$work/groff.err"; then
    echo "groff failed on $page:" >&2
    cat "$work/groff.err" >&2
    exit 1
fi
if [ -s "$work/groff.err" ]; then
    echo "groff warns on $page:" >&2
    cat "$work/groff.err" >&2
    exit 1
fi

if ! MANWIDTH=80 MAN_KEEP_FORMATTING= man -l "$page" >"$work/page.txt" 2>"$work/man.err"; then
    echo "man -l failed on $page:" >&2
    cat "$work/man.err" >&2
    exit 1
fi
if [ -s "$work/man.err" ]; then
    echo "man -l complains on $page:" >&2
    cat "$work/man.err" >&2
    exit 1
fi
for section in NAME SYNOPSIS DESCRIPTION OPTIONS OUTPUT "EXIT STATUS" EXAMPLES NOTES; do
    if ! grep -q "^$section\$" "$work/page.txt"; then
        echo "$page has no $section section when rendered" >&2
        exit 1
    fi
done
echo "$page renders without warnings"
