#!/usr/bin/env python3
"""Striker against KickNRun in a small, short league through scripts/league:
11 against 11 (Striker's line-up needs its forwards, numbers 6 to 11, to
attack) for 1000 cycles over 3 seeds, each played with the sides swapped.
A sanity check that the stronger play wins more matches than it loses, and
that nobody crashed; the figures of the README come from full leagues, not
from here.

usage: striker_league_test.py --build BUILD_DIR   (exit 77: skipped)
"""
import argparse
import json
import os
import shlex
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    build = os.path.abspath(parser.parse_args().build)
    if shutil.which("parallel") is None:
        print("skipped: GNU parallel is missing (scripts/setup installs it)")
        return 77
    strikel = shlex.quote(os.path.join(build, "strikel"))
    with tempfile.TemporaryDirectory(prefix="striker-league-") as out:
        args = [os.path.join(ROOT, "scripts", "league"), "--build", build,
                "--a", "env STRIKEL_SCRIPT=app/strikel/examples/striker.rb " + strikel, "--b", strikel,
                "--players", "11", "--cycles", "1000", "--seeds", "3", "--jobs", "2",
                "--match-limit", "600", "--out", os.path.join(out, "league")]
        run = subprocess.run(args, capture_output=True, text=True, timeout=1800)
        if run.returncode != 0:
            print(run.stdout, run.stderr)
            print("FAIL: scripts/league ended with status %d" % run.returncode)
            return 1
        with open(os.path.join(out, "league", "summary.json")) as f:
            summary = json.load(f)
    a = summary["a"]
    print("Striker against KickNRun: won %d, drew %d, lost %d; goals %d : %d; agents crashed %d" %
          (a["wins"], a["draws"], a["losses"], a["goals_for"], a["goals_against"], summary["agents_crashed"]))
    failed = False
    if a["matches"] != 6:
        print("FAIL: %d matches played, not 6" % a["matches"])
        failed = True
    if a["wins"] <= a["losses"]:
        print("FAIL: Striker did not win more matches than it lost")
        failed = True
    if summary["agents_crashed"] != 0:
        print("FAIL: agents crashed")
        failed = True
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
