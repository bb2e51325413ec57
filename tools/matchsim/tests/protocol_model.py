"""matchsim's world and referee as docs/protocol.md, section 6 ("One cycle,
exactly"), writes them down: written from the document, not from the C++, so
that a test can hold the two against each other (protocol_model_test.py).

The document's arithmetic is 32-bit float, every operation rounded: f() rounds
a Python float (a double) to the nearest float, which after one +, -, * or /
of two floats, or after a double square root, gives what the C++ gets.

    model = Model(players=3, cycles=600, commands={("left", 1): {0: ["A(create)", ...]}, ...})
    model.run()
    model.lines   # per cycle: mode, score, ball, players, as the replay shows them
    model.kicks   # the kicks made, as the replay's kick events
    model.seen    # how often each part of the rules came into play
"""

import collections
import math
import re
import struct

_FLOAT = struct.Struct("<f")


def f(x):
    """x rounded to a 32-bit float."""
    return _FLOAT.unpack(_FLOAT.pack(x))[0]


# ---- Vectors of three floats ---------------------------------------------------

def add(a, b):
    return (f(a[0] + b[0]), f(a[1] + b[1]), f(a[2] + b[2]))


def sub(a, b):
    return (f(a[0] - b[0]), f(a[1] - b[1]), f(a[2] - b[2]))


def mul(a, s):
    return (f(a[0] * s), f(a[1] * s), f(a[2] * s))


def dot(a, b):
    return f(f(f(a[0] * b[0]) + f(a[1] * b[1])) + f(a[2] * b[2]))


def sqrt(x):
    return f(math.sqrt(x))


def length(a):
    return sqrt(dot(a, a))


def hlength(a):
    return sqrt(f(f(a[0] * a[0]) + f(a[1] * a[1])))


def clamp(v, lo, hi):
    return min(max(v, lo), hi)


ZERO = (0.0, 0.0, 0.0)

# ---- The constants of section 6 ----------------------------------------------------

DT = f(0.1)
R_BODY, R_BALL = f(0.22), f(0.111)
M_BODY, M_BALL = f(75), f(0.4)
HALF_LENGTH, HALF_WIDTH = f(52.5), f(34)
AREA_X, AREA_Y = f(56.5), f(38)
MAX_DRIVE, NEWTONS_PER_UNIT, DAMPING, TOP_SPEED = f(100), f(15), f(300), f(3)
GRAVITY, AIR, ROLL, STOP_SPEED = f(9.81), f(0.1), f(0.6), f(0.05)
GROUND_BOUNCE, BOUNCE_SPEED, GRIP, BODY_BOUNCE = f(0.5), f(1.5), f(0.85), f(0.3)
KICK_REACH, MAX_POWER, SPEED_PER_POWER, MAX_ANGLE = f(0.8), f(100), f(0.15), f(50)
GOAL_HALF_WIDTH, GOAL_HEIGHT, GOAL_AREA = f(f(7.32) / 2), f(2.44), f(5.5)
D_BODIES = f(2 * R_BODY)
D_BALL = f(R_BODY + R_BALL)
TINY, TINY_KICK = f(1e-6), f(1e-4)
DEG_TO_RAD = 0.017453292519943295  # a double


def first_contact(r0, r1, reach):
    """How far along its way (0 to 1) a point moving from r0 to r1 first comes
    within `reach` of the origin while moving towards it; None if it does not."""
    for k in range(3):
        if min(r0[k], r1[k]) >= reach or max(r0[k], r1[k]) <= -reach:
            return None
    d = sub(r1, r0)
    b = dot(r0, d)
    if b >= 0:
        return None
    c = f(dot(r0, r0) - f(reach * reach))
    if c <= 0:
        return 0.0
    a = dot(d, d)
    q = f(f(b * b) - f(a * c))
    if q < 0:
        return None
    t = f(f(-b - sqrt(q)) / a)
    return t if t <= 1 else None


class Body:
    def __init__(self, side, unum, x, y):
        self.side, self.unum = side, unum
        self.sign = 1.0 if side == "left" else -1.0
        self.pos, self.vel, self.drive = ZERO, ZERO, ZERO
        self.start = ZERO
        self.teleport(x, y)

    def teleport(self, x, y):
        self.pos = (clamp(x, -AREA_X, AREA_X), clamp(y, -AREA_Y, AREA_Y), R_BODY)
        self.vel = ZERO


