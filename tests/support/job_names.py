#!/usr/bin/env python3
"""The names a job wrote, read back: the files of a job folder, the entries of
its zip containers, and of each job file (a .vps file in the folder or a
container's entry) its title, its job name line, its base job name and the
names of its job and its elements as tokens.

    job_names.py FOLDER

Prints JSON (UTF-8, not escaped) and exits 0; exits 1 with the problem when
a container or a job file cannot be read. Standard library only; it shares
no code with the writer.
"""

import json
import os
import re
import sys
import zipfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import vps_reader  # noqa: E402


def external_files(data, in_container):
    """The "/F" names of the stream's external elements as a reader of the
    place they lie in reads names: a zip entry's name without the UTF-8
    flag is code page 437, a file name of the folder UTF-8."""
    names = set()
    for m in re.finditer(rb"(?m)^/F \(((?:[^()\\\r\n]|\\.)*)\)\r?$", data):
        raw = re.sub(rb"\\(.)", lambda g: {b"r": b"\r", b"n": b"\n"}.get(g.group(1), g.group(1)), m.group(1))
        names.add(raw.decode("cp437") if in_container else raw.decode("utf-8", errors="replace"))
    return sorted(names)


def stream_names(name, data, in_container):
    args = {"fonts": [], "external_dir": None, "line_end": None, "unpatched": False}
    summary = vps_reader.read_stream(data, args)
    header = summary["header"]
    return {
        "file": name,
        "title": header["title"],
        "jobNameLine": header["jobNameLine"],
        "baseJobName": header["settings"]["Base Job Name"],
        "jobName": summary["jobName"],
        "elements": sorted({d["name"] for d in summary["definitions"]}),
        "elementFiles": external_files(data, in_container),
    }


def main(argv):
    if len(argv) != 1:
        print(__doc__, file=sys.stderr)
        return 2
    folder = argv[0]
    result = {"files": sorted(os.listdir(folder)), "entries": [], "streams": []}
    try:
        for name in result["files"]:
            path = os.path.join(folder, name)
            if name.endswith(".zip"):
                with zipfile.ZipFile(path) as z:
                    if z.testzip() is not None:
                        raise vps_reader.StreamError("a damaged entry in %s" % name)
                    entries = [info.filename for info in z.infolist()]
                    result["entries"] += entries
                    for info in z.infolist():
                        if info.filename.endswith(".vps"):
                            s = stream_names(info.filename, z.read(info), True)
                            s["missingElementFiles"] = [f for f in s["elementFiles"] if f not in entries]
                            result["streams"].append(s)
            elif name.endswith(".vps"):
                with open(path, "rb") as f:
                    s = stream_names(name, f.read(), False)
                s["missingElementFiles"] = [f for f in s["elementFiles"] if f not in result["files"]]
                result["streams"].append(s)
    except (vps_reader.StreamError, OSError, zipfile.BadZipFile) as e:
        print("%s: %s" % (folder, e))
        return 1
    json.dump(result, sys.stdout, ensure_ascii=False)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
