#!/usr/bin/env python3
"""The example agent (examples/chaser.py, written from docs/protocol.md alone)
plays strikel in short matches, once on each side, and the replays' events
show that it works: it is never out, it kicks, and its kicks send the ball
towards the goal it attacks.

    chaser_test.py --matchsim build/matchsim --agent build/strikel --chaser examples/chaser.py
"""

import argparse
import os
import shlex
import subprocess
import sys
import tempfile
import unittest

from viewer_test import read_replay

ARGS = None
# How far on the ball is looked at after a kick: long enough to have flown
# clear of the kicker, short enough that nobody else has played it.
AFTER_CYCLES = 5


def play(directory, side, chaser_command):
    """Plays 3 against 3 for 600 cycles with the chaser on `side`; returns
    (result, events, {cycle: cycle line}) of the replay."""
    replay = os.path.join(directory, "replay-%s.jsonl" % side)
    command = [ARGS.matchsim, "--quiet", "--players", "3", "--cycles", "600", "--seed", "5",
               "--%s-agent" % side, chaser_command,
               "--%s-agent" % ("right" if side == "left" else "left"), ARGS.agent,
               "--replay", replay]
    done = subprocess.run(command, cwd=directory, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                          timeout=240)
    if done.returncode != 0:
        raise AssertionError("%s failed (%d): %s" % (" ".join(command), done.returncode, done.stderr))
    _, cycles, result, events = read_replay(replay)
    return result, events, cycles


class ChaserTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="chaser_test_")

    def tearDown(self):
        subprocess.run(["rm", "-rf", self.dir])

    def check_side(self, side, chaser_command):
        result, events, cycles = play(self.dir, side, chaser_command)
        index = 0 if side == "left" else 1
        self.assertEqual(result["teams"], ["Vantrel", "Kordane"])
        self.assertEqual(result["cycles"], 600)
        self.assertEqual([c for c in result["crashes"] if c["side"] == side], [], "the chaser was out")
        self.assertEqual([e for e in events if e["event"] == "crash"], [])
        kicks = [e for e in events if e["event"] == "kick" and e["side"] == side]
        self.assertGreater(len(kicks), 0, "the chaser never kicked")
        self.assertEqual(len(kicks), result["kicks"][index])
        # The left team attacks +x in the world frame, the right team -x.
        attack = 1 if side == "left" else -1
        forward = [k for k in kicks if k["cycle"] + AFTER_CYCLES in cycles and
                   (cycles[k["cycle"] + AFTER_CYCLES]["ball"][0] - k["ball"][0]) * attack > 0]
        print("%s: %d kicks, %d of them forward; %s" % (side, len(kicks), len(forward), result["score"]),
              file=sys.stderr)
        self.assertGreater(len(forward), len(kicks) * 2 / 3, kicks)

    def test_on_the_left_started_through_its_shebang(self):
        self.check_side("left", ARGS.chaser)

    def test_on_the_right_started_as_a_command_line(self):
        self.check_side("right", "python3 " + shlex.quote(ARGS.chaser))


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--matchsim", required=True)
    parser.add_argument("--agent", required=True, help="strikel, the opponent")
    parser.add_argument("--chaser", required=True, help="examples/chaser.py")
    ARGS, rest = parser.parse_known_args()
    for name in ("matchsim", "agent", "chaser"):
        setattr(ARGS, name, os.path.abspath(getattr(ARGS, name)))
    result = unittest.main(argv=[sys.argv[0], *rest], exit=False, verbosity=2).result
    return 0 if result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())
