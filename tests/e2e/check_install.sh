#!/bin/sh
# Installs the build into a fresh prefix and plays a match with what was
# installed and nothing else: from another folder, with an empty home, no
# STRIKEL_SCRIPT and the build not on the PATH. matchsim must start the
# installed strikel, and strikel must find the init script installed with it.
# Then the same once the installation has been moved elsewhere.
set -u
build=${1:?usage: check_install.sh BUILD_DIR [CMAKE]}
cmake=${2:-cmake}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
fail() { echo "FAIL: $*"; failed=1; }

if ! "$cmake" --install "$build" --prefix "$work/prefix" > "$work/install.log" 2>&1; then
  cat "$work/install.log"
  echo "FAIL: cmake --install $build did not succeed"
  exit 1
fi
for file in bin/strikel bin/matchsim share/strikel/strikel.rb share/strikel/examples/keeper.rb \
            share/strikel/examples/striker.rb share/strikel/examples/tuned.rb \
            share/strikel/examples/tuned_kicknrun.rb \
            share/strikel/viewer.html share/doc/strikel/protocol.md share/doc/strikel/replay.md \
            share/doc/strikel/replay.schema.json share/doc/strikel/examples/chaser.py; do
  [ -f "$work/prefix/$file" ] || fail "$file was not installed"
done

# Plays 2 against 2 with the installation at $1, in a folder of its own.
play() {
  rm -rf "$work/elsewhere" "$work/home"
  mkdir "$work/elsewhere" "$work/home"
  (cd "$work/elsewhere" && env -i HOME="$work/home" PATH=/usr/bin:/bin \
     "$1/bin/matchsim" --players 2 --cycles 300 --quiet --json) > "$work/out" 2> "$work/err"
  status=$?
  [ $status -eq 0 ] || fail "matchsim of $1 ended with status $status: $(cat "$work/err")"
  grep -q '"crashed":0,' "$work/out" || fail "agents of $1 crashed: $(cat "$work/out" "$work/err")"
  grep -q '"kicks":\[0,0\]' "$work/out" && fail "nobody kicked with $1: $(cat "$work/out")"
  [ -z "$(ls -A "$work/elsewhere")" ] || fail "matchsim of $1 left files behind: $(ls -A "$work/elsewhere")"
}
play "$work/prefix"
mv "$work/prefix" "$work/moved"
play "$work/moved"

[ $failed -eq 0 ] && echo "install ok"
exit $failed
