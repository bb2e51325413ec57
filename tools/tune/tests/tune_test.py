#!/usr/bin/python3
"""scripts/tune end to end, on tiny studies (3 against 3, a few hundred cycles).

A study of 2 trials writes best.rb (which strikel loads without an error
line), summary.json and the picture, and validates its best; the same command
with --trials 3 goes on and keeps the first two; Ctrl-C and a killed worker
lose only the trial that ran, which is played again; another configuration
is refused. Two workers share one study through a PostgreSQL server that the
test starts on 127.0.0.1 (skipped, saying why, where PostgreSQL is missing or
does not start).

usage: tune_test.py --build BUILD_DIR [TEST...]   (exit 77: all skipped)
"""
import argparse
import glob
import json
import os
import pwd
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time
import unittest
import xml.etree.ElementTree as ElementTree

import optuna

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "..", ".."))
TUNE = os.path.join(ROOT, "scripts", "tune")
SPACE = os.path.join(ROOT, "tools", "tune", "kicknrun.json")
BUILD = None  # set from the command line
TINY = ["--seeds", "1", "--players", "3", "--cycles", "200", "--jobs", "2"]


def tune(out, *options, timeout=300):
    """Runs scripts/tune; (exit status, standard output, standard error)."""
    run = subprocess.run([TUNE, "--build", BUILD, "--out", out] + TINY + list(options), capture_output=True,
                         text=True, timeout=timeout)
    return run.returncode, run.stdout, run.stderr


def start_tune(out, *options):
    return subprocess.Popen([TUNE, "--build", BUILD, "--out", out] + TINY + list(options),
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)


def trials(storage):
    """number -> (state, value, numbers, retry of) of the study's trials."""
    study = optuna.load_study(study_name="strikel-tune", storage=storage)
    return {t.number: (t.state, t.value, t.user_attrs.get("numbers"), t.system_attrs.get("failed_trial"))
            for t in study.get_trials()}


def sqlite(out):
    return "sqlite:///" + os.path.join(out, "study.db")


