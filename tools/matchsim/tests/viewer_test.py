#!/usr/bin/env python3
"""Tests of the match viewer page in a real browser (headless Chromium).

matchsim plays a match and writes its page; the tests open the page at
several cycles and compare what it shows (title, the positions it reports,
the pixels of a screenshot) with the match's replay, then drive the controls
with the keyboard and the mouse and open synthetic replays through the file
picker. The browser is driven over the DevTools protocol on a pipe (its
descriptors 3 and 4), so nothing listens on a port.

Exits 77 (which ctest reports as skipped) when no Chromium is installed;
scripts/setup --browser installs it.

    viewer_test.py --matchsim build/matchsim --agent build/strikel \
        --fake-agent build/tools/matchsim/matchsim_fake_agent --viewer tools/matchsim/viewer/viewer.html

With --measure-opening N it runs no test but measures how long the page of a
3000-cycle 11 v 11 match takes to open (navigation start to the first frame
drawn), N times in one browser after a first opening in a fresh one, and
prints the figures (wall-clock, so noisy on a busy machine):

    viewer_test.py --matchsim build/matchsim --agent build/strikel --measure-opening 10
"""

import argparse
import base64
import json
import math
import os
import select
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import unittest
import zlib

SKIP = 77
WINDOW = (1200, 860)
LEFT_COLOUR = (0x4C, 0xC9, 0xF0)
RIGHT_COLOUR = (0xFF, 0x7B, 0x3A)
SCORER_RING = (0xFF, 0xD2, 0x3F)
# Whether the event list shows its current row.
CURRENT_ROW_IN_SIGHT = ("(() => { const l = document.getElementById('events').getBoundingClientRect();"
                        " const r = document.querySelector('#events li.current').getBoundingClientRect();"
                        " return r.top >= l.top && r.bottom <= l.bottom; })()")
# The window sizes the page is tried at, with the layout each should get.
LAYOUTS = ((390, 844, "narrow"), (844, 390, "short"), (1024, 768, "wide"), (1400, 900, "wide"),
           (1920, 1080, "wide"))
HOSTILE_TEAM = "</script><img/src/onerror=document.title=666>"

ARGS = None  # the command line, read in main()


def find_browser():
    for name in ("chromium", "chromium-browser"):
        path = shutil.which(name)
        if path:
            return path
    return None


class BrowserError(Exception):
    pass


class Browser:
    """One headless Chromium with one page, driven over the DevTools protocol.

    Messages are JSON texts ended by a NUL byte, written to the browser's
    descriptor 3 and read from its descriptor 4. Every wait has a deadline.
    """

    def __init__(self, executable, width, height):
        self.profile = tempfile.mkdtemp(prefix="viewer_test_profile_")
        to_browser_r, self._to_browser = os.pipe()
        self._from_browser, from_browser_w = os.pipe()

        def child_descriptors():
            os.dup2(to_browser_r, 3)
            os.dup2(from_browser_w, 4)

        self.log = open(os.path.join(self.profile, "browser.log"), "w")
        self.process = subprocess.Popen(
            [executable, "--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
             "--disable-background-networking", "--disable-component-update", "--disable-sync",
             "--remote-debugging-pipe", "--user-data-dir=" + self.profile,
             "--window-size=%d,%d" % (width, height), "--force-device-scale-factor=1", "--hide-scrollbars",
             "about:blank"],
            pass_fds=(3, 4), preexec_fn=child_descriptors, stdin=subprocess.DEVNULL,
            stdout=self.log, stderr=self.log)
        os.close(to_browser_r)
        os.close(from_browser_w)
        self._buffer = b""
        self._next_id = 0
        self.events = []
        targets = self.call("Target.getTargets", timeout=30)["targetInfos"]
        page = next(t for t in targets if t["type"] == "page")
        self.session = self.call("Target.attachToTarget", {"targetId": page["targetId"], "flatten": True})["sessionId"]
        for domain in ("Page", "Runtime", "Log", "Network"):
            self.page(domain + ".enable")
        self.page("Emulation.setDeviceMetricsOverride",
                  {"width": width, "height": height, "deviceScaleFactor": 1, "mobile": False})

    def close(self):
        try:
            self.call("Browser.close", timeout=5)
        except (BrowserError, OSError):
            pass
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        for fd in (self._to_browser, self._from_browser):
            os.close(fd)
        self.log.close()
        shutil.rmtree(self.profile, ignore_errors=True)

    def _read_message(self, deadline):
        while b"\0" not in self._buffer:
            left = deadline - time.monotonic()
            if left <= 0:
                raise BrowserError("the browser did not answer in time")
            ready, _, _ = select.select([self._from_browser], [], [], left)
            if ready:
                chunk = os.read(self._from_browser, 1 << 20)
                if not chunk:
                    raise BrowserError("the browser closed its pipe")
                self._buffer += chunk
        message, self._buffer = self._buffer.split(b"\0", 1)
        return json.loads(message)

    def call(self, method, params=None, session=None, timeout=20):
        self._next_id += 1
        message = {"id": self._next_id, "method": method, "params": params or {}}
        if session:
            message["sessionId"] = session
        os.write(self._to_browser, json.dumps(message).encode() + b"\0")
        deadline = time.monotonic() + timeout
        while True:
            reply = self._read_message(deadline)
            if reply.get("id") == self._next_id:
                if "error" in reply:
                    raise BrowserError("%s: %s" % (method, reply["error"]))
                return reply.get("result", {})
            if "method" in reply:
                self.events.append(reply)

    def page(self, method, params=None, timeout=20):
        return self.call(method, params, self.session, timeout)

    def wait_event(self, method, timeout=20):
        deadline = time.monotonic() + timeout
        while True:
            for i, event in enumerate(self.events):
                if event["method"] == method:
                    return self.events.pop(i)
            self.events.append(self._read_message(deadline))

    def navigate(self, url):
        self.events = [e for e in self.events if e["method"] != "Page.loadEventFired"]
        self.page("Page.navigate", {"url": url})
        self.wait_event("Page.loadEventFired")

    def evaluate(self, expression):
        result = self.page("Runtime.evaluate",
                           {"expression": expression, "returnByValue": True, "awaitPromise": True})
        if "exceptionDetails" in result:
            raise BrowserError("%s: %s" % (expression, result["exceptionDetails"]))
        return result["result"].get("value")

    def state(self):
        return json.loads(self.evaluate("document.getElementById('shown-state').textContent"))

    def wait_state(self, check, timeout=10):
        """The page's state once check(state) holds, after a frame has been drawn."""
        deadline = time.monotonic() + timeout
        while True:
            state = self.state()
            if check(state):
                self.evaluate("new Promise(r => requestAnimationFrame(() => requestAnimationFrame(r)))")
                return self.state()
            if time.monotonic() > deadline:
                raise BrowserError("the page never reached the state looked for; last: %s" % str(state)[:400])
            time.sleep(0.05)

    def screenshot(self, selector=None):
        """The window as it shows, or only the element `selector` names."""
        params = {"format": "png"}
        left = top = 0
        if selector:
            left, top, width, height = self.evaluate(
                "(() => { const r = document.querySelector('%s').getBoundingClientRect();"
                " return [r.left, r.top, r.width, r.height]; })()" % selector)
            params["clip"] = {"x": left, "y": top, "width": width, "height": height, "scale": 1}
        data = self.page("Page.captureScreenshot", params)["data"]
        return Png(base64.b64decode(data), left, top)

    def key(self, key, code=None, shift=False):
        modifiers = 8 if shift else 0
        params = {"key": key, "code": code or key, "modifiers": modifiers,
                  "windowsVirtualKeyCode": KEY_CODES.get(key, 0)}
        if len(key) == 1:
            params["text"] = key
        elif key == "Enter":
            params["text"] = "\r"
        self.page("Input.dispatchKeyEvent", dict(params, type="keyDown"))
        self.page("Input.dispatchKeyEvent", dict(params, type="keyUp"))

    def click(self, x, y):
        for kind in ("mousePressed", "mouseReleased"):
            self.page("Input.dispatchMouseEvent",
                      {"type": kind, "x": x, "y": y, "button": "left", "clickCount": 1})

    def drag(self, start, end, steps=5):
        self.page("Input.dispatchMouseEvent",
                  {"type": "mousePressed", "x": start[0], "y": start[1], "button": "left", "clickCount": 1})
        for k in range(1, steps + 1):
            x = start[0] + (end[0] - start[0]) * k / steps
            y = start[1] + (end[1] - start[1]) * k / steps
            self.page("Input.dispatchMouseEvent", {"type": "mouseMoved", "x": x, "y": y, "button": "left",
                                                   "buttons": 1})
        self.page("Input.dispatchMouseEvent",
                  {"type": "mouseReleased", "x": end[0], "y": end[1], "button": "left", "clickCount": 1})

    def wheel(self, x, y, delta_y):
        self.page("Input.dispatchMouseEvent", {"type": "mouseWheel", "x": x, "y": y, "deltaX": 0, "deltaY": delta_y})

    def touch(self, kind, points):
        """A touch event (touchStart, touchMove, touchEnd) with the fingers at `points`."""
        self.page("Input.dispatchTouchEvent",
                  {"type": kind, "touchPoints": [{"x": x, "y": y, "id": i} for i, (x, y) in enumerate(points)]})

    def resize(self, width, height):
        self.page("Emulation.setDeviceMetricsOverride",
                  {"width": width, "height": height, "deviceScaleFactor": 1, "mobile": False})

    def centre_of(self, selector):
        """The window point in the middle of the first element `selector` names."""
        return self.evaluate("(() => { const r = document.querySelector(%s).getBoundingClientRect();"
                             " return [r.left + r.width / 2, r.top + r.height / 2]; })()" % json.dumps(selector))

    def script_errors(self):
        """Exceptions, console errors and error log entries seen so far."""
        found = []
        for event in self.events:
            method, params = event["method"], event.get("params", {})
            if method == "Runtime.exceptionThrown":
                found.append(params["exceptionDetails"].get("exception", {}).get("description") or
                             params["exceptionDetails"].get("text"))
            elif method == "Runtime.consoleAPICalled" and params.get("type") in ("error", "assert"):
                found.append(str(params.get("args")))
            elif method == "Log.entryAdded" and params["entry"].get("level") == "error":
                found.append(params["entry"].get("text"))
        return found

    def requested_urls(self):
        return [e["params"]["request"]["url"] for e in self.events if e["method"] == "Network.requestWillBeSent"]


