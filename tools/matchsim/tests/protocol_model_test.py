#!/usr/bin/env python3
"""docs/protocol.md against matchsim: a short match of agents that print what
they send (model_agent.py) is played by matchsim and again by the model
written from the document's pseudo-code (protocol_model.py); every cycle line
of the replay (play mode, score, ball, players) and every kick must be the
same to the printed millimetre. The match has to bring each rule of the ball
into play at least once, or it would prove little.

    protocol_model_test.py --matchsim build/matchsim --examples examples
"""

import argparse
import gzip
import os
import shlex
import shutil
import subprocess
import sys
import tempfile
import unittest

import protocol_model

ARGS = None
PLAYERS, CYCLES = 3, 700
# The printed precision: positions have three decimals.
TOLERANCE = 0.0005 + 1e-9

# Each must have happened at least once in the match.
RULES = ("flight", "bounce", "roll to a stop", "kick", "kick of a moving ball", "second kick in a turn",
         "ball meeting a body", "ball meeting a body faster than 9 m/s", "body running into a laid ball",
         "body inside a laid ball", "bodies meeting within a step", "bodies overlapping", "kick-in", "goal")


def read_lines(path):
    import json
    with open(path) as replay:
        return [json.loads(line) for line in replay]


def read_commands(logs):
    """{(side, unum): {cycle: [command, ...]}} from the agents' logs."""
    commands = {}
    for side, team in (("left", "Vantrel"), ("right", "Kordane")):
        for unum in range(1, PLAYERS + 1):
            turns = commands.setdefault((side, unum), {})
            with gzip.open(os.path.join(logs, "%s_%d.log.gz" % (team, unum)), "rt") as log:
                for line in log:
                    if line.startswith("cmd "):
                        _, cycle, text = line.rstrip("\n").split(" ", 2)
                        turns.setdefault(int(cycle), []).append(text)
    return commands


class ProtocolModelTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.mkdtemp(prefix="protocol_model_test_")
        agent = " ".join(shlex.quote(a) for a in (sys.executable, os.path.join(os.path.dirname(__file__),
                                                                                 "model_agent.py"), ARGS.examples))
        replay = os.path.join(cls.dir, "replay.jsonl")
        command = [ARGS.matchsim, "--players", str(PLAYERS), "--cycles", str(CYCLES), "--noise", "0",
                   "--left-agent", agent, "--right-agent", agent, "--logs", os.path.join(cls.dir, "logs"),
                   "--replay", replay]
        done = subprocess.run(command, cwd=cls.dir, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                              timeout=600)
        if done.returncode != 0:
            raise AssertionError("%s failed (%d): %s" % (" ".join(command), done.returncode, done.stderr))
        lines = read_lines(replay)
        cls.cycles = [line for line in lines if "cycle" in line and "event" not in line]
        cls.kicks = [line for line in lines if line.get("event") == "kick"]
        cls.result = lines[-1]["result"]
        cls.model = protocol_model.Model(PLAYERS, CYCLES, read_commands(os.path.join(cls.dir, "logs")))
        cls.model.run()

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.dir, ignore_errors=True)

    def test_match_brings_every_rule_of_the_ball_into_play(self):
        print("rules seen: %s" % dict(sorted(self.model.seen.items())), file=sys.stderr)
        self.assertEqual(self.result["crashed"], 0)
        for rule in RULES:
            self.assertGreater(self.model.seen[rule], 0, rule)

    def test_every_cycle_is_the_documents_to_the_printed_millimetre(self):
        self.assertEqual(len(self.cycles), CYCLES + 1)
        for shown, modelled in zip(self.cycles, self.model.lines):
            where = "cycle %d" % shown["cycle"]
            self.assertEqual(shown["cycle"], modelled["cycle"])
            self.assertEqual((shown["mode"], shown["score"]), (modelled["mode"], modelled["score"]), where)
            self.assertClose(shown["ball"], modelled["ball"], where + ", the ball")
            for side in ("left", "right"):
                self.assertEqual([p[0] for p in shown[side]], [p[0] for p in modelled[side]], where)
                for p, q in zip(shown[side], modelled[side]):
                    self.assertClose(p[1:], q[1:], "%s, %s %d" % (where, side, p[0]))

    def test_every_kick_is_the_documents(self):
        self.assertEqual(len(self.kicks), len(self.model.kicks))
        for shown, modelled in zip(self.kicks, self.model.kicks):
            where = "kick at cycle %d" % shown["cycle"]
            for key in ("cycle", "side", "unum"):
                self.assertEqual(shown[key], modelled[key], where)
            self.assertClose(shown["pos"] + shown["ball"], modelled["pos"] + modelled["ball"], where)
            self.assertClose([shown["power"], shown["angle"]], [modelled["power"], modelled["angle"]], where)

    def assertClose(self, shown, modelled, where):
        self.assertEqual(len(shown), len(modelled), where)
        for a, b in zip(shown, modelled):
            self.assertLessEqual(abs(a - b), TOLERANCE, "%s: matchsim %s, the document %s" % (where, shown,
                                                                                              modelled))


def main():
    global ARGS
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--matchsim", required=True)
    parser.add_argument("--examples", required=True, help="the folder of chaser.py")
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
