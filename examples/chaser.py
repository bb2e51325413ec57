#!/usr/bin/env python3
"""A small, complete matchsim agent: the player of its team nearest the ball
runs to it and kicks it towards the opponents' goal; the others wait in their
places. Written from docs/protocol.md alone, with Python's standard library.

    build/matchsim --players 3 --left-agent examples/chaser.py

matchsim starts one process per player with --teamname NAME --unum K
appended, sends messages on descriptor 3 and reads the answers on 4.
"""

import math
import os
import struct
import sys

IN_FD, OUT_FD = 3, 4

# World positions of the landmarks (docs/protocol.md, "Vision").
LANDMARKS = {
    "Flag1_l": (-52.5, -34.0), "Flag2_l": (-52.5, 34.0), "Flag1_r": (52.5, -34.0), "Flag2_r": (52.5, 34.0),
    "Goal1_l": (-52.5, -3.66), "Goal2_l": (-52.5, 3.66), "Goal1_r": (52.5, -3.66), "Goal2_r": (52.5, 3.66),
}
OPPONENT_GOAL = (52.5, 0.0)  # every team attacks its own +x
BEHIND_BALL = 0.35           # where to stand to kick: this far behind the ball
KICK_REACH = 0.8             # body centre to ball centre
KICK_ANGLE, KICK_POWER = 20.0, 100.0


# ---- Frames: a 4-byte big-endian length, then the text ------------------------

class Link:
    def __init__(self):
        self.buffer = b""

    def receive(self):
        """The next message's text, or None at the end of input."""
        while True:
            if len(self.buffer) >= 4:
                (length,) = struct.unpack(">I", self.buffer[:4])
                if len(self.buffer) >= 4 + length:
                    body = self.buffer[4:4 + length]
                    self.buffer = self.buffer[4 + length:]
                    return body.decode("ascii", "replace")
            chunk = os.read(IN_FD, 65536)
            if not chunk:
                return None
            self.buffer += chunk

    @staticmethod
    def send(text):
        data = text.encode("ascii")
        frame = struct.pack(">I", len(data)) + data
        while frame:
            frame = frame[os.write(OUT_FD, frame):]


# ---- Reading a sensation -----------------------------------------------------

def parse_lists(text):
    """The bracketed lists of `text` as nested Python lists of words."""
    stack, top = [], []
    word = ""
    for c in text:
        if c in "() \t\n":
            if word:
                top.append(word)
                word = ""
            if c == "(":
                stack.append(top)
                top = []
            elif c == ")" and stack:
                inner, top = top, stack.pop()
                top.append(inner)
        else:
            word += c
    return top


def named(items, name):
    """The values after `name` in the first list (name ...) among `items`."""
    for item in items:
        if isinstance(item, list) and item and item[0] == name:
            return item[1:]
    return None


def polar_to_vector(pol):
    """(pol D THETA PHI) as an (x, y) offset in the team frame."""
    d, theta, phi = (float(v) for v in pol[:3])
    t, p = math.radians(theta), math.radians(phi)
    return d * math.cos(p) * math.cos(t), d * math.cos(p) * math.sin(t)


class Sensation:
    def __init__(self, text):
        lists = parse_lists(text[1:])
        state = named(lists, "GameState") or []
        self.mode = (named(state, "playmode") or ["?"])[0]
        self.side = (named(state, "team") or [None])[0]
        self.landmarks, self.mates, self.ball = {}, [], None
        vision = named(lists, "Vision")
        self.has_vision = vision is not None
        for item in vision or []:
            if not isinstance(item, list) or not item:
                continue
            pol = named(item[1:], "pol")
            if pol is None or len(pol) < 3:
                continue
            if item[0] == "Ball":
                self.ball = polar_to_vector(pol)
            elif item[0] == "Player":
                self.mates.append(((named(item[1:], "team") or [""])[0], polar_to_vector(pol)))
            elif item[0] in LANDMARKS:
                self.landmarks[item[0]] = polar_to_vector(pol)


# ---- Playing -------------------------------------------------------------------

