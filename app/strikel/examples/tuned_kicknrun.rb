# The shipped scene as scripts/tune tuned it, keeping the built-in play
# (KickNRun): the numbers of that play that did best against the shipped
# team in a search, on a line-up with the goalkeeper in goal and two
# forwards up the field. The stronger tuned team is examples/tuned.rb.
#
# Found on the 2-core development machine, shared with other work, in 58
# minutes (87 trials of 12 matches, 1044 matches), with
#     nice -n 10 scripts/tune --space tools/tune/forward.json --trials 100 \
#         --seeds 6 --cycles 1500 --players 11 --jobs 2 --validate-seeds 0
# stopped after 87 trials (the same command goes on with the study): every
# trial played seeds 1 to 6, each twice with the sides swapped, 11 against
# 11, 1500 cycles, against the shipped team (build/strikel); this is the
# best trial, number 74, +0.42 goals a match in the search. The line-up is
# the search's scene (tools/tune/forward.rb), chosen by hand; the numbers
# set with set_play are the search's, as it wrote them in best.rb. Measured
# again on seeds it never played, full length, in docs/tuning.md.
#
# Use it like any init script: for one team of a match, or a league,
#     build/matchsim --left-agent "env STRIKEL_SCRIPT=app/strikel/examples/tuned_kicknrun.rb build/strikel"
#     scripts/league --a "env STRIKEL_SCRIPT=app/strikel/examples/tuned_kicknrun.rb build/strikel" --b build/strikel
# or for every agent you start, as the per-user script:
#     mkdir -p ~/.vornhal && cp app/strikel/examples/tuned_kicknrun.rb ~/.vornhal/strikel.rb
# docs/play.md tells what each number means.

log 'stderr', :error

new 'CommServer', '/sys/CommServer'
new 'WorldModel', '/sys/WorldModel'
new 'KickNRun', '/sys/Behavior'

# The line-up (see examples/keeper.rb and the comments of strikel.rb): the
# goalkeeper one to four metres off its goal line, following the ball
# across the goal mouth, and in goal before kick-off; the wide forwards,
# 10 and 11, from 20 to 44 m up the field and 9 m either side of the
# middle, where the team's long kicks come down.
wm = node '/sys/WorldModel'
wm.set_formation 3, 1, -50, 0, 0.03, 0.1, -52, -47, false
wm.set_kickoff_position 1, -51, 0
wm.set_formation 3, 10, 30, 9, 0.3, 0.2, 20, 44, false
wm.set_formation 3, 11, 30, -9, 0.3, 0.2, 20, 44, false

# The play's numbers of trial 74, as the search wrote them; the built-in
# play's in brackets. Aim points at y 4.5, -4.5 and -4.2 (3, -3, -3; the
# posts stand at +-3.66); the ball played at the aim from 24 m of it on
# (15); a pass to a mate not more than 0.6 m behind (5 m ahead) and 16 to
# 20 m away (10 to 20), led by 12.6 m (5); kicks at 29 degrees behind x = 5,
# 34 up to x = 31 and 5 beyond (30, 20, 10; zones at 0 and 25), power 100
# throughout; the run to the ball at 86 (100), the last steps at 33 (20),
# braking at 59 (80) above 0.28 m a message (0.2); back to its place at 48
# (30) once more than 0.25 m per metre from the ball plus 0.9 m away (0.1,
# 1.5); own kick-ins played to (14, 1.3) instead of the centre.
play = node '/sys/Behavior'
play.set_play 'aim_y_1', 4.49424
play.set_play 'aim_y_2', -4.54813
play.set_play 'aim_y_3', -4.22629
play.set_play 'shoot_distance', 24.253
play.set_play 'pass_ahead', -0.558856
play.set_play 'pass_min', 16.0035
play.set_play 'pass_max', 20.3945
play.set_play 'pass_lead', 12.6112
play.set_play 'kick_zone_mid', 4.96147
play.set_play 'kick_zone_front', 31.23
play.set_play 'kick_angle_back', 29.0197
play.set_play 'kick_angle_mid', 33.7898
play.set_play 'kick_angle_front', 4.89899
play.set_play 'approach_distance', 0.485164
play.set_play 'brake_distance', 0.398526
play.set_play 'brake_speed', 0.281558
play.set_play 'drive_approach', 86.0161
play.set_play 'drive_brake', 59.1771
play.set_play 'drive_slow', 33.1646
play.set_play 'drive_back', 48.2149
play.set_play 'stray_slope', 0.245172
play.set_play 'stray_base', 0.909837
play.set_play 'kickin_aim_x', 13.9701
play.set_play 'kickin_aim_y', 1.3239