class World:
    def __init__(self, seen):
        self.bodies = []
        self.ball_pos, self.ball_vel = (0.0, 0.0, R_BALL), ZERO
        self.ball_start = self.ball_pos
        self.last_toucher = None
        self.seen = seen

    def place_ball(self, x, y):
        self.ball_pos, self.ball_vel = (x, y, R_BALL), ZERO
        self.ball_start = self.ball_pos

    # -- the kick --

    def kick(self, body, angle, power):
        d = (f(self.ball_pos[0] - body.pos[0]), f(self.ball_pos[1] - body.pos[1]), 0.0)
        l = hlength(d)
        d = mul(d, f(1 / l)) if l > TINY_KICK else (body.sign, 0.0, 0.0)
        angle, power = clamp(angle, 0.0, MAX_ANGLE), clamp(power, 0.0, MAX_POWER)
        speed = f(power * SPEED_PER_POWER)
        r = angle * DEG_TO_RAD
        along, up = f(f(math.cos(r)) * speed), f(f(math.sin(r)) * speed)
        if self.ball_vel != ZERO:
            self.seen["kick of a moving ball"] += 1
        self.ball_vel = (f(d[0] * along), f(d[1] * along), up)
        self.last_toucher = body
        return angle, power

    # -- one step --

    def step(self, fixed):
        for b in self.bodies:
            b.start = b.pos
            self.move_body(b)
        self.push_bodies()
        self.ball_start = self.ball_pos
        if fixed:
            for b in self.bodies:
                self.post(b)
        else:
            self.move_ball()
            self.ball_contacts()

    def move_body(self, b):
        ax = f(f(f(b.drive[0] * NEWTONS_PER_UNIT) - f(b.vel[0] * DAMPING)) / M_BODY)
        ay = f(f(f(b.drive[1] * NEWTONS_PER_UNIT) - f(b.vel[1] * DAMPING)) / M_BODY)
        v = (f(b.vel[0] + f(ax * DT)), f(b.vel[1] + f(ay * DT)), 0.0)
        s = hlength(v)
        if s > TOP_SPEED:
            v = mul(v, f(TOP_SPEED / s))
        x, y = f(b.pos[0] + f(v[0] * DT)), f(b.pos[1] + f(v[1] * DT))
        if abs(x) > AREA_X:
            x, v = clamp(x, -AREA_X, AREA_X), (0.0, v[1], v[2])
        if abs(y) > AREA_Y:
            y, v = clamp(y, -AREA_Y, AREA_Y), (v[0], 0.0, v[2])
        b.vel, b.pos = v, (x, y, R_BODY)

    def push_bodies(self):
        for i, a in enumerate(self.bodies):
            for b in self.bodies[i + 1:]:
                r0 = sub(b.start, a.start)
                r1 = (f(b.pos[0] - a.pos[0]), f(b.pos[1] - a.pos[1]), 0.0)
                t = first_contact(r0, r1, D_BODIES)
                if t is not None and t > 0:
                    m = add(r0, mul(sub(r1, r0), t))
                    n = mul(m, f(1 / hlength(m)))
                    depth = f(D_BODIES - dot(r1, n))
                    self.seen["bodies meeting within a step"] += 1
                else:
                    l = hlength(r1)
                    if l >= D_BODIES:
                        continue
                    n = mul(r1, f(1 / l)) if l > TINY else (1.0, 0.0, 0.0)
                    depth = f(D_BODIES - l)
                    self.seen["bodies overlapping"] += 1
                w = f(0.5 * depth)
                c = dot(sub(b.vel, a.vel), n)
                aside = mul((f(-n[1]), n[0], 0.0), w) if c < 0 else ZERO
                a.pos = sub(sub(a.pos, mul(n, w)), aside)
                b.pos = add(add(b.pos, mul(n, w)), aside)
                if c < 0:
                    a.vel = add(a.vel, mul(n, f(0.5 * c)))
                    b.vel = sub(b.vel, mul(n, f(0.5 * c)))

    def move_ball(self):
        v = self.ball_vel
        if self.ball_pos[2] <= R_BALL and v[2] <= 0:
            keep = f(1 - f(ROLL * DT))
            v = (f(v[0] * keep), f(v[1] * keep), 0.0)
            if hlength(v) < STOP_SPEED:
                if v != ZERO:
                    self.seen["roll to a stop"] += 1
                v = ZERO
        else:
            v = (v[0], v[1], f(v[2] - f(GRAVITY * DT)))
            v = mul(v, f(1 - f(AIR * DT)))
            self.seen["flight"] += 1
        p = add(self.ball_pos, mul(v, DT))
        if p[2] < R_BALL:
            p = (p[0], p[1], R_BALL)
            if v[2] < -BOUNCE_SPEED:
                v = (f(v[0] * GRIP), f(v[1] * GRIP), f(f(-v[2]) * GROUND_BOUNCE))
                self.seen["bounce"] += 1
            else:
                v = (v[0], v[1], 0.0)
        self.ball_pos, self.ball_vel = p, v

    def ball_contacts(self):
        met = set()
        done = 0.0
        start, end = self.ball_start, self.ball_pos
        while True:
            best, best_t = None, None
            for i, b in enumerate(self.bodies):
                if i in met:
                    continue
                b_from = add(b.start, mul(sub(b.pos, b.start), done))
                t = first_contact(sub(start, b_from), sub(end, b.pos), D_BALL)
                if t is not None and (best is None or t < best_t):
                    best, best_t = i, t
            if best is None:
                break
            b = self.bodies[best]
            when = f(done + f(f(1 - done) * best_t))
            at = add(b.start, mul(sub(b.pos, b.start), when))
            p = add(start, mul(sub(end, start), best_t))
            r = sub(p, at)
            l = length(r)
            h = sqrt(max(f(f(D_BALL * D_BALL) - f(r[2] * r[2])), 0.0))
            flat = (r[0], r[1], 0.0)
            fl = hlength(flat)
            flat = mul(flat, f(1 / fl)) if fl > TINY else (b.sign, 0.0, 0.0)
            p = (f(at[0] + f(flat[0] * h)), f(at[1] + f(flat[1] * h)), p[2])
            n = mul(r, f(1 / l)) if l > TINY else flat
            c = dot(sub(self.ball_vel, b.vel), n)
            self.seen["ball meeting a body"] += 1
            if c < -9:
                self.seen["ball meeting a body faster than 9 m/s"] += 1
            if best_t == 0:
                self.seen["ball inside a body"] += 1
            if c < 0:
                j = f(f(f(-f(1 + BODY_BOUNCE)) * c) / f(f(1 / M_BALL) + f(1 / M_BODY)))
                self.ball_vel = add(self.ball_vel, mul(n, f(j / M_BALL)))
                b.vel = sub(b.vel, mul((n[0], n[1], 0.0), f(j / M_BODY)))
            met.add(best)
            self.last_toucher = b
            done = when
            start = p
            end = add(p, mul(self.ball_vel, f(DT * f(1 - done))))
        if len(met) > 1:
            self.seen["ball meeting two bodies in a step"] += 1
        self.ball_pos = end if end[2] >= R_BALL else (end[0], end[1], R_BALL)

    def post(self, b):
        ball = self.ball_pos
        t = first_contact(sub(b.start, ball), sub(b.pos, ball), D_BALL)
        if t is not None and t > 0:
            self.seen["body running into a laid ball"] += 1
            way = sub(b.pos, b.start)
            at = add(b.start, mul(way, t))
            out = (f(at[0] - ball[0]), f(at[1] - ball[1]), 0.0)
            l = hlength(out)
            if l <= TINY:
                b.pos, b.vel = at, ZERO
                return
            out = mul(out, f(1 / l))
            rest = mul(way, f(1 - t))
            k = dot(rest, out)
            if k < 0:
                rest = sub(rest, mul(out, k))
            b.pos = add(at, rest)
            k = dot(b.vel, out)
            if k < 0:
                b.vel = sub(b.vel, mul(out, k))
            return
        r = sub(ball, b.pos)
        l = length(r)
        if l >= D_BALL:
            return
        self.seen["body inside a laid ball"] += 1
        h = sqrt(f(f(D_BALL * D_BALL) - f(r[2] * r[2])))
        flat = (r[0], r[1], 0.0)
        fl = hlength(flat)
        flat = mul(flat, f(1 / fl)) if fl > TINY else (b.sign, 0.0, 0.0)
        b.pos = (f(ball[0] - f(flat[0] * h)), f(ball[1] - f(flat[1] * h)), b.pos[2])
        k = dot(b.vel, flat)
        if k > 0:
            b.vel = sub(b.vel, mul(flat, k))


