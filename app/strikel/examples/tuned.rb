# The stronger play, Striker, as scripts/tune tuned it: Striker's numbers
# that did best against the shipped team and the untuned Striker
# (examples/striker.rb) in a search.
#
# Found on the 2-core development machine in 64 minutes (251 trials of 16
# matches, 4,016 matches), with
#     nice -n 5 scripts/tune --space tools/tune/striker.json --trials 400 \
#         --seeds 4 --cycles 1500 --players 11 --jobs 2 --validate-seeds 0 \
#         --opponent build/strikel \
#         --opponent "env STRIKEL_SCRIPT=app/strikel/examples/striker.rb build/strikel"
# stopped after 251 trials (the same command goes on with the study): every
# trial played seeds 1 to 4, each twice with the sides swapped, 11 against
# 11, 1500 cycles, against both; this is the best trial, number 178, +2.62
# goals a match in the search (the untuned Striker, trial 0, +1.56). Played
# again full length on seeds 101 to 120, which the search never played
# (docs/tuning.md): +7.60 a match against the shipped team, +6.83 against
# examples/chaser.py, +1.65 against the untuned Striker.
#
# Use it like any init script: for one team of a match, or a league,
#     build/matchsim --left-agent "env STRIKEL_SCRIPT=app/strikel/examples/tuned.rb build/strikel"
#     scripts/league --a "env STRIKEL_SCRIPT=app/strikel/examples/tuned.rb build/strikel" --b build/strikel
# or for every agent you start, as the per-user script:
#     mkdir -p ~/.vornhal && cp app/strikel/examples/tuned.rb ~/.vornhal/strikel.rb
# docs/play.md tells what each number means ("Striker's numbers").

log 'stderr', :error

new 'CommServer', '/sys/CommServer'
new 'WorldModel', '/sys/WorldModel'
new 'Striker', '/sys/Behavior'

# The numbers of trial 178, as the search wrote them; Striker's defaults in
# brackets. The two that mattered most in the search (Optuna's fANOVA): a
# goal is worth 166 points (100), and the line-up follows the ball along
# the field by 0.80 m a metre (0.55), across by 0.46 (0.3), pushed 17 m up
# when the own side has the ball (8). Team mates are taken to react in 2.6
# steps (1), opponents in 1.1 (2); the player on the ball kicks from 0.71 m
# (0.78), goes round it for 22 points more (3) and kicks at once only when
# an opponent is at the ball already (0.19 steps; 4); the one going for the
# ball keeps going unless a mate is 5.4 steps quicker (2); the goalkeeper
# stands 3.1 m out (1.5) and goes for balls behind x = -34 (-38).
play = node '/sys/Behavior'
play.set_play 'kick_reach', 0.707665
play.set_play 'mate_delay', 2.61148
play.set_play 'opponent_delay', 1.05116
play.set_play 'value_goal', 165.804
play.set_play 'goal_margin', 0.132782
play.set_play 'value_progress', 0.898958
play.set_play 'value_near_goal', 2.91811
play.set_play 'shot_range', 39.5127
play.set_play 'value_safety', 3.49332
play.set_play 'value_lost', 59.7976
play.set_play 'value_out', 11.0994
play.set_play 'reposition_gain', 21.9963
play.set_play 'pressure_steps', 0.19051
play.set_play 'chase_hysteresis', 5.39466
play.set_play 'keeper_out', 3.06553
play.set_play 'keeper_zone_x', -34.0711
play.set_play 'attract_x', 0.796029
play.set_play 'attract_y', 0.460485
play.set_play 'attack_shift', 17.4185
play.set_play 'setplay_patience', 33.4779
