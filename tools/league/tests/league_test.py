#!/usr/bin/env python3
"""Small leagues through scripts/league, end to end.

Plays 3 against 3 for 300 cycles over 4 seeds with GNU parallel and checks
that the summary agrees with the per-match files, that a second run plays
nothing, that a deleted result is played again alone and comes out the
same, that failures are recorded without stopping the league, that a
second league on the same folder is refused and that a killed league takes
its matches with it, and that a league whose --hosts file names a second
host really plays there over ssh (an sshd this test starts on 127.0.0.1
with throw-away keys).

usage: league_test.py --build BUILD_DIR [TEST...]   (exit 77: all skipped)
"""
import argparse
import fcntl
import getpass
import glob
import json
import os
import re
import shlex
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time
import unittest

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "..", ".."))
BUILD = None  # set from the command line
T975_DF3 = 3.182446  # Student's t, 97.5 % point, 3 degrees of freedom


def league(out, *options, env=None):
    """Runs scripts/league; returns (exit status, standard output, standard error)."""
    strikel = os.path.join(BUILD, "strikel")
    args = [os.path.join(ROOT, "scripts", "league"), "--build", BUILD, "--a", strikel,
            "--b", "env STRIKEL_SCRIPT=app/strikel/examples/keeper.rb " + shlex.quote(strikel),
            "--players", "3", "--cycles", "300", "--seeds", "4", "--jobs", "2", "--out", out]
    args += list(options)
    run = subprocess.run(args, capture_output=True, text=True, timeout=240, env=env)
    return run.returncode, run.stdout, run.stderr


def match_files(out):
    """The match files of a results folder: name -> parsed JSON."""
    files = {}
    for path in sorted(glob.glob(os.path.join(out, "matches", "*.json"))):
        with open(path) as f:
            files[os.path.basename(path)] = json.load(f)
    return files


def mtimes(out):
    return {p: os.stat(p).st_mtime_ns for p in glob.glob(os.path.join(out, "matches", "*.json"))}


def a_goals(match):
    """A's and B's goals in a match file."""
    score = match["result"]["score"]
    return (score[0], score[1]) if match["a_side"] == "left" else (score[1], score[0])


