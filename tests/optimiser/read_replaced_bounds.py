#!/usr/bin/env python3
"""Reads the 'AQMp' records of a saved vdphost document, independently of the
code that wrote them, and prints one JSON object per tagged item:
{"item": uid, "path": "...", "bounds": [[l, t, r, b], ...]}.

The item's tag data is stored as the optimiser's plug-in data (hex); its blob
is the last part: big-endian payload length P, version 1, then records of
{big-endian n, tag, n bytes}. The 'AQMp' data holds a zero-terminated path in
1,024 bytes and then little-endian 16.16 bounds, four per item."""
import json
import struct
import sys

TAG_DATA_KEY = "0x11B809"


def items(node):
    if isinstance(node, dict):
        if "id" in node and "class" in node:
            yield node
        for value in node.values():
            yield from items(value)
    elif isinstance(node, list):
        for value in node:
            yield from items(value)


def blob_of(data):
    # The blob ends the stored form; its first field tells its length.
    for start in range(len(data) - 8, -1, -1):
        (payload,) = struct.unpack_from(">I", data, start)
        if payload + 8 == len(data) - start and struct.unpack_from(">I", data, start + 4)[0] == 1:
            return data[start:]
    return None


def records(blob):
    (payload,) = struct.unpack_from(">I", blob, 0)
    at = 8
    while at < 8 + payload:
        n, tag = struct.unpack_from(">I4s", blob, at)
        yield tag, blob[at + 8:at + 8 + n]
        at += 8 + n


def main():
    document = json.load(open(sys.argv[1]))
    for item in items(document):
        hexdata = item.get("plugInData", {}).get(TAG_DATA_KEY)
        if not hexdata:
            continue
        blob = blob_of(bytes.fromhex(hexdata))
        if blob is None:
            continue
        for tag, data in records(blob):
            if tag != b"AQMp":
                continue
            path = data[:1024].split(b"\0", 1)[0].decode("utf-8")
            bounds = [[v / 65536 for v in struct.unpack_from("<4i", data, 1024 + 16 * i)]
                      for i in range((len(data) - 1024) // 16)]
            print(json.dumps({"item": item["id"], "length": len(data), "path": path, "bounds": bounds}))


if __name__ == "__main__":
    main()
