#!/bin/sh
# Checks what the build delivers besides the program's behaviour: the expat
# API exported from the agent, and the class-object units as object files
# that define their class objects and leave the node classes and the
# framework's Class to the program they are linked into.
set -u
build=${1:?usage: check_deliverables.sh BUILD_DIR}
failed=0
fail() { echo "FAIL: $*"; failed=1; }

for symbol in XML_ParserCreate XML_Parse XML_ParserFree; do
  nm -D --defined-only "$build/strikel" | grep -q " T $symbol\$" || fail "strikel does not export $symbol"
done

for unit in commserver:CommServer worldmodel:WorldModel behavior:Behavior soccer:Soccer kicknrun:KickNRun \
            striker:Striker; do
  file=$build/objects/${unit%%:*}_c.o
  class=${unit#*:}
  [ -f "$file" ] || { fail "$file missing"; continue; }
  readelf -h "$file" | grep -q "REL (Relocatable file)" || fail "$file is not a relocatable object"
  defined=$(nm -C --defined-only "$file")
  undefined=$(nm -C --undefined-only "$file")
  for needed in "Class_$class::DefineClass()" "Class_$class::~Class_$class()" \
                "vtable for Class_$class" "typeinfo for Class_$class"; do
    echo "$defined" | grep -qF "$needed" || fail "$file does not define $needed"
  done
  if [ "$class" != Soccer ]; then
    echo "$defined" | grep -qF "Class_$class::CreateInstance() const" || fail "$file does not define CreateInstance"
    echo "$undefined" | grep -qF "$class::$class()" || fail "$file does not refer to $class::$class()"
  else
    echo "$defined" | grep -qF "CreateInstance" && fail "$file overrides CreateInstance"
  fi
  echo "$defined" | grep -qE " $class::$class\(| kelvane::Class::Class\(" && fail "$file defines a constructor it must only use"
  echo "$undefined" | grep -qF "kelvane::Class::" || fail "$file does not refer to kelvane::Class"
done

[ $failed -eq 0 ] && echo "deliverables ok"
exit $failed