class Player:
    def __init__(self, team, unum):
        self.team, self.unum = team, unum
        self.sensations = 0
        # Where to wait, in the own half: spread across the field.
        self.home = (-6.0 - 8.0 * ((unum - 1) // 3), -14.0 + 14.0 * ((unum - 1) % 3))

    def think(self, text):
        """The command frames that answer one sensation."""
        self.sensations += 1
        if self.sensations == 1:
            return ["A(create)"]
        if self.sensations == 6:
            return ["A(init (unum %d) (teamname %s))" % (self.unum, self.team)]
        s = Sensation(text)
        if s.side not in ("left", "right") or not s.has_vision:
            return []
        if s.mode == "BeforeKickOff":
            return ["A(beam %.2f %.2f 0)" % self.home, "A(drive 0 0 0)"]
        me = self.locate(s)
        if me is None or s.ball is None:
            return ["A(drive 0 0 0)"]
        if not self.may_kick(s) or not self.nearest_to_ball(s):
            return [self.drive_to((self.home[0] - me[0], self.home[1] - me[1]))]
        return self.chase(s, me)

    def locate(self, s):
        """The own position in the team frame, the mean of every landmark's
        estimate: s * P_L - v_L."""
        sign = 1.0 if s.side == "left" else -1.0
        estimates = [(sign * LANDMARKS[n][0] - v[0], sign * LANDMARKS[n][1] - v[1]) for n, v in s.landmarks.items()]
        if not estimates:
            return None
        return (sum(e[0] for e in estimates) / len(estimates), sum(e[1] for e in estimates) / len(estimates))

    def may_kick(self, s):
        ours = "_Left" if s.side == "left" else "_Right"
        return (s.mode == "PlayOn" or s.mode == "KickIn" + ours or
                (s.mode == "KickOff" + ours and self.unum == 9))

    def nearest_to_ball(self, s):
        mine = math.hypot(*s.ball)
        return all(math.hypot(s.ball[0] - v[0], s.ball[1] - v[1]) >= mine for team, v in s.mates if team == self.team)

    def chase(self, s, me):
        bx, by = s.ball  # the ball, relative to me
        ball = (me[0] + bx, me[1] + by)
        gx, gy = OPPONENT_GOAL[0] - ball[0], OPPONENT_GOAL[1] - ball[1]
        g = math.hypot(gx, gy) or 1.0
        ux, uy = gx / g, gy / g  # from the ball towards the goal
        # The kick point behind the ball, relative to me.
        kx, ky = bx - ux * BEHIND_BALL, by - uy * BEHIND_BALL
        if math.hypot(kx, ky) < 0.2 and math.hypot(bx, by) < KICK_REACH:
            return ["A(kick %.1f %.1f)" % (KICK_ANGLE, KICK_POWER)]
        # In front of the ball: go round it, not through it.
        if -(bx * ux + by * uy) > -0.2 and math.hypot(bx, by) < 2.0:
            side = 1.0 if (ux * by - uy * bx) < 0 else -1.0
            kx, ky = kx - side * uy * 1.0 - ux * 0.6, ky + side * ux * 1.0 - uy * 0.6
        return [self.drive_to((kx, ky))]

    @staticmethod
    def drive_to(offset):
        """A drive that brings the body to `offset` from where it stands,
        slowing down close to it so as not to run past."""
        d = math.hypot(*offset)
        if d < 0.05:
            return "A(drive 0 0 0)"
        force = min(100.0, 200.0 * d)
        return "A(drive %.2f %.2f 0)" % (offset[0] / d * force, offset[1] / d * force)


def main(argv, make_player=Player):
    team, unum = "Chaser", 0
    for i, arg in enumerate(argv[:-1]):
        if arg == "--teamname":
            team = argv[i + 1]
        elif arg == "--unum":
            unum = int(argv[i + 1])
    print("chaser %s %d started" % (team, unum), flush=True)
    link, player = Link(), make_player(team, unum)
    while True:
        text = link.receive()
        if text is None:
            break
        if text.startswith("D"):
            link.send("I")
        elif text.startswith("K"):
            link.send("D")
        elif text.startswith("S"):
            for command in player.think(text):
                link.send(command)
            link.send("D")
    print("chaser %s %d: end of input" % (team, unum), flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