KEY_CODES = {"ArrowLeft": 37, "ArrowUp": 38, "ArrowRight": 39, "ArrowDown": 40, " ": 32, "n": 78, "p": 80,
             "g": 71, "G": 71, "f": 70, "+": 187, "0": 48, "End": 35, "Enter": 13, "Tab": 9, "Escape": 27}


class Png:
    """The pixels of an 8-bit RGB or RGBA PNG without interlacing."""

    def __init__(self, data, left=0, top=0):
        self.left, self.top = left, top  # where the picture's corner is in the window
        if data[:8] != b"\x89PNG\r\n\x1a\n":
            raise ValueError("not a PNG")
        at = 8
        chunks = []
        while at < len(data):
            length, kind = struct.unpack(">I4s", data[at:at + 8])
            body = data[at + 8:at + 8 + length]
            at += 12 + length
            if kind == b"IHDR":
                self.width, self.height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
                if depth != 8 or colour not in (2, 6) or interlace != 0:
                    raise ValueError("unexpected PNG format")
                self.channels = 3 if colour == 2 else 4
            elif kind == b"IDAT":
                chunks.append(body)
        raw = zlib.decompress(b"".join(chunks))
        stride = self.width * self.channels
        rows = []
        previous = bytearray(stride)
        for y in range(self.height):
            start = y * (stride + 1)
            kind = raw[start]
            row = bytearray(raw[start + 1:start + 1 + stride])
            self._unfilter(kind, row, previous)
            rows.append(row)
            previous = row
        self.rows = rows

    def _unfilter(self, kind, row, previous):
        c = self.channels
        n = len(row)
        if kind == 1:
            for i in range(c, n):
                row[i] = (row[i] + row[i - c]) & 0xFF
        elif kind == 2:
            row[:] = bytes(map(lambda a, b: (a + b) & 0xFF, row, previous))
        elif kind == 3:
            for i in range(n):
                row[i] = (row[i] + (((row[i - c] if i >= c else 0) + previous[i]) >> 1)) & 0xFF
        elif kind == 4:
            for i in range(c):
                row[i] = (row[i] + previous[i]) & 0xFF
            for i in range(c, n):
                a = row[i - c]
                b = previous[i]
                d = previous[i - c]
                p = a + b - d
                pa = p - a if p > a else a - p
                pb = p - b if p > b else b - p
                pd = p - d if p > d else d - p
                row[i] = (row[i] + (a if pa <= pb and pa <= pd else b if pb <= pd else d)) & 0xFF

    def pixel(self, x, y):
        """The colour at (x, y) of the window, None outside the picture."""
        x, y = int(round(x - self.left)), int(round(y - self.top))
        if not (0 <= x < self.width and 0 <= y < self.height):
            return None
        at = x * self.channels
        return tuple(self.rows[y][at:at + 3])


def near(colour, expected, tolerance=60):
    return colour is not None and sum((a - b) ** 2 for a, b in zip(colour, expected)) ** 0.5 <= tolerance


def disc_share(shot, cx, cy, radius, colour, counted):
    """The share of the pixels within `radius` of (cx, cy) that are near
    `colour`, of those for which counted(x, y) holds; None if too few are."""
    hits = total = 0
    reach = int(radius) + 1
    for dy in range(-reach, reach + 1):
        for dx in range(-reach, reach + 1):
            x, y = round(cx) + dx, round(cy) + dy
            if (x - cx) ** 2 + (y - cy) ** 2 > radius ** 2 or not counted(x, y):
                continue
            total += 1
            hits += near(shot.pixel(x, y), colour)
    return hits / total if total >= 8 else None


def ring_share(shot, cx, cy, radius, colour, counted):
    """The share of the points on the circle of `radius` around (cx, cy)
    that are near `colour`, of those for which counted(x, y) holds."""
    hits = total = 0
    for k in range(96):
        x = cx + radius * math.cos(2 * math.pi * k / 96)
        y = cy + radius * math.sin(2 * math.pi * k / 96)
        if counted(x, y):
            total += 1
            hits += near(shot.pixel(x, y), colour)
    return hits / total if total >= 16 else None


def key_of(player):
    return "%s %d" % (player["side"], player["unum"])


def read_replay(path):
    """(header, {cycle: line}, result, [event lines]) of a replay file."""
    header, cycles, result, events = None, {}, None, []
    with open(path) as lines:
        for line in lines:
            o = json.loads(line)
            if "replay" in o:
                header = o
            elif "result" in o:
                result = o["result"]
            elif "event" in o:
                events.append(o)
            elif "cycle" in o:
                cycles[o["cycle"]] = o
    return header, cycles, result, events


def run_matchsim(directory, *args):
    command = [ARGS.matchsim, "--quiet", *args]
    done = subprocess.run(command, cwd=directory, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                          timeout=240)
    if done.returncode != 0:
        raise AssertionError("%s failed (%d): %s" % (" ".join(command), done.returncode, done.stderr))
    return done.stdout


def file_url(path, visit, cycle=None):
    return "file://%s?visit=%d%s" % (path, visit, "" if cycle is None else "#cycle=%d" % cycle)


