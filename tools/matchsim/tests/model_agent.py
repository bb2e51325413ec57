#!/usr/bin/env python3
"""The agent of the model test (protocol_model_test.py): the example chaser
(examples/chaser.py), changed so that a short match brings every rule of the
ball into play, and printing every command it sends with its cycle
("cmd 37 A(drive 100 0 0)") so that a model of the simulator can play the
match again from what the agents sent.

    model_agent.py EXAMPLES_DIR --teamname NAME --unum K

By uniform number: 1 chases the ball and kicks it, at every angle, also
during the other team's set plays (where the kick does not count and the
run ends at the laid ball), sometimes trapping the ball with a power-0 kick
and sometimes sending two kicks in one turn; 2 stands in the way of the
kicks, in front of its own goal; 3 runs along the middle of the field, to 20
m into each half and back, through everybody and through the ball laid for a
kick-off. Before a kick-off 1 beams into the ball and 3 into 2.
"""

import sys

sys.path.insert(0, sys.argv[1])
import chaser  # noqa: E402  (found through the path above)

ANGLES = (0.0, 20.0, 45.0, 10.0, 30.0)


class Player(chaser.Player):
    def __init__(self, team, unum):
        super().__init__(team, unum)
        self.kicks = 0
        self.running = 1.0

    def think(self, text):
        """The commands that answer one sensation, each printed with the
        cycle of the sensation."""
        state = chaser.named(chaser.parse_lists(text[1:]), "GameState") or []
        cycle = round(float((chaser.named(state, "time") or ["0"])[0]) * 10)
        commands = self.decide(text)
        for command in commands:
            print("cmd %d %s" % (cycle, command))
        return commands

    def decide(self, text):
        self.sensations += 1
        if self.sensations == 1:  # create and init in one turn
            return ["A(create)", "A(init (unum %d) (teamname %s))" % (self.unum, self.team)]
        s = chaser.Sensation(text)
        if s.side not in ("left", "right") or not s.has_vision:
            return []
        me = self.locate(s)
        if s.mode == "BeforeKickOff":
            # 1 inside the ball and 3 inside 2, to be pushed out.
            home = {1: (-0.2, 0.1), 2: (-7.0, -0.1), 3: (-6.8, -0.1)}[self.unum]
            return ["A(beam %.3f %.3f 0)" % home, "A(drive 0 0 0)"]
        if me is None or s.ball is None:
            return ["A(drive 0 0 0)"]
        if self.unum == 2:
            return ["A(drive 0 0 0)"]
        if self.unum == 3:
            if abs(me[0]) > 20.0 and me[0] * self.running > 0:
                self.running = -self.running
            return ["A(drive %.1f 0 0)" % (100.0 * self.running)]
        return self.chase(s, me)

    def chase(self, s, me):
        commands = super().chase(s, me)
        if not commands[0].startswith("A(kick"):
            return commands
        self.kicks += 1
        kick = "A(kick %.1f 100)" % ANGLES[self.kicks % len(ANGLES)]
        if self.kicks % 4 == 1:
            return [kick, "A(kick 0 0)"]  # the second counts: a trap
        if self.kicks % 4 == 2:
            return ["A(kick 0 0)", kick]
        return [kick]


if __name__ == "__main__":
    sys.exit(chaser.main(sys.argv, Player))