class LocalLeague(unittest.TestCase):
    """One league in a folder shared by the tests of this class, run once."""

    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.mkdtemp(prefix="league-test-")
        cls.out = os.path.join(cls.dir, "out")
        cls.first = league(cls.out)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.dir, ignore_errors=True)

    def test_a_summary_agrees_with_the_match_files(self):
        status, stdout, stderr = self.first
        self.assertEqual(status, 0, stderr)
        self.assertIn("league: 8 of 8 matches to play", stderr)
        self.assertIn("8/8 matches", stderr)  # the progress line's last state
        files = match_files(self.out)
        self.assertEqual(sorted(files), sorted("seed%d-a-%s.json" % (s, side)
                                               for s in range(1, 5) for side in ("left", "right")))
        self.assertEqual(os.listdir(os.path.join(self.out, "failed")), [])
        with open(os.path.join(self.out, "summary.json")) as f:
            summary = json.load(f)
        differences = {}
        for name, match in files.items():
            a, b = a_goals(match)
            differences.setdefault(match["seed"], []).append(a - b)
            # A is TeamA whichever side it plays on, and nothing came over ssh.
            self.assertEqual(match["result"]["teams"][0 if match["a_side"] == "left" else 1], "TeamA", name)
            self.assertFalse(match["over_ssh"], name)
            self.assertIn("env -u HOME -u STRIKEL_SCRIPT ", match["command"], name)
        every = [d for pair in differences.values() for d in pair]
        record = summary["a"]
        self.assertEqual((record["matches"], record["wins"], record["draws"], record["losses"]),
                         (8, sum(d > 0 for d in every), sum(d == 0 for d in every), sum(d < 0 for d in every)))
        self.assertEqual((record["goals_for"], record["goals_against"]),
                         tuple(map(sum, zip(*(a_goals(m) for m in files.values())))))
        self.assertEqual(summary["agents_crashed"], sum(m["result"]["crashed"] for m in files.values()))
        pairs = [sum(d) / 2 for d in differences.values()]
        mean = sum(pairs) / 4
        sd = (sum((p - mean) ** 2 for p in pairs) / 3) ** 0.5
        self.assertEqual(summary["difference"]["n"], 4)
        self.assertAlmostEqual(summary["difference"]["mean"], mean)
        low, high = summary["difference"]["ci95"]
        self.assertAlmostEqual(low, mean - T975_DF3 * sd / 2, places=5)
        self.assertAlmostEqual(high, mean + T975_DF3 * sd / 2, places=5)
        self.assertIn("Played 8 of 8 matches (4 seed pairs complete)", stdout)
        self.assertIn("the agents ran without HOME", stdout)
        for name in ("summary.txt", "summary.svg"):
            self.assertTrue(os.path.getsize(os.path.join(self.out, name)) > 0, name)

    def test_b_a_second_run_plays_nothing(self):
        before = mtimes(self.out)
        status, stdout, stderr = league(self.out)
        self.assertEqual(status, 0, stderr)
        self.assertIn("league: 0 of 8 matches to play (8 already in", stderr)
        self.assertEqual(mtimes(self.out), before)
        self.assertIn("Played 8 of 8 matches", stdout)

    def test_c_a_deleted_result_is_played_again_alone_and_the_same(self):
        files = match_files(self.out)
        before = mtimes(self.out)
        gone = os.path.join(self.out, "matches", "seed3-a-right.json")
        os.unlink(gone)
        del before[gone]
        status, _, stderr = league(self.out)
        self.assertEqual(status, 0, stderr)
        self.assertIn("league: 1 of 8 matches to play", stderr)
        self.assertEqual({p: t for p, t in mtimes(self.out).items() if p != gone}, before)
        again = match_files(self.out)["seed3-a-right.json"]
        self.assertEqual(again["result"], files["seed3-a-right.json"]["result"])

    def test_d_the_printed_command_replays_a_match(self):
        match = match_files(self.out)["seed2-a-left.json"]
        run = subprocess.run(match["command"], shell=True, cwd=ROOT, capture_output=True, text=True, timeout=60)
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertEqual(json.loads(run.stdout.splitlines()[-1]), match["result"])

    def test_e_another_configuration_is_refused(self):
        before = mtimes(self.out)
        status, _, stderr = league(self.out, "--cycles", "400")
        self.assertNotEqual(status, 0)
        self.assertIn("holds the results of another configuration", stderr)
        self.assertIn("cycles: 300 in the folder, 400 given", stderr)
        self.assertEqual(mtimes(self.out), before)

    def test_f_the_users_script_stays_out_unless_asked(self):
        # A personal init script that does not even load: with it no agent
        # starts, and matchsim refuses the match.
        home = os.path.join(self.dir, "home")
        os.makedirs(os.path.join(home, ".vornhal"), exist_ok=True)
        with open(os.path.join(home, ".vornhal", "strikel.rb"), "w") as f:
            f.write("raise 'personal script'\n")
        env = dict(os.environ, HOME=home)
        out = os.path.join(self.dir, "home-league")
        status, stdout, stderr = league(out, "--seeds", "1", env=env)
        self.assertEqual(status, 0, stderr)
        self.assertIn("agents crashed in 0 matches", stdout)
        status, stdout, stderr = league(os.path.join(self.dir, "user-env"), "--seeds", "1", "--user-env", env=env)
        self.assertEqual(status, 1, stderr)
        self.assertIn("the agents saw your HOME", stdout)
        self.assertIn("failed before its first answer, so the match is not played (TeamA 1: exited with status 1",
                      stdout)


