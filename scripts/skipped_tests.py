#!/usr/bin/env python3
"""Lists the tests that the last ctest run of a build tree skipped, each with
the reason it printed: ./scripts/skipped_tests.py BUILD_DIR

The names come from ctest's summary lines in BUILD_DIR/ctest.log (the
output scripts/test.sh keeps), the reasons from each test's output in
BUILD_DIR/Testing/Temporary/LastTest.log: the message of a GoogleTest skip,
else (a program that exits with the skip code) its last lines."""
import re
import sys


def skipped_names(summary):
    names = []
    for line in summary.splitlines():
        # A parameterised test's name is followed by "# GetParam() = ...".
        m = re.match(r"\s*\d+/\d+\s+Test\s+#\d+:\s+(\S+)(?:\s+#.*?)?\s+\.*\s*\*+Skipped", line)
        if m:
            names.append(m.group(1))
    return names


def outputs(log):
    """The output of each test in the log, by name."""
    found = {}
    name, lines, inside = None, [], False
    for line in log.splitlines():
        m = re.match(r"\d+/\d+ Test: (.+)$", line)
        if m:
            name, lines, inside = m.group(1).split()[0], [], False
        elif name is not None and line == "Output:":
            inside = None  # the next line is the rule above the output
        elif inside is None:
            inside = True
        elif inside and line == "<end of output>":
            found[name] = lines
            name, inside = None, False
        elif inside:
            lines.append(line)
    return found


def reason(lines):
    for i, line in enumerate(lines):
        if re.search(r": Skipped$", line):
            text = []
            for rest in lines[i + 1:]:
                if rest.strip() == "" or rest.startswith("[  SKIPPED ]"):
                    break
                text.append(rest.strip())
            if text:
                return " ".join(text)
    tail = [line.strip() for line in lines if line.strip()]
    return " / ".join(tail[-3:]) if tail else "(no output)"


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: skipped_tests.py BUILD_DIR")
    build = sys.argv[1]
    try:
        with open(build + "/ctest.log", errors="replace") as f:
            names = skipped_names(f.read())
    except OSError:
        print(f"-- skipped tests of {build}: no ctest.log")
        return
    try:
        with open(build + "/Testing/Temporary/LastTest.log", errors="replace") as f:
            found = outputs(f.read())
    except OSError:
        found = {}
    print(f"-- skipped tests of {build}: {len(names)}")
    for name in names:
        text = reason(found[name]) if name in found else "(its output is not in LastTest.log)"
        if len(text) > 600:
            text = text[:600] + "..."
        print(f"{name}: {text}")


main()