# ---- The referee ---------------------------------------------------------------------

SET_PLAY_CYCLES, GOAL_PAUSE, FIRST_KICK_OFF, NEXT_KICK_OFF = 60, 30, 20, 10
REPEAT_CYCLES, MAX_REPEATS = 20, 2


def other(side):
    return "right" if side == "left" else "left"


def crossing(a, b, line):
    if a == b:
        return 1.0
    return clamp(f(f(line - a) / f(b - a)), 0.0, 1.0)


class Referee:
    def __init__(self, cycles, world):
        self.cycles, self.world = cycles, world
        self.cycle, self.in_mode = 0, 0
        self.mode = "BeforeKickOff"
        self.before_kick_off = FIRST_KICK_OFF
        self.kick_off_side = "left"
        self.score = {"left": 0, "right": 0}
        self.kick_in_side, self.kick_in_cycle, self.repeats = None, None, 0

    def set_mode(self, mode):
        self.mode, self.in_mode = mode, 0

    def may_kick(self, body):
        if self.mode == "PlayOn":
            return True
        if self.mode.startswith("KickOff_"):
            return self.mode == "KickOff_" + body.side.capitalize() and body.unum == 9
        if self.mode.startswith("KickIn_"):
            return self.mode == "KickIn_" + body.side.capitalize()
        return False

    def ball_fixed(self):
        return self.mode != "PlayOn"

    def on_kick(self):
        if self.mode == "GameOver":
            return
        if self.mode.startswith("KickIn_"):
            self.kick_in_side, self.kick_in_cycle = self.mode[7:].lower(), self.cycle
        else:
            self.kick_in_cycle, self.repeats = None, 0
        self.set_mode("PlayOn")

    def judge(self):
        self.cycle += 1
        self.in_mode += 1
        mode = self.mode
        if mode == "GameOver":
            return
        if mode == "BeforeKickOff":
            if self.in_mode >= self.before_kick_off:
                self.set_mode("KickOff_" + self.kick_off_side.capitalize())
        elif mode.startswith("KickOff_") or mode.startswith("KickIn_"):
            if self.in_mode >= SET_PLAY_CYCLES:
                self.repeats = 0
                self.set_mode("PlayOn")
        elif mode == "PlayOn":
            self.out_of_play()
        elif mode.startswith("Goal_"):
            if self.in_mode >= GOAL_PAUSE:
                self.world.place_ball(0.0, 0.0)
                self.before_kick_off = NEXT_KICK_OFF
                self.set_mode("BeforeKickOff")
        if self.cycle >= self.cycles:
            self.set_mode("GameOver")

    def out_of_play(self):
        w = self.world
        a, b = w.ball_start, w.ball_pos
        goal_line, side_line = f(HALF_LENGTH + R_BALL), f(HALF_WIDTH + R_BALL)
        toucher = w.last_toucher
        if abs(b[0]) > goal_line:
            sx = 1.0 if b[0] > 0 else -1.0
            t = crossing(a[0], b[0], f(sx * goal_line))
            y = f(a[1] + f(t * f(b[1] - a[1])))
            z = f(a[2] + f(t * f(b[2] - a[2])))
            defender = "right" if sx > 0 else "left"
            attacker = other(defender)
            if abs(y) < GOAL_HALF_WIDTH and z < GOAL_HEIGHT:
                self.score[attacker] += 1
                w.seen["goal"] += 1
                self.kick_in_cycle, self.repeats = None, 0
                w.ball_vel = ZERO
                self.kick_off_side = defender
                self.set_mode("Goal_" + attacker.capitalize())
                return
            sy = -1.0 if y < 0 else 1.0
            last = toucher.side if toucher else attacker
            if last == defender:
                self.award_kick_in(attacker, f(sx * HALF_LENGTH), f(sy * HALF_WIDTH))
            else:
                self.award_kick_in(defender, f(sx * f(HALF_LENGTH - GOAL_AREA)),
                                   f(sy * f(GOAL_HALF_WIDTH + GOAL_AREA)))
            return
        if abs(b[1]) > side_line:
            sy = 1.0 if b[1] > 0 else -1.0
            t = crossing(a[1], b[1], f(sy * side_line))
            x = clamp(f(a[0] + f(t * f(b[0] - a[0]))), -HALF_LENGTH, HALF_LENGTH)
            taker = other(toucher.side) if toucher else ("left" if x < 0 else "right")
            self.award_kick_in(taker, x, f(sy * HALF_WIDTH))

    def award_kick_in(self, side, x, y):
        repeat = (self.kick_in_cycle is not None and self.kick_in_side == side and
                  self.cycle - self.kick_in_cycle <= REPEAT_CYCLES)
        self.repeats = self.repeats + 1 if repeat else 0
        if self.repeats > MAX_REPEATS:
            side, self.repeats = other(side), 0
            self.world.seen["kick-in given to the other team"] += 1
        self.kick_in_cycle = None
        self.world.place_ball(x, y)
        self.world.seen["kick-in"] += 1
        self.set_mode("KickIn_" + side.capitalize())


