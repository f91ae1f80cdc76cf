#!/bin/bash
# Fails when a parameterised case lists its parameter as GoogleTest's byte dump:
# a failing case must say what it tried, so every case type has a PrintTo.
set -u
status=0
for binary in "$@"; do
  dumps=$("$binary" --gtest_list_tests | grep "byte object")
  if [ -n "$dumps" ]; then
    echo "FAIL: $(basename "$binary") lists cases as byte dumps:"; echo "$dumps" | head -10
    status=1
  else
    echo "ok: $(basename "$binary")"
  fi
done
exit $status
