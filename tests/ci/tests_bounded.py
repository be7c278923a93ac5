#!/usr/bin/env python3
"""Every test ctest knows in a build has a timeout, so a test that hangs fails
alone instead of holding up the whole run. Reads ctest's own list of the
tests and their properties (the unit tests' cases included, as discovered).

usage: tests_bounded.py BUILD_DIR
"""
import json
import subprocess
import sys


def main():
    build = sys.argv[1]
    listing = subprocess.run(["ctest", "--test-dir", build, "--show-only=json-v1"],
                             check=True, capture_output=True, text=True, timeout=120).stdout
    tests = json.loads(listing)["tests"]
    if not tests:
        sys.exit("FAIL: ctest lists no tests in " + build)
    unbounded = []
    for test in tests:
        bound = {p["name"]: p["value"] for p in test.get("properties", [])}.get("TIMEOUT", 0)
        if not bound or float(bound) <= 0:
            unbounded.append(test["name"])
    if unbounded:
        sys.exit("FAIL: %d tests without a timeout: %s" % (len(unbounded), " ".join(unbounded[:20])))
    print("ok: all %d tests have a timeout" % len(tests))


main()
