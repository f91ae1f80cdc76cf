#!/bin/bash
# Fails when a plug-in library exports any symbol besides GetPlugIn.
set -u
dir=$1
status=0
count=0
for lib in "$dir"/*.so; do
  count=$((count + 1))
  symbols=$(nm -D --defined-only "$lib" | awk '{print $3}' | sort -u)
  if [ "$symbols" != "GetPlugIn" ]; then
    echo "FAIL: $(basename "$lib") exports:"; echo "$symbols" | head -20
    status=1
  else
    echo "ok: $(basename "$lib") exports only GetPlugIn"
  fi
done
[ $count -ge 6 ] || { echo "FAIL: expected the four deliverables and the peers, found $count libraries"; status=1; }
exit $status
