#!/usr/bin/env python3
"""Names each test that a ctest run skipped, with its reason.

Reads the JUnit file of `ctest --output-junit FILE`, which keeps every
test's output (ctest's own log drops the output of a test skipped by its
exit status). The reason of a GoogleTest skip is the message GTEST_SKIP()
printed; that of a script that exits with the skip status is the last line
it printed; a test that did not run at all (disabled, missing, or a failed
fixture) gets ctest's word for it.

Usage: tools/skipped-tests.py JUNIT_FILE
Prints the list; exit status 0 whatever was skipped, 1 when the file cannot
be read.
"""

import sys
import xml.etree.ElementTree as ElementTree


def gtest_reason(output):
    """The text between GoogleTest's "FILE:LINE: Skipped" line and its
    "[  SKIPPED ]" line, on one line."""
    lines = output.splitlines()
    for index, line in enumerate(lines):
        if line.endswith(": Skipped") or line == "Skipped":
            reason = []
            for following in lines[index + 1:]:
                if following.startswith("[  SKIPPED ]"):
                    break
                if following.strip():
                    reason.append(following.strip())
            return " ".join(reason)
    return ""


def last_line(output):
    printed = [line.strip() for line in output.splitlines() if line.strip()]
    return printed[-1] if printed else ""


def reason_of(testcase):
    output = testcase.findtext("system-out") or ""
    skipped = testcase.find("skipped")
    message = skipped.get("message", "") if skipped is not None else ""
    if message == "SKIP_REGULAR_EXPRESSION_MATCHED":
        return gtest_reason(output) or last_line(output) or "no reason given"
    if message.startswith("SKIP_RETURN_CODE="):
        status = message.split("=", 1)[1]
        return last_line(output) or f"exit status {status}, no reason printed"
    return last_line(output) or message or testcase.get("status", "not run")


def main():
    if len(sys.argv) != 2:
        print("usage: skipped-tests.py JUNIT_FILE", file=sys.stderr)
        return 2
    try:
        suite = ElementTree.parse(sys.argv[1]).getroot()
    except (OSError, ElementTree.ParseError) as error:
        print(f"skipped-tests.py: cannot read {sys.argv[1]}: {error}", file=sys.stderr)
        return 1
    not_run = [case for case in suite.iter("testcase") if case.get("status") in ("notrun", "disabled")]
    print()
    if not not_run:
        print("No test was skipped.")
        return 0
    print(f"Skipped tests ({len(not_run)}), each with its reason:")
    for case in not_run:
        print(f"  {case.get('name')}: {reason_of(case)}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
