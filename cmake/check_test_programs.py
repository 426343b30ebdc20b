#!/usr/bin/env python3
"""Checks that the commands of every CTest test of a build folder name only what any user who runs
the tests reaches: every absolute path in a test's command or environment lies in the build folder,
the sources or the system's own folders. A path of the configuring user's own (a python3 of a
version manager in their home) would fail the test for everyone else, who cannot run it.

    check_test_programs.py <ctest> <build folder> <source folder> <system folder>...

(cmake/ZephraModule.cmake, zephra_system_program)
"""
import os
import sys

# The shared module is imported from the sources: its compiled form is not written there, which the
# tests, run by any user, would leave behind.
sys.dont_write_bytecode = True
from ctest_listing import listed_tests


def inside(path, folders):
    """Whether the absolute path lies in one of the folders."""
    path = os.path.normpath(path)
    return any(path == folder or path.startswith(folder.rstrip("/") + "/") for folder in folders)


def named_paths(test):
    """The absolute paths a test's command and environment name: (where, path) pairs."""
    for argument in test.get("command", []):
        if argument.startswith("/"):
            yield "command", argument
    for entry in test.get("properties", []):
        if entry["name"] == "ENVIRONMENT":
            for variable in entry["value"]:
                name, _, value = variable.partition("=")
                for part in value.split(":"):
                    if part.startswith("/"):
                        yield name, part


def main():
    if len(sys.argv) < 5:
        print(__doc__)
        return 2
    ctest, build, source = sys.argv[1:4]
    allowed = [os.path.normpath(folder) for folder in [build, source] + sys.argv[4:]]
    tests = listed_tests(ctest, build)
    if tests is None:
        return 1
    if not tests:
        print("ctest listed no tests")
        return 1
    faults = {}
    for test in tests:
        for where, path in named_paths(test):
            if not inside(path, allowed):
                faults.setdefault(path, []).append(f"{test['name']} ({where})")
    for path, users in sorted(faults.items()):
        shown = ", ".join(users[:3]) + (f" and {len(users) - 3} more" if len(users) > 3 else "")
        print(f"{path}: outside the build folder, the sources and the system's folders, in {shown}")
    if faults:
        print(f"{len(faults)} paths in the tests' commands that another user who runs the tests may not "
              "reach (cmake/ZephraModule.cmake, zephra_system_program)")
        return 1
    print(f"the commands of all {len(tests)} tests name only the build folder, the sources and the system's "
          "folders")
    return 0


if __name__ == "__main__":
    sys.exit(main())