class ViewerTest(unittest.TestCase):
    browser = None
    visits = 0

    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.mkdtemp(prefix="viewer_test_")
        # A whole 11-a-side match of the real agent: its page is the one a
        # user opens, so it must stay within the size bound too. Seed 22 has
        # a goal each way, for the tests that go from goal to goal.
        run_matchsim(cls.dir, "--players", "11", "--cycles", "3000", "--seed", "22", "--left-agent", ARGS.agent,
                     "--right-agent", ARGS.agent, "--html", "match.html", "--replay", "replay.jsonl")
        cls.page = os.path.join(cls.dir, "match.html")
        cls.header, cls.cycles, cls.result, cls.events = read_replay(os.path.join(cls.dir, "replay.jsonl"))
        cls.browser = Browser(ARGS.browser, *WINDOW)

    @classmethod
    def tearDownClass(cls):
        if cls.browser:
            cls.browser.close()
        shutil.rmtree(cls.dir, ignore_errors=True)

    def setUp(self):
        self.browser.events.clear()

    def tearDown(self):
        self.assertEqual(self.browser.script_errors(), [], "the page raised script errors")

    def open(self, path, cycle=None):
        ViewerTest.visits += 1
        self.browser.navigate(file_url(path, ViewerTest.visits, cycle))

    def open_at(self, cycle):
        self.open(self.page, cycle)
        return self.browser.wait_state(lambda s: s.get("loaded") and s.get("cycle") == cycle and
                                       s.get("openMs") is not None)

    def expected_title(self, line):
        teams = self.result["teams"]
        return "%s %d : %d %s · cycle %d · %s" % (teams[0], line["score"][0], line["score"][1], teams[1],
                                                   line["cycle"], line["mode"])

    def check_positions(self, state, line):
        self.assertEqual(state["cycle"], line["cycle"])
        self.assertEqual(state["mode"], line["mode"])
        self.assertEqual(state["score"], line["score"])
        self.assertFalse(state["playing"])
        for got, want in zip(state["ball"], line["ball"]):
            self.assertAlmostEqual(got, want, delta=1e-3)
        for side in ("left", "right"):
            self.assertEqual(len(state[side]), len(line[side]), side)
            for got, want in zip(sorted(state[side]), sorted(line[side])):
                self.assertEqual(got[0], want[0])
                self.assertAlmostEqual(got[1], want[1], delta=1e-3)
                self.assertAlmostEqual(got[2], want[2], delta=1e-3)

    def check_pixels(self, state, line, shot, whole=True):
        """The ball and every player stand in the screenshot where the replay puts them.

        A disc is judged by the share of its pixels in its colour: the number
        on it and the outline take some, a disc drawn a radius away from
        where it belongs leaves few. Pixels that another disc (with its
        direction mark) or the ball may cover are not counted, nor discs out
        of the picture. With `whole`, the shot shows the whole field, and most
        players can be judged.
        """
        v = state["view"]
        to_screen = lambda x, y: (v["originX"] + x * v["scale"], v["originY"] - y * v["scale"])
        r = v["playerRadius"]
        ball_r = v["ballRadius"]
        bx, by = to_screen(line["ball"][0], line["ball"][1])
        self.assertGreaterEqual(disc_share(shot, bx, by, ball_r - 1, (255, 255, 255), lambda x, y: True), 0.6,
                                "no ball at (%.0f, %.0f) at cycle %d" % (bx, by, line["cycle"]))

        players = [(side, p[0], *to_screen(p[1], p[2])) for side in ("left", "right") for p in line[side]]
        checked = 0
        for side, unum, px, py in players:
            colour = LEFT_COLOUR if side == "left" else RIGHT_COLOUR
            others = [(ox, oy) for s, u, ox, oy in players if (s, u) != (side, unum)]

            def clear(x, y):
                return (all((x - ox) ** 2 + (y - oy) ** 2 > (r + 7) ** 2 for ox, oy in others) and
                        (x - bx) ** 2 + (y - by) ** 2 > (2 * ball_r + 3) ** 2)

            if shot.pixel(px - r, py - r) is None or shot.pixel(px + r, py + r) is None:
                continue
            share = disc_share(shot, px, py, 0.8 * r, colour, clear)
            if share is None:
                continue
            checked += 1
            self.assertGreaterEqual(share, 0.4, "%s %d at cycle %d: little of its colour at (%.0f, %.0f)" %
                                    (side, unum, line["cycle"], px, py))
        # Most players stand apart; if almost none could be checked the test
        # would prove nothing.
        self.assertGreaterEqual(checked, len(players) // 2 if whole else 1)

    def test_page_is_self_contained_and_within_three_megabytes(self):
        size = os.path.getsize(self.page)
        print("page of a 3000-cycle 11 v 11 match: %d bytes" % size, file=sys.stderr)
        self.assertLessEqual(size, 3 * 1024 * 1024)
        state = self.open_at(0)
        print("opened: first frame drawn %.0f ms after the navigation began (script started at %.0f ms, "
              "reading the replay took %.0f ms)" % (state["openMs"], state["scriptMs"], state["readMs"]),
              file=sys.stderr)
        urls = self.browser.requested_urls()
        self.assertTrue(urls)
        self.assertEqual([u for u in urls if not u.startswith("file://")], [])

    def test_cycles_show_the_replay_in_title_state_and_pixels(self):
        goal = self.result["goals"][0]["cycle"] if self.result["goals"] else None
        self.assertIsNotNone(goal, "the generated match has no goal")
        # Kick-off (players close together), around the goal, mid-match and
        # the last cycle; the screenshots, which take a while to decode, at
        # three of them.
        for cycle, shot in ((25, True), (goal - 1, False), (goal, False), (goal + 1, True), (1500, True),
                            (3000, False)):
            with self.subTest(cycle=cycle):
                line = self.cycles[cycle]
                state = self.open_at(cycle)
                self.assertEqual(self.browser.evaluate("document.title"), self.expected_title(line))
                self.check_positions(state, line)
                if shot:
                    self.check_pixels(state, line, self.browser.screenshot("#field"))
        # The shot just after the goal, for a person to look at.
        if ARGS.keep_screenshots:
            self.open_at(goal + 1)
            with open(os.path.join(ARGS.keep_screenshots, "goal.png"), "wb") as out:
                out.write(base64.b64decode(self.browser.page("Page.captureScreenshot", {"format": "png"})["data"]))

    def test_goal_shows_its_scorer_in_header_and_event_list_beside_every_kick(self):
        goal = next(e for e in self.events if e["event"] == "goal")
        self.assertEqual(goal["cycle"], self.result["goals"][0]["cycle"])
        self.assertEqual(goal["scorer"], self.result["goals"][0]["scorer"])
        teams = self.result["teams"]
        team = teams[0 if goal["side"] == "left" else 1]
        score = "%d : %d" % tuple(goal["score"])
        if goal["scorer"] is None:
            headline, text = "GOAL · " + team, "Goal for %s · %s" % (team, score)
        else:
            scorer = "%s %d" % (teams[0 if goal["scorer"]["side"] == "left" else 1], goal["scorer"]["unum"])
            if goal["own_goal"]:
                headline, text = "GOAL · own goal by " + scorer, "Goal for %s, own goal by %s · %s" % (team, scorer, score)
            else:
                headline, text = "GOAL · " + scorer, "Goal! %s scores · %s" % (scorer, score)
        self.open_at(goal["cycle"] + 1)
        self.assertEqual(self.browser.evaluate("document.getElementById('goal-flash').textContent"), headline)
        texts = self.browser.evaluate("[...document.querySelectorAll('#events li.goal .what')].map(e => e.textContent)")
        self.assertEqual(texts[0], text)
        # Every kick of the replay is in the list, under its kicker's name.
        kicks = [e for e in self.events if e["event"] == "kick"]
        self.assertGreater(len(kicks), 0)
        self.assertEqual(sum(self.result["kicks"]), len(kicks))
        shown = self.browser.evaluate("[...document.querySelectorAll('#events li.kick .what')].map(e => e.textContent)")
        self.assertEqual(shown, ["%s %d kicks (power %d, %d°)" % (teams[0 if k["side"] == "left" else 1], k["unum"],
                                                                 round(k["power"]), round(k["angle"]))
                                 for k in sorted(kicks, key=lambda k: k["cycle"])])

    def test_keyboard_steps_plays_and_jumps_to_events(self):
        state = self.open_at(100)
        b = self.browser
        b.key("ArrowRight")
        self.assertEqual(b.wait_state(lambda s: s["cycle"] != 100)["cycle"], 101)
        b.key("ArrowRight", shift=True)
        self.assertEqual(b.wait_state(lambda s: s["cycle"] != 101)["cycle"], 111)
        b.key("ArrowLeft")
        self.assertEqual(b.wait_state(lambda s: s["cycle"] != 111)["cycle"], 110)
        # The next event after cycle 110, of any kind.
        next_change = min(e["cycle"] for e in self.events if e["cycle"] > 110)
        b.key("n")
        self.assertEqual(b.wait_state(lambda s: s["cycle"] != 110)["cycle"], next_change)
        b.key("p")
        self.assertLess(b.wait_state(lambda s: s["cycle"] != next_change)["cycle"], next_change)
        # Space plays, at the chosen speed, and pauses.
        b.key("ArrowUp")
        self.assertEqual(b.evaluate("document.getElementById('speed').value"), "2")
        here = b.state()["cycle"]
        b.key(" ")
        self.assertTrue(b.wait_state(lambda s: s["playing"] and s["cycle"] > here + 5)["playing"])
        b.key(" ")
        paused = b.wait_state(lambda s: not s["playing"])
        time.sleep(0.3)
        self.assertEqual(b.state()["cycle"], paused["cycle"])
        self.assertEqual(b.evaluate("document.title"), self.expected_title(self.cycles[paused["cycle"]]))

    def test_clicking_a_player_follows_it_and_an_event_jumps_there(self):
        state = self.open_at(600)
        v = state["view"]
        # The left player farthest from everybody else, so that the click
        # can only mean it.
        others = [(p[1], p[2]) for p in state["left"] + state["right"]]
        unum, x, y = max(state["left"], key=lambda p: min((p[1] - ox) ** 2 + (p[2] - oy) ** 2
                                                            for ox, oy in others if (ox, oy) != (p[1], p[2])))
        b = self.browser
        b.click(v["originX"] + x * v["scale"], v["originY"] - y * v["scale"])
        state = b.wait_state(lambda s: s["selected"] is not None)
        self.assertEqual(state["selected"], "left %d" % unum)
        self.assertTrue(b.evaluate("document.getElementById('selected-text').textContent")
                        .startswith("%s %d at (" % (self.result["teams"][0], unum)))
        b.key("Escape")
        self.assertIsNone(b.wait_state(lambda s: s["selected"] is None)["selected"])
        # The third kick in the list.
        box = b.evaluate("(() => { const r = document.querySelectorAll('#events li.kick')[2].getBoundingClientRect();"
                         " return [r.left + r.width / 2, r.top + r.height / 2]; })()")
        when = b.evaluate("document.querySelectorAll('#events li.kick')[2].title")
        b.click(*box)
        cycle = int(when.split(":")[0].split()[1])
        self.assertEqual(b.wait_state(lambda s: s["cycle"] == cycle)["cycle"], cycle)

    def wait_address(self, cycle):
        deadline = time.monotonic() + 5
        while self.browser.evaluate("location.hash") != "#cycle=%d" % cycle:
            self.assertLess(time.monotonic(), deadline, "the address never showed cycle %d" % cycle)
            time.sleep(0.05)

    def test_the_address_follows_the_shown_cycle_and_reopens_it(self):
        self.open_at(200)
        b = self.browser
        b.evaluate("location.hash = '#cycle=300'")
        state = b.wait_state(lambda s: s["cycle"] == 300)
        self.check_positions(state, self.cycles[300])
        entries = b.evaluate("history.length")
        b.key("ArrowRight")
        b.wait_state(lambda s: s["cycle"] == 301)
        self.wait_address(301)
        b.key(" ")
        b.wait_state(lambda s: s["playing"] and s["cycle"] > 310)
        b.key(" ")
        paused = b.wait_state(lambda s: not s["playing"])["cycle"]
        self.wait_address(paused)
        # Playing and scrubbing replace the address; they add no history.
        self.assertEqual(b.evaluate("history.length"), entries)
        # An address set by someone else while the page's own write of it is
        # still pending stays, and is then shown (regression: the pending
        # write put back the cycle shown before, so a typed address was lost
        # when its hashchange came late).
        b.evaluate("document.body.dispatchEvent(new KeyboardEvent('keydown', {key: 'ArrowRight', bubbles: true}));"
                   "document.body.dispatchEvent(new KeyboardEvent('keydown', {key: 'ArrowRight', bubbles: true}));"
                   "history.replaceState(history.state, '', '#cycle=250')")
        time.sleep(0.6)
        self.assertEqual(b.evaluate("location.hash"), "#cycle=250")
        b.evaluate("window.dispatchEvent(new HashChangeEvent('hashchange'))")
        b.wait_state(lambda s: s["cycle"] == 250)
        self.wait_address(250)
        b.key("ArrowRight")
        paused = b.wait_state(lambda s: s["cycle"] == 251)["cycle"]
        self.wait_address(paused)
        # The copied address opens that moment, paused.
        address = b.evaluate("location.href")
        ViewerTest.visits += 1
        b.navigate(address.replace("?visit=", "?again=%d&visit=" % ViewerTest.visits))
        state = b.wait_state(lambda s: s.get("loaded") and s.get("cycle") == paused and not s["playing"])
        self.check_positions(state, self.cycles[paused])

    def open_replay(self, lines, name="synthetic.jsonl", drop=False):
        """Opens the bare viewer and gives it a replay through the file
        picker, or by dropping the file on the page."""
        path = os.path.join(self.dir, name)
        with open(path, "w") as out:
            out.write("\n".join(lines) + "\n")
        self.open(ARGS.viewer, 0)
        b = self.browser
        b.wait_state(lambda s: s.get("loaded") is False)
        if drop:
            data = {"items": [], "files": [path], "dragOperationsMask": 1}
            b.page("Input.dispatchDragEvent", {"type": "dragEnter", "x": 300, "y": 300, "data": data})
            self.assertTrue(b.evaluate("!document.getElementById('drop').hidden"))
            b.page("Input.dispatchDragEvent", {"type": "dragOver", "x": 300, "y": 300, "data": data})
            b.page("Input.dispatchDragEvent", {"type": "drop", "x": 300, "y": 300, "data": data})
        else:
            document = b.page("DOM.getDocument")
            node = b.page("DOM.querySelector", {"nodeId": document["root"]["nodeId"], "selector": "#file"})
            b.page("DOM.setFileInputFiles", {"files": [path], "nodeId": node["nodeId"]})
        state = b.wait_state(lambda s: s.get("loaded"))
        self.assertTrue(b.evaluate("document.getElementById('drop').hidden"))
        return state

    def event_texts(self):
        """The event list as it shows: kind, time and text of each item in sight."""
        return self.browser.evaluate(
            "[...document.querySelectorAll('#events li')].filter(li => li.offsetParent !== null)"
            ".map(li => li.className.split(' ')[0] + ' ' +"
            " li.querySelector('.when').textContent + ' ' + li.querySelector('.what').textContent)")

    def test_events_from_event_lines_in_any_order_escape_what_agents_wrote(self):
        crash = "closed its link: <img src=x onerror=document.title=666> & \"quotes\""
        lines = [
            '{"replay":"matchsim","field":[105,68],"goal":[7.32,2.44],"cycle_seconds":0.1}',
            '{"event":"goal","cycle":3,"side":"right","scorer":{"side":"left","unum":4},"own_goal":true,'
            '"score":[1,1]}',
            '{"cycle":2,"time":0.2,"mode":"Goal_Left","score":[1,0],"ball":[53,1,0.1],"left":[[9,50,1]],'
            '"right":[[4,-20,3]]}',
            '{"event":"kick","cycle":1,"side":"left","unum":9,"pos":[49,1],"ball":[49.5,1,0.1],"power":100,'
            '"angle":30,"spin":"a field nobody knows"}',
            '{"cycle":0,"time":0,"mode":"PlayOn","score":[0,0],"ball":[0,0,0.1],"left":[[9,0,-1]],"right":[]}',
            'this line is not JSON',
            '{"event":"offside","cycle":1,"side":"left"}',
            '{"event":"goal","cycle":2,"side":"left","scorer":{"side":"left","unum":9},"own_goal":false,'
            '"score":[1,0]}',
            '{"event":"mode","cycle":2,"mode":"Goal_Left"}',
            '{"cycle":1,"time":0.1,"mode":"PlayOn","score":[0,0],"ball":[49.5,1,0.1],"left":[[9,49,1]],'
            '"right":[]}',
            '{"cycle":3,"time":0.3,"mode":"Goal_Right","score":[1,1],"ball":[-53,0,0.1],"left":[[4,-52,0]],'
            '"right":[[4,-20,3]]}',
            '{"event":"crash","cycle":3,"side":"right","team":"Ko<b>rd</b>","unum":4,"reason":%s}' % json.dumps(crash),
            '{"result":{"teams":["Vantrel","%s"],"score":[1,1],"cycles":3,"goals":[],"crashes":[]}}'
            % HOSTILE_TEAM.replace('"', '\\"'),
        ]
        state = self.open_replay(lines)
        self.assertEqual(state["skippedLines"], 1)
        self.assertEqual(self.event_texts(), [
            "kick 0:00.1 Vantrel 9 kicks (power 100, 30°)",
            "goal 0:00.2 Goal! Vantrel 9 scores · 1 : 0",
            "mode 0:00.2 Goal for Vantrel",
            "goal 0:00.3 Goal for %s, own goal by Vantrel 4 · 1 : 1" % HOSTILE_TEAM,
            "crash 0:00.3 Ko<b>rd</b> 4 out: " + crash,
        ])
        b = self.browser
        self.assertEqual(b.evaluate("document.querySelectorAll('img, b').length"), 0)
        self.assertEqual(b.evaluate("document.getElementById('right-name').textContent"), HOSTILE_TEAM)
        b.evaluate("location.hash = '#cycle=3'")
        b.wait_state(lambda s: s["cycle"] == 3)
        self.assertEqual(b.evaluate("document.title"), "Vantrel 1 : 1 %s · cycle 3 · Goal_Right" % HOSTILE_TEAM)
        # The mode badge reads as words; the title keeps the mode's own name.
        self.assertEqual(b.evaluate("document.getElementById('mode').textContent"), "Goal for %s" % HOSTILE_TEAM)
        self.assertEqual(b.evaluate("document.getElementById('goal-flash').textContent"),
                         "GOAL · own goal by Vantrel 4")
        # Next and previous event go by the events' cycles.
        b.key("p")
        self.assertEqual(b.wait_state(lambda s: s["cycle"] != 3)["cycle"], 2)
        b.key("p")
        self.assertEqual(b.wait_state(lambda s: s["cycle"] != 2)["cycle"], 1)
        # Without kicks in the list, the next event from cycle 0 is the goal.
        b.evaluate("document.querySelector('#filters input[data-kind=kick]').click()")
        self.assertEqual([text.split()[0] for text in self.event_texts()], ["goal", "mode", "goal", "crash"])
        b.evaluate("location.hash = '#cycle=0'")
        b.wait_state(lambda s: s["cycle"] == 0)
        b.key("n")
        self.assertEqual(b.wait_state(lambda s: s["cycle"] != 0)["cycle"], 2)

    def test_older_replay_without_events_gets_goals_modes_and_crashes_from_its_cycles(self):
        frame = '{"cycle":%d,"time":%s,"mode":"%s","score":[%d,%d],"ball":[0,0,0.1],"left":[[1,-40,0]],"right":[]}'
        lines = ['{"replay":"matchsim","field":[105,68],"goal":[7.32,2.44],"cycle_seconds":0.1}',
                 frame % (0, "0", "BeforeKickOff", 0, 0), frame % (1, "0.1", "KickOff_Left", 0, 0),
                 frame % (2, "0.2", "PlayOn", 0, 0), frame % (3, "0.3", "Goal_Right", 0, 1),
                 '{"result":{"teams":["A","B"],"score":[0,1],"interrupted":true,"crashes":[{"team":"A","side":"left",'
                 '"unum":1,"cycle":2,"reason":"gave no \\"D\\" within 5 s"}]}}']
        self.open_replay(lines, "older.jsonl", drop=True)
        self.assertEqual(self.event_texts(), [
            "mode 0:00.1 Kick-off for A",
            "crash 0:00.2 A 1 out: gave no \"D\" within 5 s",
            "mode 0:00.2 Play on",
            "goal 0:00.3 Goal for B · 0 : 1",
            "mode 0:00.3 Goal for B",
        ])
        self.assertEqual(self.browser.evaluate("(e => e.hidden ? '' : e.textContent)(document.getElementById('cut'))"),
                         "interrupted")

    def test_a_file_that_is_no_replay_is_refused_and_the_match_stays(self):
        self.open_replay(['{"replay":"matchsim"}', '{"cycle":0,"mode":"PlayOn","ball":[1,2,0],"left":[],"right":[]}'],
                         "tiny.jsonl")
        document = self.browser.page("DOM.getDocument")
        node = self.browser.page("DOM.querySelector", {"nodeId": document["root"]["nodeId"], "selector": "#file"})
        path = os.path.join(self.dir, "notes.txt")
        with open(path, "w") as out:
            out.write("hello\n")
        self.browser.page("DOM.setFileInputFiles", {"files": [path], "nodeId": node["nodeId"]})
        deadline = time.monotonic() + 10
        while "no cycle lines" not in self.browser.evaluate("document.getElementById('status').textContent"):
            self.assertLess(time.monotonic(), deadline)
            time.sleep(0.05)
        self.assertEqual(self.browser.state()["ball"], [1, 2, 0])

    def test_what_an_agent_sent_shows_as_text(self):
        # The left team's agents initialise for a team named like markup; they
        # are out for it, the teams keep their names, and the crash reason,
        # which quotes the name, reaches the page as text.
        agent = os.path.join(self.dir, "hostile_agent.sh")
        with open(agent, "w") as out:
            out.write("#!/bin/sh\nexec '%s' --teamname '%s' \"$3\" \"$4\"\n" % (ARGS.fake_agent, HOSTILE_TEAM))
        os.chmod(agent, 0o755)
        run_matchsim(self.dir, "--players", "2", "--cycles", "60", "--left-agent", agent, "--right-agent",
                     ARGS.fake_agent, "--html", "hostile.html")
        self.open(os.path.join(self.dir, "hostile.html"), 60)
        state = self.browser.wait_state(lambda s: s.get("cycle") == 60)
        self.assertEqual(state["teams"], ["Vantrel", "Kordane"])
        crashes = [text for text in self.event_texts() if text.startswith("crash ")]
        self.assertEqual(crashes, ["crash 0:00.5 Vantrel %d out: sent init for the team \"%s\", but it plays for "
                                   "Vantrel" % (unum, HOSTILE_TEAM) for unum in (1, 2)])
        self.assertEqual(self.browser.evaluate("document.querySelectorAll('img').length"), 0)
        self.assertTrue(self.browser.evaluate("document.title").startswith("Vantrel 0 : 0 Kordane"))


    # ---- Every screen ---------------------------------------------------------

    # Controls that must be on the screen: in the wide and short layouts
    # without scrolling the page, in the narrow one by scrolling it; and
    # those of the panels, which may scroll in any layout.
    CONTROLS = ("#play", "#prev-goal", "#next-goal", "#prev-event", "#next-event", "#step-back", "#step-forward",
                "#speed", "#timeline", "#marks", "#plot", "#zoom-in", "#zoom-out", "#follow", "#whole", "#open")
    IN_PANELS = ("#filters input", "#events li")

    def reachable(self, selector, scroll):
        """'ok' if the element `selector` names is on the screen, big enough
        to hit and not covered, after scrolling it into view with `scroll`;
        otherwise what is wrong."""
        return self.browser.evaluate("""(() => {
            const el = document.querySelector(%s);
            if (!el) return 'missing';
            if (%s) el.scrollIntoView({block: 'nearest', inline: 'nearest'});
            const r = el.getBoundingClientRect();
            if (r.width < 10 || r.height < 10) return 'too small: ' + r.width + ' x ' + r.height;
            // Of something higher than the screen (a long crash reason), its top.
            const bottom = r.top + Math.min(r.height, 2 * innerHeight / 3);
            if (r.left < 0 || r.top < 0 || r.right > innerWidth + 0.5 || bottom > innerHeight + 0.5)
              return 'off the screen: ' + [r.left, r.top, r.right, r.bottom].map(Math.round).join(' ');
            const hit = document.elementFromPoint(r.left + r.width / 2, (r.top + bottom) / 2);
            return hit === el || el.contains(hit) ? 'ok' : 'covered by ' + (hit ? hit.outerHTML.slice(0, 80) : 'nothing');
        })()""" % (json.dumps(selector), "true" if scroll else "false"))

    def check_layout(self, layout):
        """Nothing wider than the window, the whole field in sight at the
        top, every control in reach; the field's box in the window."""
        b = self.browser
        width, height = b.evaluate("[innerWidth, innerHeight]")
        b.evaluate("window.scrollTo(0, 0)")
        self.assertLessEqual(b.evaluate("document.documentElement.scrollWidth"), width)
        field = b.evaluate("(() => { const r = document.getElementById('field').getBoundingClientRect();"
                           " return [r.left, r.top, r.right, r.bottom]; })()")
        self.assertTrue(0 <= field[0] < field[2] <= width and 0 <= field[1] < field[3] <= height, field)
        for selector in self.CONTROLS:
            self.assertEqual(self.reachable(selector, layout == "narrow"), "ok", selector)
        for selector in self.IN_PANELS:
            self.assertEqual(self.reachable(selector, True), "ok", selector)
        b.evaluate("window.scrollTo(0, 0)")
        return field

    def test_every_screen_has_the_field_first_and_every_control_in_reach(self):
        cycle = 600
        goal = self.result["goals"][-1]["cycle"]
        b = self.browser
        try:
            for width, height, layout in LAYOUTS:
                with self.subTest(size="%dx%d" % (width, height)):
                    b.resize(width, height)
                    state = self.open_at(cycle)
                    self.assertEqual(state["layout"], layout)
                    # Regression: a header that wrapped once the page was
                    # laid out left the current event out of sight.
                    self.assertTrue(b.evaluate(CURRENT_ROW_IN_SIGHT))
                    field = self.check_layout(layout)
                    if layout == "narrow":
                        self.assertEqual(round(field[2] - field[0]), width, "the field is as wide as the screen")
                    self.check_pixels(b.state(), self.cycles[cycle], b.screenshot("#field"))
                    if ARGS.keep_screenshots:
                        # Just after the last goal, its scorer ringed, for a person to look at.
                        self.open_at(goal + 1)
                        data = b.page("Page.captureScreenshot", {"format": "png"})["data"]
                        with open(os.path.join(ARGS.keep_screenshots, "layout_%dx%d.png" % (width, height)), "wb") as out:
                            out.write(base64.b64decode(data))
        finally:
            b.resize(*WINDOW)

    def test_on_a_phone_two_fingers_zoom_and_one_moves_the_view(self):
        b = self.browser
        b.resize(390, 844)
        b.page("Emulation.setTouchEmulationEnabled", {"enabled": True, "maxTouchPoints": 5})
        try:
            before = self.open_at(600)["view"]
            x, y = b.centre_of("#field")
            b.touch("touchStart", [(x - 20, y), (x + 20, y)])
            for k in range(1, 6):
                b.touch("touchMove", [(x - 20 - 10 * k, y), (x + 20 + 10 * k, y)])
            b.touch("touchEnd", [])
            zoomed = b.wait_state(lambda s: s["view"]["zoom"] > 1)["view"]
            self.assertAlmostEqual(zoomed["zoom"], 3.5, delta=0.01)
            self.assertAlmostEqual(zoomed["scale"], 3.5 * before["scale"], delta=0.01)
            b.touch("touchStart", [(x, y)])
            for k in range(1, 6):
                b.touch("touchMove", [(x - 8 * k, y)])
            b.touch("touchEnd", [])
            moved = b.wait_state(lambda s: s["view"]["originX"] != zoomed["originX"])["view"]
            self.assertAlmostEqual(moved["originX"] - zoomed["originX"], -40, delta=1)
            self.assertIsNone(b.state()["selected"])
        finally:
            b.page("Emulation.setTouchEmulationEnabled", {"enabled": False})
            b.resize(*WINDOW)

    def test_an_absurd_header_and_far_off_things_leave_the_layout_whole(self):
        # Regression: a 10 x 1000 field pushed the controls off the screen.
        far = '{"cycle":%d,"time":0,"mode":"PlayOn","score":[0,0],"ball":[3e9,-2e9,1e9],"left":[[1,1e7,-1e7]],"right":[[2,0,0]]}'
        lines = ['{"replay":"matchsim","field":[10,1000],"goal":[500,3],"cycle_seconds":0.1,"agent_radius":1e9,'
                 '"ball_radius":-4,"teams":["%s",7],"players":[100000,-1]}' % ("W" * 5000), far % 0, far % 1,
                 '{"event":"crash","cycle":1,"side":"left","unum":1,"reason":"%s"}' % ("why " * 3000)]
        state = self.open_replay(lines, "absurd.jsonl")
        self.assertEqual(state["teams"], ["W" * 99 + "…", "Right"])
        self.assertIsNone(state["teamSizes"])
        self.check_layout("wide")
        # A crash's reason is shown whole up to a bound, on as many lines as it takes.
        reason = self.browser.evaluate("document.querySelector('#events li.crash .what').textContent")
        self.assertEqual(reason, "W" * 99 + "… 1 out: " + ("why " * 150) + "… (11400 more characters in the replay)")

    # ---- Crowds, goals and the ball in the air ------------------------------------

    def goal_start(self, goal):
        """Where a goal jumped to is shown from: a second before its scorer's
        last kick, but not more than 10 s before the goal."""
        scorer = goal["scorer"]
        kicks = [e["cycle"] for e in self.events if e["event"] == "kick" and goal["cycle"] - 100 <= e["cycle"] <= goal["cycle"]
                 and (scorer is None or key_of(e) == key_of(scorer))]
        return max(kicks[-1] - 10, goal["cycle"] - 100) if kicks else goal["cycle"] - 30

    def check_goal_start(self, goal, state):
        self.assertTrue(state["playing"])
        self.assertTrue(self.goal_start(goal) <= state["cycle"] < goal["cycle"], state["cycle"])
        self.assertEqual(state["ringed"], key_of(goal["scorer"]) if goal["scorer"] else None)

    def test_goal_keys_show_each_goal_from_the_kick_that_scored_its_scorer_ringed_on_top(self):
        goals = [e for e in self.events if e["event"] == "goal"]
        self.assertGreaterEqual(len(goals), 2, "the generated match has fewer than two goals")
        b = self.browser
        self.open_at(0)
        # G: the next goal; from a goal being shown, the one after it;
        # Shift+G the one before.
        for shift, goal in ((False, goals[0]), (False, goals[1]), (True, goals[0])):
            b.key("G" if shift else "g", shift=shift)
            start = self.goal_start(goal)
            state = b.wait_state(lambda s: s["playing"] and start <= s["cycle"] < goal["cycle"])
            self.check_goal_start(goal, state)
        b.key(" ")
        # In the net: its scorer is ringed and drawn over everybody near.
        for goal in goals:
            with self.subTest(goal=goal["cycle"]):
                state = self.open_at(goal["cycle"])
                self.assertEqual(state["ringed"], key_of(goal["scorer"]))
                v = state["view"]
                unum, x, y = next(p for p in state[goal["scorer"]["side"]] if p[0] == goal["scorer"]["unum"])
                px, py = v["originX"] + x * v["scale"], v["originY"] - y * v["scale"]
                bx, by = v["originX"] + state["ball"][0] * v["scale"], v["originY"] - state["ball"][1] * v["scale"]
                away = lambda x, y: (x - bx) ** 2 + (y - by) ** 2 > (3 * v["ballRadius"]) ** 2
                shot = b.screenshot("#field")
                r = v["playerRadius"]
                colour = LEFT_COLOUR if goal["scorer"]["side"] == "left" else RIGHT_COLOUR
                self.assertGreaterEqual(disc_share(shot, px, py, 0.8 * r, colour, away), 0.4)
                self.assertGreaterEqual(ring_share(shot, px, py, r + 4, SCORER_RING, away), 0.6)

    def test_in_a_crowd_the_player_nearest_the_ball_is_drawn_on_top(self):
        # Two opponents closer than half a metre, nobody else near, in play:
        # the one nearer the ball shows (regression: the right team was
        # always drawn on top).
        def pairs():
            for cycle in sorted(self.cycles):
                line = self.cycles[cycle]
                if line["mode"] != "PlayOn":
                    continue
                everybody = [(side, p) for side in ("left", "right") for p in line[side]]
                for a in line["left"]:
                    for c in line["right"]:
                        if math.hypot(a[1] - c[1], a[2] - c[2]) < 0.5 and all(
                                math.hypot(p[1] - q[1], p[2] - q[2]) > 4 for _, p in everybody if p not in (a, c)
                                for q in (a, c)):
                            yield cycle, line, a, c
        cycle, line, a, c = next(pairs(), (None, None, None, None))
        if cycle is None:
            self.skipTest("no two opponents stand that close in the generated match")
        ball = line["ball"]
        distance = lambda p: math.hypot(p[1] - ball[0], p[2] - ball[1])
        top, colour = (a, LEFT_COLOUR) if distance(a) < distance(c) else (c, RIGHT_COLOUR)
        state = self.open_at(cycle)
        v = state["view"]
        px, py = v["originX"] + top[1] * v["scale"], v["originY"] - top[2] * v["scale"]
        bx, by = v["originX"] + ball[0] * v["scale"], v["originY"] - ball[1] * v["scale"]
        share = disc_share(self.browser.screenshot("#field"), px, py, 0.8 * v["playerRadius"], colour,
                           lambda x, y: (x - bx) ** 2 + (y - by) ** 2 > (3 * v["ballRadius"]) ** 2)
        self.assertGreaterEqual(share, 0.4, "cycle %d: %s is hidden" % (cycle, top))

    def test_zoom_follow_and_drag_keep_the_drawing_where_the_state_says_and_a_lofted_ball_shows_its_height(self):
        # A cycle with the ball above the players' heads, away from the lines.
        cycle = next(c for c in sorted(self.cycles) if self.cycles[c]["ball"][2] > 0.111 + 0.44 + 0.5 and
                     abs(self.cycles[c]["ball"][0]) < 35 and abs(self.cycles[c]["ball"][1]) < 20)
        line = self.cycles[cycle]
        b = self.browser
        height = "(() => { const e = document.getElementById('ball-height'); return e.hidden ? null : e.textContent; })()"
        self.open_at(600)
        self.assertLess(self.cycles[600]["ball"][2], 0.3)
        self.assertIsNone(b.evaluate(height))
        state = self.open_at(cycle)
        self.assertEqual(b.evaluate(height), "%.1f m" % line["ball"][2])
        self.check_pixels(state, line, b.screenshot("#field"))
        b.key("+")
        b.key("+")
        state = b.wait_state(lambda s: s["view"]["zoom"] > 2)
        self.check_pixels(state, line, b.screenshot("#field"), whole=False)
        # Following the ball: it is in the middle.
        b.key("f")
        state = b.wait_state(lambda s: s["view"]["following"])
        middle = b.centre_of("#field")
        v = state["view"]
        self.assertAlmostEqual(v["originX"] + line["ball"][0] * v["scale"], middle[0], delta=1.5)
        self.assertAlmostEqual(v["originY"] - line["ball"][1] * v["scale"], middle[1], delta=1.5)
        self.check_pixels(state, line, b.screenshot("#field"), whole=False)
        # A drag moves the view with the mouse and ends the following.
        b.drag(middle, (middle[0] + 60, middle[1] + 20))
        moved = b.wait_state(lambda s: not s["view"]["following"])["view"]
        self.assertAlmostEqual(moved["originX"] - v["originX"], 60, delta=1)
        self.assertAlmostEqual(moved["originY"] - v["originY"], 20, delta=1)
        self.assertIsNone(b.state()["selected"], "a drag is no click")
        # The wheel zooms; 0 shows the whole field again.
        b.wheel(middle[0], middle[1], -200)
        b.wait_state(lambda s: s["view"]["zoom"] > moved["zoom"])
        b.key("0")
        state = b.wait_state(lambda s: s["view"]["zoom"] == 1)
        self.check_pixels(state, line, b.screenshot("#field"))

    # ---- The time line, the event list and the address ---------------------------

    def test_marks_and_event_rows_go_to_their_events_by_mouse_and_keyboard(self):
        b = self.browser
        self.open_at(0)
        last = max(self.cycles)
        left, top, width, _ = b.evaluate("(() => { const r = document.getElementById('marks').getBoundingClientRect();"
                                        " return [r.left, r.top, r.width, r.height]; })()")
        x = lambda cycle: left + 8 + cycle / last * (width - 16)
        # A goal's dot: the goal from the kick that scored.
        goal = next(e for e in self.events if e["event"] == "goal")
        b.click(x(goal["cycle"]), top + 9)
        self.check_goal_start(goal, b.wait_state(lambda s: s["playing"] and s["ringed"] is not None))
        # A kick's tick away from other marks: that kick, paused.
        marks = [e["cycle"] for e in self.events if e["event"] != "mode"]
        kick = next(e for e in self.events if e["event"] == "kick" and
                    all(abs(x(c) - x(e["cycle"])) > 12 for c in marks if c != e["cycle"]))
        b.click(x(kick["cycle"]), top + 14)
        self.assertEqual(b.wait_state(lambda s: not s["playing"] and s["cycle"] == kick["cycle"])["cycle"],
                         kick["cycle"])
        # Rows are in the keyboard's order: Tab goes to the next one, Enter there.
        b.evaluate("document.querySelector('#events li.kick').focus()")
        following = b.evaluate("document.querySelector('#events li.kick').nextElementSibling.title")
        b.key("Tab")
        self.assertEqual(b.evaluate("document.activeElement.title"), following)
        b.key("Enter")
        cycle = int(following.split(":")[0].split()[1])
        b.wait_state(lambda s: s["cycle"] >= cycle - 100 and (s["cycle"] == cycle or s["ringed"] is not None))

    def test_one_row_is_current_whatever_the_filters_did_and_it_looks_unlike_a_hovered_row(self):
        # Regression: after a filter change the row marked before stayed marked.
        b = self.browser
        self.open_at(0)
        b.key("n")
        b.wait_state(lambda s: s["cycle"] != 0)
        b.evaluate("document.querySelector('#filters input[data-kind=mode]').click()")
        here = b.state()["cycle"]
        b.key("n")
        b.wait_state(lambda s: s["cycle"] != here)
        b.evaluate("document.querySelector('#filters input[data-kind=mode]').click()")
        b.evaluate("location.hash = '#cycle=1200'")
        b.wait_state(lambda s: s["cycle"] == 1200)
        latest = max(e["cycle"] for e in self.events if e["cycle"] <= 1200)
        current = b.evaluate("[...document.querySelectorAll('#events li.current')].map(li => li.title)")
        self.assertEqual(len(current), 1, current)
        self.assertTrue(current[0].startswith("cycle %d: " % latest), current)
        # The mouse over another row in sight colours it otherwise.
        x, y = b.evaluate("(() => { const l = document.getElementById('events').getBoundingClientRect();"
                          " const r = [...document.querySelectorAll('#events li:not(.current)')].map(li =>"
                          " li.getBoundingClientRect()).find(r => r.top >= l.top && r.bottom <= l.bottom);"
                          " return [r.left + r.width / 2, r.top + r.height / 2]; })()")
        b.page("Input.dispatchMouseEvent", {"type": "mouseMoved", "x": x, "y": y})
        hovered, marked = b.evaluate("['#events li:hover', '#events li.current'].map(s =>"
                                     " getComputedStyle(document.querySelector(s)).backgroundColor)")
        self.assertNotEqual(hovered, marked)

    def test_a_long_event_list_is_built_as_it_is_scrolled(self):
        # Regression: 60,000 events froze the page for seconds.
        frame = '{"cycle":%d,"time":%.1f,"mode":"PlayOn","score":[0,0],"ball":[0,0,0.1],"left":[[1,-9,0]],"right":[]}'
        kick = '{"event":"kick","cycle":%d,"side":"left","unum":1,"power":%d,"angle":0}'
        lines = ['{"replay":"matchsim","teams":["A","B"],"players":[1,0]}']
        for cycle in range(600):
            lines.append(frame % (cycle, cycle / 10))
            lines.extend(kick % (cycle, power) for power in range(100))
        lines.append('{"result":{"teams":["A","B"],"score":[0,0]}}')
        state = self.open_replay(lines, "long.jsonl")
        self.assertEqual(state["events"], 60000)
        b = self.browser
        rows = "document.querySelectorAll('#events li').length"
        self.assertLess(b.evaluate(rows), 400)
        self.assertGreater(b.evaluate("document.getElementById('events').scrollHeight"), 60000 * 15)
        b.key("End")
        b.wait_state(lambda s: s["cycle"] == 599)
        self.assertEqual(b.evaluate("[...document.querySelectorAll('#events li.current')].map(li => li.title)"),
                         ["cycle 599: A 1 kicks (power 99, 0°)"])
        self.assertTrue(b.evaluate(CURRENT_ROW_IN_SIGHT))
        self.assertLess(b.evaluate(rows), 400)
        # Scrolled by hand to the middle: the rows there are built.
        b.evaluate("(() => { const l = document.getElementById('events'); l.scrollTop = l.scrollHeight / 2; })()")
        deadline = time.monotonic() + 5
        while not b.evaluate("[...document.querySelectorAll('#events li')].some(li => /^cycle 29[89]:/.test(li.title))"):
            self.assertLess(time.monotonic(), deadline, "the middle of the list was never built")
            time.sleep(0.05)
        self.assertLess(b.evaluate(rows), 400)

    def test_a_replay_cut_short_plays_as_far_as_it_goes_under_its_header_names(self):
        # Regression: without the result line the teams were "Left" and "Right".
        with open(os.path.join(self.dir, "replay.jsonl")) as whole:
            text = whole.read()
        cut = text.index('{"cycle":701,')
        state = self.open_replay(text[:cut + 40].split("\n"), "cut.jsonl")
        self.assertEqual(state["teams"], self.header["teams"])
        self.assertEqual(state["teamSizes"], self.header["players"])
        self.assertTrue(state["cut"])
        self.assertEqual(state["skippedLines"], 0, "the line cut in two is where it ends, not a bad line")
        b = self.browser
        self.assertEqual(b.evaluate("(e => e.hidden ? '' : e.textContent)(document.getElementById('cut'))"), "cut short")
        self.assertIn("cut short at cycle 700", b.evaluate("document.getElementById('status').textContent"))
        b.key("End")
        b.wait_state(lambda s: s["cycle"] == 700)
        b.key("ArrowLeft", shift=True)
        b.wait_state(lambda s: s["cycle"] == 690)
        b.key(" ")
        state = b.wait_state(lambda s: not s["playing"] and s["cycle"] == 700)
        self.check_positions(state, self.cycles[700])
        self.assertEqual(b.evaluate("document.title"), self.expected_title(self.cycles[700]))

def measure_opening(times):
    """Prints how long the page of a whole match takes to open, in ms."""
    directory = tempfile.mkdtemp(prefix="viewer_open_")
    try:
        run_matchsim(directory, "--players", "11", "--cycles", "3000", "--left-agent", ARGS.agent,
                     "--right-agent", ARGS.agent, "--html", "match.html")
        page = os.path.join(directory, "match.html")
        figures = []
        browser = Browser(ARGS.browser, *WINDOW)
        try:
            for visit in range(times + 1):
                browser.navigate(file_url(page, visit))
                figures.append(browser.wait_state(lambda s: s.get("openMs") is not None)["openMs"])
        finally:
            browser.close()
        again = sorted(figures[1:])
        print("page of a 3000-cycle 11 v 11 match: %d bytes" % os.path.getsize(page))
        print("first frame drawn after the navigation began: %.0f ms in a fresh browser; then median %.0f ms "
              "of %d openings (%.0f to %.0f)" % (figures[0], again[len(again) // 2], len(again), again[0], again[-1]))
    finally:
        shutil.rmtree(directory, ignore_errors=True)


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--matchsim", required=True)
    parser.add_argument("--agent", required=True, help="strikel")
    parser.add_argument("--fake-agent")
    parser.add_argument("--viewer", help="the viewer page of the source tree")
    parser.add_argument("--keep-screenshots", help="a folder to leave screenshots in, for a person")
    parser.add_argument("--measure-opening", type=int, metavar="N", help="measure the opening time instead")
    ARGS, rest = parser.parse_known_args()
    ARGS.browser = find_browser()
    if ARGS.browser is None:
        print("SKIP: no Chromium found (scripts/setup --browser installs it); the viewer page is not tested")
        return SKIP
    for name in ("matchsim", "agent", "fake_agent", "viewer"):
        if getattr(ARGS, name):
            setattr(ARGS, name, os.path.abspath(getattr(ARGS, name)))
    if ARGS.measure_opening:
        measure_opening(ARGS.measure_opening)
        return 0
    if not (ARGS.fake_agent and ARGS.viewer):
        parser.error("the tests need --fake-agent and --viewer")
    result = unittest.main(argv=[sys.argv[0], *rest], exit=False, verbosity=2).result
    return 0 if result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())