class Failures(unittest.TestCase):
    def test_failed_and_crashed_matches_are_recorded_and_the_league_goes_on(self):
        with tempfile.TemporaryDirectory(prefix="league-test-") as tmp:
            flag = os.path.join(tmp, "hang")
            open(flag, "w").close()
            strikel = os.path.join(BUILD, "strikel")
            # While the flag is there A hangs before its first answer; its
            # number 2 always dies at once.
            a = "sh -c %s agent" % shlex.quote(
                'test -e %s && exec sleep 30; test "$4" = 2 && exit 3; exec %s "$@"'
                % (shlex.quote(flag), shlex.quote(strikel)))
            out = os.path.join(tmp, "out")
            args = ["--a", a, "--players", "2", "--cycles", "50", "--seeds", "2", "--match-limit", "1"]
            status, stdout, stderr = league(out, *args)
            self.assertEqual(status, 1, stderr)
            self.assertEqual(len(glob.glob(os.path.join(out, "failed", "*.json"))), 4)
            self.assertEqual(match_files(out), {})
            self.assertIn("seed 2, A on the right: failed: no result within 1 s: matchsim was stopped", stdout)
            self.assertIn("4 of 4 matches have no result; run the same command again", stderr)

            # The limit is no part of the configuration: a generous one keeps
            # the healthy matches clear of it on a busy machine.
            os.unlink(flag)
            status, stdout, stderr = league(out, *args[:-1], "60")
            self.assertEqual(status, 0, stderr)
            self.assertIn("league: 4 of 4 matches to play", stderr)
            self.assertEqual(glob.glob(os.path.join(out, "failed", "*.json")), [])
            self.assertEqual(len(match_files(out)), 4)
            self.assertIn("agents crashed in 4 matches (4 agents)", stdout)


class Pinning(unittest.TestCase):
    """A league that fills every core runs each match on one core in batch scheduling; --no-pin, or
    fewer jobs than cores, leaves them where the system puts them."""

    def test_matches_run_pinned_only_when_the_league_fills_the_machine(self):
        cores = sorted(os.sched_getaffinity(0))
        strikel = os.path.join(BUILD, "strikel")
        with tempfile.TemporaryDirectory(prefix="league-test-") as tmp:
            seen = os.path.join(tmp, "seen")
            # Each of A's agents notes the cores it may run on and its policy.
            a = "sh -c %s agent" % shlex.quote(
                '{ grep Cpus_allowed_list /proc/self/status; chrt -p $$; } >> %s; exec %s "$@"'
                % (shlex.quote(seen), shlex.quote(strikel)))
            cases = [("filled", ["--jobs", str(len(cores))], True),
                     ("not pinned", ["--jobs", str(len(cores)), "--no-pin"], False)]
            if len(cores) > 1:
                cases.append(("fewer jobs", ["--jobs", str(len(cores) - 1)], False))
            for name, options, pinned in cases:
                with self.subTest(name):
                    if os.path.exists(seen):
                        os.unlink(seen)
                    status, _, stderr = league(os.path.join(tmp, name), "--a", a, "--players", "1", "--cycles",
                                               "20", "--seeds", "2", *options)
                    self.assertEqual(status, 0, stderr)
                    with open(seen) as f:
                        text = f.read()
                    allowed = re.findall(r"Cpus_allowed_list:\s*(\S+)", text)
                    self.assertEqual(len(allowed), 4, text)
                    if pinned:
                        for one in allowed:
                            self.assertRegex(one, r"^\d+$", "not one core")
                            self.assertIn(int(one), cores, text)
                        self.assertEqual(text.count("SCHED_BATCH"), 4, text)
                    else:
                        self.assertNotIn("SCHED_BATCH", text)
                        if len(cores) > 1:
                            self.assertTrue(all(not re.fullmatch(r"\d+", one) for one in allowed), text)


def running(pid, names=("strikel", "matchsim")):
    """Whether `pid` is a running process (not a zombie) of one of `names`."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            stat = f.read()
    except OSError:
        return False
    name, state = stat[stat.index("(") + 1:stat.rindex(")")], stat[stat.rindex(")") + 2]
    return state != "Z" and name in names


def locked(out):
    """Whether somebody holds the results folder's lock."""
    with open(os.path.join(out, ".lock"), "a") as f:
        try:
            fcntl.flock(f, fcntl.LOCK_EX | fcntl.LOCK_NB)
        except BlockingIOError:
            return True
        fcntl.flock(f, fcntl.LOCK_UN)
        return False


