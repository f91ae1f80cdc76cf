#!/bin/bash
# Fails when the driver library needs a compression library or imports a
# compression routine: its zip container compresses with its own deflate.
# (The print system's client library, loaded when a job is printed, may use
# one of its own; that is not the driver's, so only the driver's direct needs
# and imports count.)
set -u
lib=$1
status=0
needed=$(readelf -d "$lib" | awk '/NEEDED/ {print $5}' | tr -d '[]')
for name in $needed; do
  case "$name" in
    libz.so*|libdeflate.so*|libzstd.so*|liblzma.so*|libbz2.so*|libminizip.so*|libzip.so*)
      echo "FAIL: $(basename "$lib") needs $name"; status=1 ;;
  esac
done
imports=$(nm -D --undefined-only "$lib" | awk '{print $2}' | sed 's/@.*//')
bad=$(echo "$imports" | grep -E '^(deflate|inflate|compress|uncompress|crc32|adler32|gz|zlib|libdeflate_|ZSTD_|lzma_|BZ2_)' || true)
if [ -n "$bad" ]; then
  echo "FAIL: $(basename "$lib") imports:"; echo "$bad"; status=1
fi
[ $status -eq 0 ] && echo "ok: $(basename "$lib") needs and imports no compression library (needs: $(echo $needed))"
exit $status
