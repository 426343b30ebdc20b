#!/usr/bin/env python3
"""Says which tests of a CTest run did not run, and why: first those that need root, then the others.

    report_skipped_tests.py <junit file of ctest --output-junit>

A test program's test that skips (GTEST_SKIP) prints "<file>:<line>: Skipped", its reason and
"[  SKIPPED ] <test>"; it may have run alone in a process of its own (CTest then counts it as not run)
or in a whole program's run. Each such test is named once, with its reason. A test needs root when its
reason says so: only root can act as another user (testing/other_user.h).
"""
import re
import sys
import xml.etree.ElementTree as ElementTree

SKIPPED_AT = re.compile(r"^\S+:\d+: Skipped$")
RESULT = re.compile(r"^\[  SKIPPED \] (\S+) \(\d+ ms\)$")
NEEDS_ROOT = re.compile(r"\broot\b")


def skipped_tests(output):
    """The tests in a test program's output that skipped, with their reasons."""
    found = {}
    reason = None  # the lines of the running test's reason, once it skipped
    in_trace = False  # past the reason, in the scopes Google Test lists after it
    for line in output.splitlines():
        if line.startswith("[ RUN      ] "):
            reason, in_trace = None, False
        elif SKIPPED_AT.match(line):
            reason, in_trace = [], False
        elif RESULT.match(line):
            found[RESULT.match(line).group(1)] = " ".join(reason or [])
            reason = None
        elif line.startswith("Google Test trace:"):
            in_trace = True
        elif reason is not None and not in_trace and line.strip():
            reason.append(line.strip())
    return found


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    skipped = {}
    for case in ElementTree.parse(sys.argv[1]).getroot().iter("testcase"):
        output = case.findtext("system-out") or ""
        for name, reason in skipped_tests(output).items():
            if reason or name not in skipped:
                skipped[name] = reason
        if case.get("status") == "notrun" and not skipped_tests(output):
            skipped[case.get("name")] = "CTest did not run it"
    root = sorted(name for name, reason in skipped.items() if NEEDS_ROOT.search(reason))
    others = sorted(name for name in skipped if name not in root)
    if not skipped:
        print("tests not run: none")
        return 0
    print(f"tests not run because they need root (CI runs the tests as root): {len(root)}")
    for name in root:
        print(f"  {name}: {skipped[name]}")
    if others:
        print(f"tests not run for other reasons: {len(others)}")
        for name in others:
            print(f"  {name}: {skipped[name]}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
