#!/bin/sh
# Checks that the README's sample chart is the one this build draws from the
# two fixtures it names, byte for byte, so the picture never goes stale.
# Usage: check_sample_chart.sh PROGRAM FIXTURES_DIR SAMPLE_SVG
# (a cross build's emulator comes first from $VANTREL_EMULATOR, unquoted).
set -u
program=$1
fixtures=$2
sample=$3
work=$(mktemp -d) || exit 1
trap 'rm -rf "$work"' EXIT

# Run in the fixtures' directory, so the caption names the inputs as the
# README's command gives them.
if ! (cd "$fixtures" && $VANTREL_EMULATOR "$program" --svg - chart-epyc.txt long-1.txt) >"$work/drawn.svg"; then
    echo "$program failed to draw the sample chart" >&2
    exit 1
fi
if ! cmp -s "$work/drawn.svg" "$sample"; then
    echo "$sample is not what this build draws; draw it again with" >&2
    echo "  (cd tests/report/fixtures && vantrel-report --svg ../../../doc/sample-sweep.svg chart-epyc.txt long-1.txt)" >&2
    diff "$sample" "$work/drawn.svg" | head -20 >&2
    exit 1
fi