def wait_for(condition, seconds):
    deadline = time.monotonic() + seconds
    while not condition():
        if time.monotonic() > deadline:
            return False
        time.sleep(0.05)
    return True


class OneFolderOneLeague(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="league-test-")
        self.addCleanup(shutil.rmtree, self.dir, ignore_errors=True)
        self.out = os.path.join(self.dir, "out")
        self.pids = os.path.join(self.dir, "pids")
        strikel = os.path.join(BUILD, "strikel")
        # A's agents note their ids and matchsim's, and start slowly enough
        # that the league is still on when the test acts.
        self.a = "sh -c %s agent" % shlex.quote(
            'echo $$ $PPID >> %s; sleep 1; exec %s "$@"' % (shlex.quote(self.pids), shlex.quote(strikel)))

    def start(self, *options):
        args = [os.path.join(ROOT, "scripts", "league"), "--build", BUILD, "--a", self.a,
                "--b", os.path.join(BUILD, "strikel"), "--players", "3", "--seeds", "2", "--jobs", "2",
                "--out", self.out] + list(options)
        # In a process group of its own, as a league started from a shell.
        process = subprocess.Popen(args, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                                   start_new_session=True)
        self.addCleanup(lambda: process.poll() is not None or os.killpg(process.pid, signal.SIGTERM))
        return process

    def recorded(self):
        try:
            with open(self.pids) as f:
                return [int(word) for word in f.read().split()]
        except OSError:
            return []

    def test_a_second_league_on_the_same_folder_is_refused(self):
        # Regression: both played everything, the last to write winning.
        first = self.start("--cycles", "100")
        self.assertTrue(wait_for(lambda: os.path.exists(self.out) and locked(self.out), 30))
        status, _, stderr = league(self.out, "--a", self.a, "--b", os.path.join(BUILD, "strikel"),
                                   "--seeds", "2", "--cycles", "100")
        self.assertEqual(status, 1, stderr)
        self.assertIn("league: another league is playing into %s now; wait for it to end, or name another folder "
                      "with --out" % self.out, stderr)
        _, stderr = first.communicate(timeout=120)
        self.assertEqual(first.returncode, 0, stderr)
        self.assertEqual(len(match_files(self.out)), 4)
        self.assertFalse(locked(self.out))

    def test_matches_end_with_a_killed_league(self):
        # Regression: GNU parallel's jobs, each in a process group of its
        # own, played on after a SIGKILL of the league's group.
        league_process = self.start("--cycles", "100000")  # far longer than the wait below
        self.assertTrue(wait_for(lambda: len(self.recorded()) >= 6, 60), self.recorded())
        os.killpg(league_process.pid, signal.SIGKILL)
        league_process.communicate(timeout=10)
        ids = self.recorded()
        self.addCleanup(lambda: [os.kill(pid, signal.SIGKILL) for pid in ids if running(pid)])
        self.assertTrue(wait_for(lambda: not any(running(pid) for pid in ids), 10),
                        [pid for pid in ids if running(pid)])
        self.assertFalse(locked(self.out))


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class OverSsh(unittest.TestCase):
    """A league whose hosts are this machine and 127.0.0.1 over ssh."""

    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="league-ssh-")
        self.sshd = None
        self.addCleanup(shutil.rmtree, self.dir, ignore_errors=True)
        sshd = shutil.which("sshd") or "/usr/sbin/sshd"
        if not os.access(sshd, os.X_OK) or not shutil.which("ssh"):
            self.skipTest("no sshd or ssh here (scripts/setup installs openssh-server and openssh-client)")
        if os.geteuid() == 0 and not os.path.isdir("/run/sshd"):
            # sshd started by root wants its privilege separation folder,
            # which the package's service would make at boot.
            try:
                os.makedirs("/run/sshd", mode=0o755, exist_ok=True)
            except OSError as e:
                self.skipTest("sshd cannot start: no /run/sshd (%s)" % e)
        path = lambda name: os.path.join(self.dir, name)
        for key in ("host_key", "user_key"):
            subprocess.run(["ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-f", path(key)], check=True)
        shutil.copy(path("user_key.pub"), path("authorized_keys"))
        port = free_port()
        with open(path("sshd_config"), "w") as f:
            f.write("\n".join([
                "ListenAddress 127.0.0.1", "Port %d" % port, "HostKey " + path("host_key"),
                "AuthorizedKeysFile " + path("authorized_keys"), "PidFile " + path("sshd.pid"),
                "PasswordAuthentication no", "KbdInteractiveAuthentication no", "UsePAM no",
                # The keys live in a temporary folder that sshd's checks of
                # ownership would refuse.
                "StrictModes no", "PermitRootLogin prohibit-password", "LogLevel VERBOSE", ""]))
        self.log = path("sshd.log")
        self.sshd = subprocess.Popen([sshd, "-D", "-f", path("sshd_config"), "-E", self.log],
                                     stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        self.addCleanup(self.stop_sshd)
        deadline = time.monotonic() + 10
        while True:
            if self.sshd.poll() is not None:
                self.skipTest("sshd cannot start: %s %s" % (self.sshd.stderr.read().decode(errors="replace"),
                                                            self.read_log()))
            try:
                socket.create_connection(("127.0.0.1", port), timeout=1).close()
                break
            except OSError:
                if time.monotonic() > deadline:
                    self.skipTest("sshd does not listen on port %d: %s" % (port, self.read_log()))
                time.sleep(0.1)
        # The host's key is known, so the client checks it as usual.
        with open(path("host_key.pub")) as f:
            host_key = f.read().split()[:2]
        with open(path("known_hosts"), "w") as f:
            f.write("[127.0.0.1]:%d %s %s\n" % (port, host_key[0], host_key[1]))
        with open(path("ssh_config"), "w") as f:
            f.write("\n".join([
                "Host leaguehost", "  HostName 127.0.0.1", "  Port %d" % port, "  User " + getpass.getuser(),
                "  IdentityFile " + path("user_key"), "  IdentitiesOnly yes", "  BatchMode yes",
                "  UserKnownHostsFile " + path("known_hosts"), "  StrictHostKeyChecking yes", ""]))
        self.hosts = path("hosts")
        with open(self.hosts, "w") as f:
            f.write("# this machine, and the same one over ssh\n1/:\n1/ssh -F %s leaguehost\n" % path("ssh_config"))

    def stop_sshd(self):
        if self.sshd and self.sshd.poll() is None:
            self.sshd.terminate()
            self.sshd.wait(timeout=10)
        if self.sshd:
            self.sshd.stderr.close()

    def read_log(self):
        try:
            with open(self.log) as f:
                return f.read()
        except OSError:
            return ""

    def test_matches_come_back_from_both_hosts(self):
        out = os.path.join(self.dir, "out")
        status, stdout, stderr = league(out, "--hosts", self.hosts, "--jobs", "1")
        self.assertEqual(status, 0, stderr)
        files = match_files(out)
        self.assertEqual(len(files), 8)
        over_ssh = [m for m in files.values() if m["over_ssh"]]
        self.assertTrue(over_ssh, "no match went over ssh")
        self.assertTrue(len(over_ssh) < 8, "no match was played here")
        self.assertIn("Accepted publickey for " + getpass.getuser(), self.read_log())
        self.assertRegex(stdout, r"Played on: \S+ \(local\) \d+; \S+ over ssh \d+;")
        # A match is the same wherever it is played.
        run = subprocess.run(over_ssh[0]["command"], shell=True, cwd=ROOT, capture_output=True, text=True,
                             timeout=60)
        self.assertEqual(json.loads(run.stdout.splitlines()[-1]), over_ssh[0]["result"])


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
    # Skipped as a whole (no sshd here, say): tell CTest so.
    sys.exit(77 if result.testsRun > 0 and len(result.skipped) == result.testsRun else 0)


if __name__ == "__main__":
    main()
