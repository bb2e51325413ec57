#!/usr/bin/python3
"""matchsim's replays against docs/replay.schema.json and the order of lines
that docs/replay.md gives: a match of the simulator's fake agents in which
one crashes, so that every kind of line is written, checked line by line;
and lines that break the format, which the schema must refuse.

Needs Debian's python3-jsonschema (scripts/setup installs it), so it runs
with /usr/bin/python3:

    replay_schema_test.py --matchsim build/matchsim --fake-agent build/tools/matchsim/matchsim_fake_agent
"""

import argparse
import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

try:
    import jsonschema
except ImportError:
    sys.exit("replay_schema_test.py: python3-jsonschema is missing (scripts/setup installs it)")

ARGS = None
SCHEMA = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "docs", "replay.schema.json")
CYCLES = 600


def kind(line):
    if "replay" in line:
        return "header"
    if "result" in line:
        return "result"
    return line.get("event", "cycle")


class ReplaySchemaTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        with open(SCHEMA) as schema:
            cls.schema = json.load(schema)
        jsonschema.Draft202012Validator.check_schema(cls.schema)
        cls.validator = jsonschema.Draft202012Validator(cls.schema)
        cls.dir = tempfile.mkdtemp(prefix="replay_schema_test_")
        replay = os.path.join(cls.dir, "replay.jsonl")
        env = dict(os.environ, FAKE_AGENT_Vantrel_1="die@40")
        command = [ARGS.matchsim, "--quiet", "--players", "2", "--cycles", str(CYCLES), "--seed", "1",
                   "--left-agent", ARGS.fake_agent, "--right-agent", ARGS.fake_agent, "--replay", replay]
        done = subprocess.run(command, cwd=cls.dir, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                              text=True, timeout=300)
        if done.returncode != 0:
            raise AssertionError("%s failed (%d): %s" % (" ".join(command), done.returncode, done.stderr))
        with open(replay) as lines:
            cls.text = lines.read()
        cls.lines = [json.loads(line) for line in cls.text.splitlines()]

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.dir, ignore_errors=True)

    def test_every_line_meets_the_schema_and_every_kind_is_there(self):
        self.assertTrue(self.text.endswith("\n"))
        for number, line in enumerate(self.lines, 1):
            errors = [e.message for e in self.validator.iter_errors(line)]
            self.assertEqual(errors, [], "line %d: %s" % (number, json.dumps(line)[:200]))
        kinds = {kind(line) for line in self.lines}
        self.assertEqual(kinds, {"header", "cycle", "kick", "goal", "mode", "crash", "result"})

    def test_lines_come_in_the_documented_order(self):
        self.assertEqual(kind(self.lines[0]), "header")
        self.assertEqual(kind(self.lines[-1]), "result")
        self.assertEqual([kind(line) for line in self.lines].count("header"), 1)
        cycles = [line["cycle"] for line in self.lines if kind(line) == "cycle"]
        self.assertEqual(cycles, list(range(CYCLES + 1)))
        result = self.lines[-1]["result"]
        self.assertEqual(result["cycles"], CYCLES)
        events = [line for line in self.lines if kind(line) not in ("header", "cycle", "result")]
        self.assertTrue(all(0 <= e["cycle"] <= CYCLES for e in events))
        self.assertEqual(len([e for e in events if e["event"] == "goal"]), len(result["goals"]))
        self.assertEqual([e["reason"] for e in events if e["event"] == "crash"],
                         [c["reason"] for c in result["crashes"]])

    def test_lines_that_break_the_format_are_refused(self):
        cycle = next(line for line in self.lines if kind(line) == "cycle" and line["left"])
        kick = next(line for line in self.lines if kind(line) == "kick")
        header = self.lines[0]
        broken = {
            "a header that is not matchsim's": dict(header, replay="other"),
            "a header without the field's size": {k: v for k, v in header.items() if k != "field"},
            "a cycle line with a field it does not have": dict(cycle, speed=3),
            "a cycle line with an unknown play mode": dict(cycle, mode="Corner_Left"),
            "a player without its uniform number": dict(cycle, left=[p[1:] for p in cycle["left"]]),
            "a ball below the ground": dict(cycle, ball=[0, 0, -1]),
            "a kick harder than 100": dict(kick, power=150),
            "an unknown event": {"event": "foul", "cycle": 3},
            "a goal without its scorer": {"event": "goal", "cycle": 3, "side": "left", "own_goal": False,
                                          "score": [1, 0]},
            "a crash without a reason": {"event": "crash", "cycle": 3, "side": "left", "team": "Vantrel",
                                         "unum": 2, "reason": ""},
        }
        for what, line in broken.items():
            with self.subTest(what):
                self.assertFalse(self.validator.is_valid(line), json.dumps(line)[:200])
        # Later versions may add to the header.
        self.assertTrue(self.validator.is_valid(dict(header, teams=["Vantrel", "Kordane"], players=[11, 11],
                                                     later=1)))


def main():
    global ARGS
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--matchsim", required=True)
    parser.add_argument("--fake-agent", required=True)
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
