#!/usr/bin/env python3
"""Checks that a benchmark that reports an error fails its CTest entry.

    check_bench_error.py <ctest> <build folder> <test name>

Runs the entry's command as CTest would (its command, environment and working folder, from
`ctest --show-only=json-v1`) on an X server that will not start: an `Xvfb` that ends at once is found
first on the PATH. The benchmark reports that as an error ("ERROR OCCURRED: 'Xvfb did not start...'"),
and CTest's rules must then fail the entry: a failure status, or output that matches one of its
FAIL_REGULAR_EXPRESSION patterns. The check fails when the entry would pass, or failed for another
reason than the server.
"""
import json
import os
import re
import stat
import subprocess
import sys
import tempfile


def entry(ctest, build, name):
    listing = subprocess.run([ctest, "--test-dir", build, "--show-only=json-v1", "-R", "^" + re.escape(name) + "$"],
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, check=False)
    if listing.returncode != 0:
        print(listing.stderr)
        return None
    tests = [test for test in json.loads(listing.stdout).get("tests", []) if test.get("name") == name]
    return tests[0] if len(tests) == 1 else None


def main():
    if len(sys.argv) != 4:
        print(__doc__)
        return 2
    ctest, build, name = sys.argv[1:]
    test = entry(ctest, build, name)
    if test is None:
        print(f"ctest does not list the test {name}")
        return 1
    properties = {p["name"]: p["value"] for p in test.get("properties", [])}
    environment = dict(os.environ)
    for assignment in properties.get("ENVIRONMENT", []):
        variable, _, value = assignment.partition("=")
        environment[variable] = value
    with tempfile.TemporaryDirectory(prefix="zephra-no-x-server-") as folder:
        server = os.path.join(folder, "Xvfb")
        with open(server, "w", encoding="ascii") as script:
            script.write("#!/bin/sh\necho 'this X server does not start' >&2\nexit 1\n")
        os.chmod(server, stat.S_IRWXU)
        environment["PATH"] = folder + os.pathsep + environment.get("PATH", "")
        run = subprocess.run(test["command"], env=environment, cwd=properties.get("WORKING_DIRECTORY"),
                             stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, errors="replace",
                             check=False)
    output = run.stdout
    print(output[-4000:])
    patterns = properties.get("FAIL_REGULAR_EXPRESSION", [])
    matched = [pattern for pattern in patterns if re.search(pattern, output)]
    if "Xvfb did not start" not in output:
        print(f"{name} did not report the X server that would not start")
        return 1
    if run.returncode == 0:
        print(f"{name} reported an error and still ended with status 0")
        return 1
    if not matched:
        print(f"{name} reported an error that none of its failure patterns ({patterns}) matches")
        return 1
    print(f"{name} failed as it should: status {run.returncode}, output matching {matched}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
