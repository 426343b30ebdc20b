#!/usr/bin/env python3
"""Runs a test program whole with the prepared sample library missing and checks that it fails cleanly.

    check_without_sample_library.py <program> [<argument>...]

The tests that need the sample library find it through ZEPHRA_SAMPLE_LIBRARY; here that names a folder
that does not exist. Their fixtures cannot be set up, and then each of those tests must fail with the
cause ("cannot copy the prepared sample library") and the program must go on to its next test and end
normally with its summary: never end on a signal (a fixture going on with a document it never made),
never pass a test that needed the library. The check fails when the program ended otherwise, when no
test failed, or when a failed test does not name the cause.
"""
import json
import os
import subprocess
import sys
import tempfile

CAUSE = "cannot copy the prepared sample library"


def failure_messages(test):
    return [failure.get("failure", "") for failure in test.get("failures", [])]


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    with tempfile.TemporaryDirectory(prefix="zephra-no-library-") as folder:
        report = os.path.join(folder, "report.json")
        environment = dict(os.environ)
        environment["ZEPHRA_SAMPLE_LIBRARY"] = os.path.join(folder, "missing-sample-library")
        run = subprocess.run(sys.argv[1:] + ["--gtest_output=json:" + report], env=environment,
                             stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, errors="replace")
        if run.returncode < 0:
            print(run.stdout[-6000:])
            print(f"the program ended on signal {-run.returncode} instead of failing its tests")
            return 1
        if not os.path.exists(report):
            print(run.stdout[-6000:])
            print(f"the program ended with status {run.returncode} before it wrote its report")
            return 1
        with open(report, encoding="utf-8") as stream:
            results = json.load(stream)
    failed = []
    silent = []
    for suite in results.get("testsuites", []):
        for test in suite.get("testsuite", []):
            messages = failure_messages(test)
            if not messages:
                continue
            name = suite["name"] + "." + test["name"]
            failed.append(name)
            if not any(CAUSE in message for message in messages):
                silent.append(name + ": " + " | ".join(messages)[:400])
    if run.returncode != 1 or not failed:
        print(run.stdout[-6000:])
        print(f"the program ended with status {run.returncode} and {len(failed)} failed tests; "
              "expected status 1 with the tests that need the sample library failed")
        return 1
    if silent:
        print("failed without naming the missing sample library:\n  " + "\n  ".join(silent))
        return 1
    print(f"{len(failed)} tests failed naming the missing sample library; the program ended normally")
    return 0


if __name__ == "__main__":
    sys.exit(main())
