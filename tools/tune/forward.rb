# The scene scripts/tune plays with tools/tune/forward.json: the shipped
# scene with the goalkeeper in goal (as examples/keeper.rb) and the two wide
# forwards, 10 and 11, moved up to the opponents' penalty area, where the
# team's long kicks come down. The search adds the play's numbers to it.

log 'stderr', :error

new 'CommServer', '/sys/CommServer'
new 'WorldModel', '/sys/WorldModel'
new 'KickNRun', '/sys/Behavior'

wm = node '/sys/WorldModel'
wm.set_formation 3, 1, -50, 0, 0.03, 0.1, -52, -47, false
wm.set_kickoff_position 1, -51, 0
wm.set_formation 3, 10, 30, 9, 0.3, 0.2, 20, 44, false
wm.set_formation 3, 11, 30, -9, 0.3, 0.2, 20, 44, false
