#!/usr/bin/env python3
"""scripts/demo with a built matchsim (MATCHSIM=..., so that it neither sets
up nor builds) and a scratch folder for its runs (RUNS=...): a match leaves a
run folder with everything in it, a refused one or --help leaves nothing.

    demo_test.py --matchsim build/matchsim --fake-agent build/tools/matchsim/matchsim_fake_agent
"""

import argparse
import gzip
import os
import subprocess
import sys
import tempfile
import unittest

ARGS = None
ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))))


class DemoTest(unittest.TestCase):
    def setUp(self):
        self.runs = tempfile.mkdtemp(prefix="demo_test_")

    def tearDown(self):
        subprocess.run(["rm", "-rf", self.runs])

    def demo(self, *args):
        env = dict(os.environ, MATCHSIM=ARGS.matchsim, RUNS=self.runs)
        return subprocess.run([os.path.join(ROOT, "scripts", "demo"), *args], env=env, stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, text=True, timeout=120)

    def test_a_match_leaves_its_page_picture_replay_and_logs(self):
        done = self.demo("--players", "2", "--cycles", "30", "--left-agent", ARGS.fake_agent, "--right-agent",
                         ARGS.fake_agent)
        self.assertEqual(done.returncode, 0, done.stderr)
        (run,) = os.listdir(self.runs)
        folder = os.path.join(self.runs, run)
        self.assertEqual(sorted(os.listdir(folder)), ["logs", "match.html", "match.svg", "replay.jsonl",
                                                      "summary.txt"])
        self.assertEqual(sorted(os.listdir(os.path.join(folder, "logs"))),
                         ["Kordane_1.log.gz", "Kordane_2.log.gz", "Vantrel_1.log.gz", "Vantrel_2.log.gz"])
        with gzip.open(os.path.join(folder, "logs", "Vantrel_1.log.gz"), "rt") as log:
            self.assertIn("fake agent Vantrel 1", log.read())
        self.assertIn("Vantrel 0 : 0 Kordane after 30 cycles", done.stdout)
        self.assertIn("watch:    %s/match.html" % folder, done.stdout)

    def test_a_refused_match_or_the_help_leaves_no_folder(self):
        # Regression: --bogus left an empty run folder behind.
        for args, status in ((["--bogus"], 2), (["--left-agent", "/nonexistent/agent"], 1), (["--help"], 0),
                             (["-h"], 0)):
            done = self.demo(*args)
            self.assertEqual(done.returncode, status, args)
            self.assertEqual(os.listdir(self.runs), [], args)


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--matchsim", required=True)
    parser.add_argument("--fake-agent", required=True)
    ARGS, rest = parser.parse_known_args()
    ARGS.matchsim = os.path.abspath(ARGS.matchsim)
    ARGS.fake_agent = os.path.abspath(ARGS.fake_agent)
    result = unittest.main(argv=[sys.argv[0], *rest], exit=False, verbosity=2).result
    return 0 if result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())
