#!/usr/bin/env python3
"""Holds the front page to what the commands do.

    readme_test.py SOURCE_DIR BUILD_DIR

Runs, in a scratch folder that looks like a checkout (its folders linked to
SOURCE_DIR's, build/ to BUILD_DIR), every command of the README's code
blocks that is cheap to run, as written; a command whose program is neither
run nor listed as too costly below fails the test, so a new one is not
skipped unseen. Then asks every script for its help (with --help and -h) and
gives each an option it does not take. Nothing may be written outside runs/.
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

SOURCE = BUILD = None

# Programs of the README's commands that the test runs, and those it leaves
# to people (they set up the machine, build, or run for minutes).
RUN = {"mkdir", "build/matchsim", "tools/talk/talk.py", "scripts/league"}
SKIP = {"scripts/demo", "scripts/test", "cmake", "xargs"}

# The scripts, and an option each refuses (scripts/demo hands its options to
# matchsim, played here with the build's matchsim so that nothing is built).
SCRIPTS = ["bench", "clean", "demo", "format", "fuzz", "league", "setup", "soak", "test", "tune"]


def readme_commands(text):
    """The commands of the README's indented code blocks, continuation
    lines joined, output lines (no program path) left out."""
    commands = []
    block = []
    for line in text.splitlines() + [""]:
        if line.startswith("    "):
            block.append(line[4:])
            continue
        joined = "\n".join(block).replace("\\\n", " ")
        for command in joined.splitlines():
            command = re.sub(r"\s+#.*$", "", command).strip()
            if command and re.match(r"^[\w.-]*/|^(cmake|xargs|mkdir) ", command):
                commands.append(command)
        block = []
    return commands


class Checkout:
    """A scratch folder that looks like a checkout: every top-level entry of
    the sources linked, build/ linked to the build."""

    def __init__(self):
        self.path = tempfile.mkdtemp(prefix="readme-test-")
        # A home of its own, beside the checkout: no ~/.vornhal of the
        # user's plays, and what tools keep there (GNU parallel's
        # ~/.parallel) is not taken for output in the checkout.
        self.home = tempfile.mkdtemp(prefix="readme-test-home-")
        for entry in os.listdir(SOURCE):
            if entry.startswith(".") or entry.startswith("build") or entry in ("runs", "fuzz-findings"):
                continue
            os.symlink(os.path.join(SOURCE, entry), os.path.join(self.path, entry))
        os.symlink(BUILD, os.path.join(self.path, "build"))
        self.before = set(os.listdir(self.path))

    def run(self, command, env=None):
        environment = dict(os.environ, HOME=self.home)
        environment.pop("STRIKEL_SCRIPT", None)
        environment.update(env or {})
        return subprocess.run(["bash", "-c", command], cwd=self.path, env=environment, capture_output=True,
                              text=True, timeout=600)

    def new_entries(self):
        return sorted(set(os.listdir(self.path)) - self.before - {"runs"})

    def remove(self):
        shutil.rmtree(self.path, ignore_errors=True)
        shutil.rmtree(self.home, ignore_errors=True)


class Readme(unittest.TestCase):
    def setUp(self):
        self.checkout = Checkout()

    def tearDown(self):
        self.checkout.remove()

    def test_every_cheap_command_runs_as_written(self):
        with open(os.path.join(SOURCE, "README.md"), encoding="utf-8") as f:
            commands = readme_commands(f.read())
        ran = []
        for command in commands:
            program = command.split()[0]
            if program in SKIP:
                continue
            self.assertIn(program, RUN, f"{command}: a command the test neither runs nor skips")
            result = self.checkout.run(command)
            self.assertEqual(result.returncode, 0, f"{command}\n{result.stdout[-2000:]}\n{result.stderr[-2000:]}")
            ran.append((command, result))
        self.assertEqual({c.split()[0] for c, _ in ran}, RUN, "a program the test should run is gone")
        for command, result in ran:
            if command.startswith("tools/talk"):
                # The agent created its body, joined its team and said D to each.
                self.assertIn("< A(create)", result.stdout)
                self.assertIn("< A(init (unum 7) (teamname Vantrel))", result.stdout)
                self.assertTrue(result.stdout.endswith("exit status 0\n"), result.stdout[-500:])
            if command.startswith("scripts/league"):
                self.assertIn("Played 4 of 4 matches", result.stdout + result.stderr)
        self.assertEqual(self.checkout.new_entries(), [], "written outside runs/")

    def test_every_script_answers_help_and_refuses_what_it_does_not_take(self):
        matchsim = {"MATCHSIM": os.path.join(BUILD, "matchsim")}
        for script in SCRIPTS:
            for flag in ("--help", "-h"):
                result = self.checkout.run(f"scripts/{script} {flag}", matchsim)
                self.assertEqual(result.returncode, 0, f"{script} {flag}: {result.stderr}")
                self.assertTrue(result.stdout.startswith(f"usage: scripts/{script}"),
                                f"{script} {flag}: {result.stdout[:200]}")
            result = self.checkout.run(f"scripts/{script} --no-such-option", matchsim)
            self.assertEqual(result.returncode, 2, f"{script}: {result.stdout[-500:]}{result.stderr[-500:]}")
            # The demo's options are matchsim's, which names its own help.
            usage = "matchsim --help" if script == "demo" else "usage:"
            self.assertIn(usage, result.stdout + result.stderr, script)
        for command in ("tools/talk/talk.py --help", "tools/talk/talk.py -h"):
            result = self.checkout.run(command)
            self.assertEqual(result.returncode, 0, result.stderr)
            self.assertTrue(result.stdout.startswith("usage: tools/talk/talk.py"), result.stdout[:200])
        self.assertEqual(self.checkout.new_entries(), [], "written outside runs/")
        self.assertFalse(os.path.exists(os.path.join(self.checkout.path, "runs")), "help wrote a run")


class Talk(unittest.TestCase):
    """tools/talk/talk.py with agents that misbehave."""

    def talk(self, lines, *command, timeout="1"):
        talk = os.path.join(SOURCE, "tools/talk/talk.py")
        return subprocess.run([talk, "--timeout", timeout, "-", *command], input=lines, capture_output=True,
                              text=True, timeout=60)

    def test_an_agent_that_ends_or_is_silent_is_told_and_not_waited_for(self):
        cases = [
            # (what the agent does, exit status of talk, what talk says)
            ("exit 3", 3, "exit status 3\n"),
            ("sleep 30", 1, "talk: no answer within 1 s"),
            ("exec 4>&-; sleep 30", 1, "talk: the agent closed descriptor 4"),
        ]
        for script, status, said in cases:
            result = self.talk("D\nS(GameState (time 0))\n", "sh", "-c", script)
            self.assertEqual(result.returncode, status, f"{script}: {result.stdout}{result.stderr}")
            self.assertIn(said, result.stdout + result.stderr, script)

    def test_a_program_that_cannot_run_or_a_missing_file_is_an_error(self):
        result = self.talk("D\n", "/nonexistent/agent")
        self.assertEqual(result.returncode, 1)
        self.assertIn("talk: cannot run /nonexistent/agent", result.stderr)
        talk = os.path.join(SOURCE, "tools/talk/talk.py")
        result = subprocess.run([talk, "/nonexistent/messages.txt", "true"], capture_output=True, text=True)
        self.assertEqual(result.returncode, 1)
        self.assertIn("talk: cannot read /nonexistent/messages.txt", result.stderr)


if __name__ == "__main__":
    SOURCE, BUILD = (os.path.realpath(p) for p in sys.argv[1:3])
    unittest.main(argv=[sys.argv[0]] + sys.argv[3:])
