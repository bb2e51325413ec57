#!/bin/bash
# The baseline agent as the league's floors use it: without --body it gets
# the game state alone; with --body it joins the match under the name and
# number matchsim gives it and from then on gets the full sensations.
set -u
build=${1:?usage: check_minimal_agent.sh BUILD_DIR}
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT
failed=0
fail() { echo "FAIL: $*"; failed=1; }

agent=$build/bench/minimal_agent
result=$("$build/matchsim" --players 2 --cycles 20 --json --logs "$logs" \
  --left-agent "$agent --body" --right-agent "$agent" 2>/dev/null | tail -n 1)
case "$result" in
  *'"crashed":0,'*) ;;
  *) fail "an agent was put out or the match failed: $result" ;;
esac
for unum in 1 2; do
  left=$(gzip -dc "$logs/Vantrel_$unum.log.gz" | grep -c '(Vision')
  right=$(gzip -dc "$logs/Kordane_$unum.log.gz" | grep -c '(Vision')
  # Vision from the turn after the one that asked for the body.
  [ "$left" -ge 18 ] || fail "Vantrel $unum with --body saw $left visions in 20 cycles"
  [ "$right" -eq 0 ] || fail "Kordane $unum without --body saw $right visions"
  gzip -dc "$logs/Vantrel_$unum.log.gz" | grep -q "(unum $unum) (team left)" ||
    fail "Vantrel $unum was not told its number and side"
done
[ "$failed" = 0 ] && echo "minimal_agent: both ways as expected"
exit "$failed"
