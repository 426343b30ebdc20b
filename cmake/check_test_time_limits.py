#!/usr/bin/env python3
"""Checks that every CTest test of a build folder runs within a time limit and a memory limit, so that
a hang fails and a test that grows without end fails before it takes the machine's memory.

    check_test_time_limits.py <ctest> <build folder>

Every test must run through the launcher zephra_run_test with a --time-limit and a --memory-limit, which
stop it naming the test it was running and remove its folders, and have a CTest TIMEOUT beyond the time
limit, for a launcher that could not end it (cmake/ZephraTestPrograms.cmake, zephra_add_test). The
check lists the tests that do not.
"""
import os
import sys

# The shared module is imported from the sources: its compiled form is not written there, which the
# tests, run by any user, would leave behind.
sys.dont_write_bytecode = True
from ctest_listing import listed_tests


def launcher_option(command, option):
    """The value of the launcher's option in the command, or None."""
    if not command or os.path.basename(command[0]) != "zephra_run_test":
        return None
    for i, argument in enumerate(command[:-1]):
        if argument == "--":
            break
        if argument == option:
            try:
                return float(command[i + 1])
            except ValueError:
                return None
    return None


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        return 2
    tests = listed_tests(sys.argv[1], sys.argv[2])
    if tests is None:
        return 1
    faults = []
    for test in tests:
        properties = {entry["name"]: entry["value"] for entry in test.get("properties", [])}
        limit = launcher_option(test.get("command", []), "--time-limit")
        memory = launcher_option(test.get("command", []), "--memory-limit")
        timeout = float(properties.get("TIMEOUT", 0) or 0)
        if limit is None or limit <= 0:
            faults.append(f"{test['name']}: not run through zephra_run_test with a --time-limit")
        elif timeout <= limit:
            faults.append(f"{test['name']}: its TIMEOUT ({timeout:g} s) is not beyond its time limit ({limit:g} s)")
        if memory is None or memory <= 0:
            faults.append(f"{test['name']}: not run through zephra_run_test with a --memory-limit")
    if not tests:
        print("ctest listed no tests")
        return 1
    if faults:
        print("\n".join(faults))
        print(f"{len(faults)} faults in {len(tests)} tests: a hang or growth could hold the run "
              "(cmake/ZephraTestPrograms.cmake, zephra_add_test)")
        return 1
    print(f"all {len(tests)} tests run within a time limit and a memory limit")
    return 0


if __name__ == "__main__":
    sys.exit(main())
