#!/usr/bin/env python3
"""Inflates a raw deflate stream (no zlib header) with Python's zlib and
compares it with the original. The stream must end exactly at the file's
end: no unused bytes, no missing final block.

usage: inflate_check.py COMPRESSED ORIGINAL   (exit 0 and "ok", else the reason)
"""
import sys
import zlib


def main():
    compressed = open(sys.argv[1], "rb").read()
    original = open(sys.argv[2], "rb").read()
    inflater = zlib.decompressobj(-15)
    try:
        out = inflater.decompress(compressed) + inflater.flush()
    except zlib.error as error:
        print("invalid stream:", error)
        return 1
    if not inflater.eof:
        print("stream has no final block")
        return 1
    if inflater.unused_data:
        print("unused bytes after the stream:", len(inflater.unused_data))
        return 1
    if out != original:
        print("content differs: %d bytes back, %d expected" % (len(out), len(original)))
        return 1
    print("ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