def wait_for_league(out, number, process, seconds=120):
    """Waits until trial `number` plays its first league."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if process.poll() is not None:
            raise AssertionError("tune ended early: %s" % (process.communicate(),))
        if os.path.exists(os.path.join(out, "trials", "%d-opp0.log" % number)):
            return
        time.sleep(0.2)
    raise AssertionError("trial %d never played" % number)


def stop_leftovers(folder):
    """Ends the leagues a killed worker left running in `folder` (each leads a process group)."""
    for pid in os.listdir("/proc"):
        try:
            with open("/proc/%s/cmdline" % pid, "rb") as f:
                cmdline = f.read()
            if folder.encode() in cmdline and b"scripts/league" in cmdline:
                os.killpg(int(pid), signal.SIGKILL)
        except (OSError, ValueError):
            pass


class TinyStudy(unittest.TestCase):
    """One study in a folder shared by the tests of this class, in order."""

    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.mkdtemp(prefix="tune-test-")
        cls.out = os.path.join(cls.dir, "out")
        cls.first = tune(cls.out, "--trials", "2", "--validate-seeds", "1", "--validate-cycles", "250")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.dir, ignore_errors=True)

    def summary(self):
        with open(os.path.join(self.out, "summary.json")) as f:
            return json.load(f)

    def test_a_a_study_writes_its_best_summary_and_picture(self):
        status, stdout, stderr = self.first
        self.assertEqual(status, 0, stderr)
        self.assertIn("2/2 trials", stderr)  # the progress line's last state
        summary = self.summary()
        with open(SPACE) as f:
            space = json.load(f)["numbers"]
        self.assertEqual(summary["trials"], 2)
        self.assertEqual(list(summary["best"]), list(space))
        self.assertEqual(summary["value"], max(v for _, v in summary["history"]))
        # The first trial plays the space's start: the built-in play.
        numbers = trials(sqlite(self.out))[0][2]
        self.assertEqual(numbers, {name: bound["start"] for name, bound in space.items()})
        validation = summary["validation"]
        self.assertEqual(validation["trial"], summary["best_trial"])
        self.assertEqual(validation["seeds"], [2, 2])  # after the search's seed
        self.assertEqual(validation["cycles"], 250)  # not the search's 200
        with open(os.path.join(validation["opponents"][0]["league"], "summary.json")) as f:
            self.assertEqual(json.load(f)["config"]["cycles"], 250)
        self.assertEqual([v["opponent"] for v in validation["opponents"]], [os.path.join(BUILD, "strikel")])
        self.assertEqual(validation["opponents"][0]["seed_pairs"], 1)
        self.assertIn("Validated on seeds 2 to 2", stdout)
        # best.rb is an init script that strikel reads without an error line.
        best = os.path.join(self.out, "best.rb")
        with open(best) as f:
            text = f.read()
        self.assertEqual(len(re.findall(r"^play\.set_play '", text, re.M)), len(space))
        run = subprocess.run([os.path.join(BUILD, "strikel"), "--help"], env=dict(os.environ, STRIKEL_SCRIPT=best),
                             capture_output=True, text=True, timeout=30)
        self.assertEqual(run.returncode, 0)
        self.assertNotIn("ERROR", run.stdout + run.stderr)
        root = ElementTree.parse(os.path.join(self.out, "history.svg")).getroot()
        self.assertEqual(root.tag, "{http://www.w3.org/2000/svg}svg")

    def test_b_the_same_command_goes_on_and_keeps_what_was_played(self):
        before = trials(sqlite(self.out))
        status, _, stderr = tune(self.out, "--trials", "3", "--validate-seeds", "1", "--validate-cycles", "250")
        self.assertEqual(status, 0, stderr)
        self.assertIn("2 of 3 trials finished", stderr)
        after = trials(sqlite(self.out))
        self.assertEqual({n: after[n] for n in before}, before)
        self.assertEqual(after[2][0], optuna.trial.TrialState.COMPLETE)
        self.assertEqual(self.summary()["trials"], 3)

    def test_c_ctrl_c_loses_only_the_running_trial_which_is_played_again(self):
        before = trials(sqlite(self.out))
        worker = start_tune(self.out, "--trials", "4", "--validate-seeds", "0")
        wait_for_league(self.out, 3, worker)
        worker.send_signal(signal.SIGINT)
        _, stderr = worker.communicate(timeout=120)
        self.assertEqual(worker.returncode, 130, stderr)
        self.assertIn("interrupted; 3 trials finished are kept", stderr)
        after = trials(sqlite(self.out))
        self.assertEqual({n: after[n] for n in before}, before)
        self.assertEqual(after[3][0], optuna.trial.TrialState.FAIL)
        self.assertEqual((after[4][0], after[4][3]), (optuna.trial.TrialState.WAITING, 3))
        status, _, stderr = tune(self.out, "--trials", "4", "--validate-seeds", "0")
        self.assertEqual(status, 0, stderr)
        again = trials(sqlite(self.out))
        self.assertEqual(again[4][0], optuna.trial.TrialState.COMPLETE)
        self.assertEqual(again[4][2], after[3][2])  # the interrupted trial's numbers

    def test_d_another_configuration_is_refused(self):
        before = trials(sqlite(self.out))
        status, _, stderr = tune(self.out, "--trials", "5", "--cycles", "300")
        self.assertEqual(status, 1)
        self.assertIn("made with another configuration", stderr)
        self.assertIn("cycles: 200 in the study, 300 given", stderr)
        self.assertEqual(trials(sqlite(self.out)), before)


class KilledWorker(unittest.TestCase):
    def test_a_killed_workers_trial_is_failed_and_played_again(self):
        with tempfile.TemporaryDirectory(prefix="tune-test-") as tmp:
            out = os.path.join(tmp, "out")
            options = ("--trials", "2", "--validate-seeds", "0", "--heartbeat", "1")
            worker = start_tune(out, *options)
            try:
                wait_for_league(out, 1, worker)
            finally:
                worker.kill()
                worker.communicate()
                stop_leftovers(tmp)
            # Silent for longer than four heartbeats: taken as lost.
            time.sleep(5)
            status, _, stderr = tune(out, *options)
            self.assertEqual(status, 0, stderr)
            after = trials(sqlite(out))
            self.assertEqual(after[1][0], optuna.trial.TrialState.FAIL)
            retried = [t for t in after.values() if t[3] == 1]
            self.assertEqual([t[0] for t in retried], [optuna.trial.TrialState.COMPLETE])
            self.assertEqual(retried[0][2], after[1][2])


class CommandLine(unittest.TestCase):
    def run_tune(self, *args):
        run = subprocess.run([TUNE, "--build", BUILD] + list(args), capture_output=True, text=True, timeout=60)
        return run.returncode, run.stdout, run.stderr

    def test_help_and_refused_options(self):
        status, stdout, _ = self.run_tune("--help")
        self.assertEqual(status, 0)
        self.assertTrue(stdout.startswith("usage: scripts/tune"))
        cases = [(["--bogus"], "unrecognized arguments: --bogus"),
                 (["--tri", "3"], "unrecognized arguments: --tri"),  # no abbreviations
                 (["--seeds", "0"], "--seeds: no seeds in '0'"),
                 (["--seeds", "4", "--validate-seeds", "3-8"], "overlaps the search's seeds 1-4"),
                 (["--trials", "x"], "--trials takes a whole number from 1"),
                 (["--validate-cycles", "0"], "--validate-cycles takes a whole number from 1")]
        for args, message in cases:
            status, _, stderr = self.run_tune(*args)
            self.assertEqual(status, 2, args)
            self.assertIn(message, stderr)
            self.assertIn("usage: scripts/tune", stderr)

    def test_an_unreachable_database_is_named_without_its_password(self):
        with tempfile.TemporaryDirectory(prefix="tune-test-") as tmp:
            status, stdout, stderr = self.run_tune("--storage", "postgresql://me:s3cret@127.0.0.1:%d/x" % free_port(),
                                                   "--out", tmp)
            self.assertEqual(status, 1)
            self.assertIn("cannot open the study in postgresql://me:***@127.0.0.1", stderr)
            self.assertNotIn("s3cret", stdout + stderr)

    def test_a_space_the_agent_refuses_is_refused_with_its_line(self):
        with tempfile.TemporaryDirectory(prefix="tune-test-") as tmp:
            for numbers, message in (({"kick_angle_back": {"low": 10, "high": 95}},
                                       "set_play on '/sys/Behavior': kick_angle_back 95 is not within 0 to 90"),
                                      ({"kick_angel_back": {"low": 10, "high": 20}},
                                       "no play number is named 'kick_angel_back'"),
                                      ({"pass_min": {"low": 5, "high": 2}}, "pass_min needs numbers")):
                space = os.path.join(tmp, "space.json")
                with open(space, "w") as f:
                    json.dump({"numbers": numbers}, f)
                status, _, stderr = self.run_tune("--space", space, "--out", os.path.join(tmp, "out"))
                self.assertEqual(status, 2, stderr)
                self.assertIn(message, stderr)
                self.assertFalse(os.path.exists(os.path.join(tmp, "out", "study.db")))


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class SharedStudy(unittest.TestCase):
    """Two workers on one study in a PostgreSQL server of the test's own."""

    PASSWORD = "tune-test-secret"

    def setUp(self):
        initdb = sorted(glob.glob("/usr/lib/postgresql/*/bin/initdb"))
        if not initdb:
            self.skipTest("PostgreSQL is not installed (scripts/setup installs postgresql)")
        bin_dir = os.path.dirname(initdb[-1])
        self.dir = tempfile.mkdtemp(prefix="tune-pg-")
        self.addCleanup(shutil.rmtree, self.dir, ignore_errors=True)
        # The server refuses to run as root: as root, it runs as the
        # postgres user the package made, in a folder of its own.
        as_user = []
        if os.geteuid() == 0:
            try:
                owner = pwd.getpwnam("postgres")
            except KeyError:
                self.skipTest("running as root and there is no postgres user to run the server as")
            os.chmod(self.dir, 0o755)
            as_user = ["setpriv", "--reuid=%d" % owner.pw_uid, "--regid=%d" % owner.pw_gid, "--clear-groups", "--"]
        data, pwfile = os.path.join(self.dir, "data"), os.path.join(self.dir, "pw")
        os.mkdir(data, 0o700)
        with open(pwfile, "w") as f:
            f.write(self.PASSWORD + "\n")
        if as_user:
            for path in (data, pwfile):
                os.chown(path, owner.pw_uid, owner.pw_gid)
        init = subprocess.run(as_user + [initdb[-1], "-D", data, "-U", "tune", "--pwfile", pwfile,
                                         "-A", "scram-sha-256"], capture_output=True, text=True)
        if init.returncode != 0:
            self.skipTest("initdb failed: %s" % init.stderr.strip())
        self.port = free_port()
        self.server = subprocess.Popen(as_user + [os.path.join(bin_dir, "postgres"), "-D", data, "-k", data,
                                                  "-c", "listen_addresses=127.0.0.1", "-p", str(self.port)],
                                       stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        self.addCleanup(self.stop_server)
        deadline = time.monotonic() + 30
        while True:
            if self.server.poll() is not None:
                self.skipTest("PostgreSQL does not start: %s" % self.server.stderr.read().strip())
            ready = subprocess.run([os.path.join(bin_dir, "pg_isready"), "-h", "127.0.0.1", "-p", str(self.port)],
                                   capture_output=True)
            if ready.returncode == 0:
                break
            if time.monotonic() > deadline:
                self.skipTest("PostgreSQL does not answer on port %d" % self.port)
            time.sleep(0.2)
        env = dict(os.environ, PGPASSWORD=self.PASSWORD)
        subprocess.run([os.path.join(bin_dir, "createdb"), "-h", "127.0.0.1", "-p", str(self.port), "-U", "tune",
                        "study"], env=env, check=True, capture_output=True)

    def stop_server(self):
        if self.server.poll() is None:
            self.server.send_signal(signal.SIGINT)  # PostgreSQL's fast shutdown
            self.server.wait(timeout=30)
        self.server.stderr.close()

    def test_two_workers_share_one_study(self):
        storage = "postgresql://tune:%s@127.0.0.1:%d/study" % (self.PASSWORD, self.port)
        options = ("--storage", storage, "--trials", "4", "--validate-seeds", "0", "--jobs", "1")
        first = start_tune(os.path.join(self.dir, "w1"), *options)
        # The second joins once the first has made the study.
        wait_for_league(os.path.join(self.dir, "w1"), 0, first)
        second = start_tune(os.path.join(self.dir, "w2"), *options)
        outputs = [w.communicate(timeout=300) for w in (first, second)]
        for worker, (stdout, stderr) in zip((first, second), outputs):
            self.assertEqual(worker.returncode, 0, stderr)
            self.assertNotIn(self.PASSWORD, stdout + stderr)
            self.assertIn("postgresql://tune:***@127.0.0.1", stderr)
        study = optuna.load_study(study_name="strikel-tune", storage=storage)
        done = [t for t in study.get_trials() if t.state == optuna.trial.TrialState.COMPLETE]
        self.assertGreaterEqual(len(done), 4)
        self.assertEqual(len({t.number for t in done}), len(done))
        workers = {t.user_attrs["worker"].split()[-1] for t in done}
        self.assertEqual(workers, {os.path.join(self.dir, "w1"), os.path.join(self.dir, "w2")})
        for w in ("w1", "w2"):
            with open(os.path.join(self.dir, w, "summary.json")) as f:
                text = f.read()
            self.assertNotIn(self.PASSWORD, text)
            self.assertGreaterEqual(json.loads(text)["trials"], 4)


def main():
    global BUILD
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    args, rest = parser.parse_known_args()
    BUILD = os.path.abspath(args.build)
    if not shutil.which("parallel"):
        print("SKIP: GNU parallel is missing (scripts/setup installs it)")
        sys.exit(77)
    result = unittest.main(argv=[sys.argv[0]] + rest, exit=False, verbosity=2).result
    if not result.wasSuccessful():
        sys.exit(1)
    sys.exit(77 if result.testsRun > 0 and len(result.skipped) == result.testsRun else 0)


if __name__ == "__main__":
    main()
