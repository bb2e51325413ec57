# The shipped scene with a goalkeeper who stays in goal.
#
# In the built-in play-on line-up (formation 3) uniform number 1 has no pull
# towards the ball and both bounds of its x at 0, so the goalkeeper stands on
# the centre spot. This script gives it a place in front of its own goal
# instead, following the ball across the goal mouth.
#
# Use it for a whole team by copying it over the per-user script:
#     mkdir -p ~/.vornhal && cp app/strikel/examples/keeper.rb ~/.vornhal/strikel.rb
# or for one agent only (one team of a match, for example) by naming it in
# the environment, which comes before every other place:
#     STRIKEL_SCRIPT=app/strikel/examples/keeper.rb build/strikel --unum 1 ...

log 'stderr', :error

new 'CommServer', '/sys/CommServer'
new 'WorldModel', '/sys/WorldModel'
new 'KickNRun', '/sys/Behavior'

# The world model's functions are called on its node once it exists:
#   set_formation formation, unum, x, y, attraction_x, attraction_y,
#                 min_x, max_x, behind_ball
#   set_kickoff_position unum, x, y
# Co-ordinates are metres in the own team's frame: the own goal line at
# x = -52.5, the goal mouth from y = -3.66 to 3.66. In play the player's
# place is x = x + ball x * attraction_x, kept within min_x to max_x, and
# y = y + ball y * attraction_y.
wm = node '/sys/WorldModel'

# Two and a half metres off the goal line while the ball is at the centre
# spot, out to four as the ball goes up the field, back to one as it comes
# deep into the own half (x = -50 + ball x * 0.03; the bounds, -52 and -47,
# only catch a ball reported far off the field). Across the goal a tenth of
# the ball's y, so that a ball on the touch line (y = 34) still has the
# keeper inside the posts.
wm.set_formation 3, 1, -50, 0, 0.03, 0.1, -52, -47, false

# Before kick-off, stand in the middle of the goal.
wm.set_kickoff_position 1, -51, 0
