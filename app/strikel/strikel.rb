# Builds the agent's scene. The agent runs this once at start-up, before it
# reads its command line. A copy in ~/.vornhal/strikel.rb takes precedence,
# and a script named by the environment variable STRIKEL_SCRIPT comes before
# both (STRIKEL_SCRIPT=path/to/script.rb build/strikel ...).

# Errors to standard error; debug lines nowhere. To follow the agent's
# reasoning line by line, use instead:  log 'stderr', :debug, :error
log 'stderr', :error

# The link and the world model must exist before the behaviour, which looks
# them up when it is linked into the tree.
new 'CommServer', '/sys/CommServer'
new 'WorldModel', '/sys/WorldModel'
new 'KickNRun', '/sys/Behavior'

# The team's shape. Once the world model exists, its line-ups can be changed
# by calling its functions on its node:
#
#   wm = node '/sys/WorldModel'
#   wm.set_formation formation, unum, x, y, attraction_x, attraction_y,
#                    min_x, max_x, behind_ball
#   wm.set_kickoff_position unum, x, y
#
# or, naming the function in a string, call '/sys/WorldModel', 'set_formation', ...
# Formation 1 is where each uniform number beams before kick-off (only its x
# and y count; set_kickoff_position sets them), formation 3 the line-up of
# open play: a player who does not go for the ball heads for
#   x = x + ball x * attraction_x, then no further than the ball if behind_ball,
#       then kept within min_x to max_x;
#   y = y + ball y * attraction_y.
# Metres in the own team's frame: the own goal at x = -52.5, the opponents'
# at 52.5, y across. Numbers are taken as float literals in the built-in
# tables would be. x, min_x and max_x must lie within -56.5 to 56.5, y within
# -38 to 38, the attractions within -2 to 2, and min_x not above max_x; a
# call that breaks a rule, names an unknown function or passes the wrong
# number or kind of arguments is reported as an error with its line, changes
# nothing and answers false, and the script goes on.
#
# The play's numbers (aim points, pass distances, kick angles and powers,
# drive forces, who takes the kick-off, ...) are set the same way on the
# behaviour's node; docs/play.md lists every name with its default, unit
# and range, and the same rules for errors hold:
#
#   play = node '/sys/Behavior'
#   play.set_play 'kick_angle_back', 25
#   play.set_play 'shoot_distance', 22.5
#
# scripts/tune searches these numbers and writes the best it finds as a
# script like this one.
#
# examples/keeper.rb keeps the goalkeeper (uniform number 1) in goal.
