#!/usr/bin/env python3
"""Reads a zip container with its own parser and prints every header field
as JSON, then lets Python's zipfile test and extract it. Shares nothing with
the writer: the layouts here are those of the zip application note.

usage: zip_headers.py CONTAINER [EXTRACT_FOLDER]
Entries are extracted by index (file "0", "1", ...) so same-named ones stay apart.
"""
import json
import os
import struct
import sys
import zipfile


def extended_time(extra):
    """The 0x5455 field of an extra block: its size, flags and times."""
    at = 0
    while at + 4 <= len(extra):
        ident, size = struct.unpack_from("<HH", extra, at)
        data = extra[at + 4:at + 4 + size]
        if ident == 0x5455:
            times = [struct.unpack_from("<i", data, 1 + 4 * i)[0] for i in range((size - 1) // 4)]
            return {"size": size, "flags": data[0], "times": times}
        at += 4 + size
    return None


def main():
    path = sys.argv[1]
    data = open(path, "rb").read()
    end_at = data.rfind(b"PK\x05\x06")
    if end_at < 0:
        print(json.dumps({"error": "no end record"}))
        return 1
    (sig, disk, cd_disk, on_disk, count, cd_size, cd_offset, comment_len) = struct.unpack_from(
        "<IHHHHIIH", data, end_at)
    result = {
        "fileSize": len(data),
        "end": {"at": end_at, "disk": disk, "directoryDisk": cd_disk, "entriesOnDisk": on_disk,
                "entries": count, "directorySize": cd_size, "directoryOffset": cd_offset,
                "commentLength": comment_len},
        "entries": [],
    }
    at = cd_offset
    for _ in range(count):
        (sig, made_by, needed, flags, method, dos_time, dos_date, crc, csize, usize, name_len, extra_len,
         comment_len, disk_start, internal, external, local_offset) = struct.unpack_from(
             "<IHHHHHHIIIHHHHHII", data, at)
        name = data[at + 46:at + 46 + name_len]
        extra = data[at + 46 + name_len:at + 46 + name_len + extra_len]
        central = {"signature": sig, "madeBy": made_by, "needed": needed, "flags": flags, "method": method,
                   "dosTime": dos_time, "dosDate": dos_date, "crc": crc, "compressedSize": csize,
                   "uncompressedSize": usize, "nameLength": name_len, "extraLength": extra_len,
                   "commentLength": comment_len, "diskStart": disk_start, "internal": internal,
                   "external": external, "localOffset": local_offset, "extra": extended_time(extra)}
        at += 46 + name_len + extra_len + comment_len
        (lsig, lneeded, lflags, lmethod, ltime, ldate, lcrc, lcsize, lusize, lname_len,
         lextra_len) = struct.unpack_from("<IHHHHHIIIHH", data, local_offset)
        lname = data[local_offset + 30:local_offset + 30 + lname_len]
        lextra = data[local_offset + 30 + lname_len:local_offset + 30 + lname_len + lextra_len]
        data_at = local_offset + 30 + lname_len + lextra_len
        local = {"signature": lsig, "needed": lneeded, "flags": lflags, "method": lmethod, "dosTime": ltime,
                 "dosDate": ldate, "crc": lcrc, "compressedSize": lcsize, "uncompressedSize": lusize,
                 "nameLength": lname_len, "extraLength": lextra_len, "sameName": lname == name,
                 "extra": extended_time(lextra), "dataAt": data_at,
                 "firstBytes": data[data_at:data_at + min(lcsize, 8)].hex()}
        result["entries"].append({"name": name.decode("cp437"), "central": central, "local": local})
    with zipfile.ZipFile(path) as archive:
        result["testzip"] = archive.testzip()
        result["names"] = archive.namelist()
        if len(sys.argv) > 2:
            for i, info in enumerate(archive.infolist()):
                with open(os.path.join(sys.argv[2], str(i)), "wb") as out:
                    out.write(archive.read(info))
    print(json.dumps(result))
    return 0


if __name__ == "__main__":
    sys.exit(main())
