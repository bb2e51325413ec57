# The shipped scene with the Striker play instead of KickNRun.
#
# Striker predicts the ball with matchsim's own law (flight, bounce, roll),
# works out when every player, team mate or opponent, can reach it, and
# sends the quickest of its side to the ball. That player simulates kicks in
# the direction the ball lies (several heights and powers) against every
# player's reach and takes the best: a shot nobody stops, a pass a team mate
# gets first, a clearance; or it goes round the ball to a better side.
# Number 1 keeps goal; the others hold places that follow the ball.
#
# Use it for a whole team by copying it over the per-user script:
#     mkdir -p ~/.vornhal && cp app/strikel/examples/striker.rb ~/.vornhal/strikel.rb
# or for one agent only (one team of a match, for example) by naming it in
# the environment, which comes before every other place:
#     STRIKEL_SCRIPT=app/strikel/examples/striker.rb build/strikel --unum 1 ...

log 'stderr', :error

new 'CommServer', '/sys/CommServer'
new 'WorldModel', '/sys/WorldModel'
# The one line that chooses the play: 'KickNRun' is the built-in one.
new 'Striker', '/sys/Behavior'

# Striker's numbers are set like KickNRun's, by name on the behaviour's
# node; docs/play.md lists them with defaults, units and ranges. The
# defaults are the numbers measured in the README. For example:
#
#   play = node '/sys/Behavior'
#   play.set_play 'keeper_out', 2
#   play.set_play 'reposition_gain', 20
