"""The tests of a build folder as CTest lists them (its JSON listing), for the checks of cmake/."""
import json
import subprocess


def listed_tests(ctest, build):
    """The listed tests, or None after printing why ctest could not list them."""
    listing = subprocess.run([ctest, "--test-dir", build, "--show-only=json-v1"],
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, check=False)
    if listing.returncode != 0:
        print(listing.stderr)
        print("ctest could not list the tests")
        return None
    return json.loads(listing.stdout).get("tests", [])