# ---- A match ---------------------------------------------------------------------------

NUMBER = r"(-?[0-9.]+(?:e-?[0-9]+)?)"
COMMANDS = {
    "create": re.compile(r"A\(create\)$"),
    "init": re.compile(r"A\(init \(unum (\d+)\) \(teamname (\S+)\)\)$"),
    "beam": re.compile(r"A\(beam %s %s %s\)$" % (NUMBER, NUMBER, NUMBER)),
    "drive": re.compile(r"A\(drive %s %s %s\)$" % (NUMBER, NUMBER, NUMBER)),
    "kick": re.compile(r"A\(kick %s %s\)$" % (NUMBER, NUMBER)),
}


class Agent:
    def __init__(self, side, unum):
        self.side, self.unum = side, unum
        self.created, self.body = False, None


class Model:
    """A match of `players` a side over `cycles` cycles, in which agent
    (side, unum) sent commands[(side, unum)][C] in the turn of cycle C."""

    def __init__(self, players, cycles, commands):
        self.seen = collections.Counter()
        self.world = World(self.seen)
        self.referee = Referee(cycles, self.world)
        self.cycles = cycles
        self.commands = commands
        self.agents = [Agent(side, unum) for side in ("left", "right") for unum in range(1, players + 1)]
        self.lines, self.kicks = [], []

    def run(self):
        self.record()
        for cycle in range(self.cycles):
            kicks = {}
            for agent in self.agents:
                for text in self.commands.get((agent.side, agent.unum), {}).get(cycle, []):
                    self.apply(agent, text, kicks)
            self.settle_kicks(cycle, kicks)
            self.world.step(self.referee.ball_fixed())
            self.referee.judge()
            self.record()

    def apply(self, agent, text, kicks):
        for name, pattern in COMMANDS.items():
            m = pattern.match(text)
            if m:
                break
        else:
            return  # say, or anything else: nothing happens
        if name == "create":
            agent.created = True
        elif name == "init":
            if agent.body is None and agent.created:
                x = f(-agent_sign(agent) * f(2 + f(4 * agent.unum)))
                agent.body = Body(agent.side, agent.unum, x, f(-(HALF_WIDTH + 2)))
                self.world.bodies.append(agent.body)
        elif agent.body is None:
            return
        elif name == "beam":
            if self.referee.mode == "BeforeKickOff":
                s = agent_sign(agent)
                x = clamp(f(float(m.group(1))), -HALF_LENGTH, 0.0)
                y = clamp(f(float(m.group(2))), -HALF_WIDTH, HALF_WIDTH)
                agent.body.teleport(f(s * x), f(s * y))
        elif name == "drive":
            s = agent_sign(agent)
            d = (f(f(float(m.group(1))) * s), f(f(float(m.group(2))) * s), 0.0)
            l = hlength(d)
            if l > MAX_DRIVE:
                d = mul(d, f(MAX_DRIVE / l))
            agent.body.drive = d
        elif name == "kick":
            if agent in kicks:
                self.seen["second kick in a turn"] += 1
            kicks[agent] = (f(float(m.group(1))), f(float(m.group(2))))

    def settle_kicks(self, cycle, kicks):
        best, best_distance = None, None
        for agent in self.agents:  # in the order of the turn
            if agent not in kicks or not self.referee.may_kick(agent.body):
                continue
            distance = length(sub(self.world.ball_pos, agent.body.pos))
            if distance > KICK_REACH:
                continue
            if best is None or distance < best_distance:
                best, best_distance = agent, distance
        if best is None:
            return
        body = best.body
        pos, ball = body.pos, self.world.ball_pos
        angle, power = self.world.kick(body, *kicks[best])
        self.seen["kick"] += 1
        self.kicks.append({"cycle": cycle, "side": body.side, "unum": body.unum, "pos": [pos[0], pos[1]],
                           "ball": list(ball), "power": power, "angle": angle})
        self.referee.on_kick()

    def record(self):
        w, r = self.world, self.referee
        self.lines.append({
            "cycle": r.cycle, "mode": r.mode, "score": [r.score["left"], r.score["right"]],
            "ball": list(w.ball_pos),
            "left": [[b.unum, b.pos[0], b.pos[1]] for b in w.bodies if b.side == "left"],
            "right": [[b.unum, b.pos[0], b.pos[1]] for b in w.bodies if b.side == "right"],
        })


def agent_sign(agent):
    return 1.0 if agent.side == "left" else -1.0
