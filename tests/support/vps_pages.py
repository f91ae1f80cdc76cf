#!/usr/bin/env python3
"""The pages of a VPS job stream as plain PostScript, one file per page.

    vps_pages.py STREAM OUTDIR

Reads the stream with vps_reader.py and writes OUTDIR/page<N>.ps for the N-th
page of the stream (counted from 1 over all booklets): a page of the
stream's paper size that places each element as the stream does, its
bounding box moved to the placement's position and clipped to it. Inline
elements are taken from the stream's bytes, external ones from their files
beside the stream. Prints the written paths as a JSON list (exit 0); prints
the problem and exits 1 otherwise. Ghostscript renders the files like any
page; only EPS elements can be placed this way.

Standard library only; it shares no code with the writer.
"""

import json
import mmap
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import vps_reader  # noqa: E402


def element_bytes(data, definition, external_dir):
    if "length" in definition:
        start = definition["offset"]
        return bytes(data[start:start + definition["length"]])
    with open(os.path.join(external_dir, definition["file"]), "rb") as f:
        return f.read()


def page_text(size, placements, definitions, data, external_dir):
    parts = [b"%%!PS\n<< /PageSize [%g %g] >> setpagedevice\n" % (size[0], size[1])]
    for p in placements:
        d = definitions[p["name"]]
        body = element_bytes(data, d, external_dir)
        if body.startswith(b"%PDF"):
            raise vps_reader.StreamError("element %s is a PDF; only EPS elements are placed" % d["name"])
        # Each element in its own save level, so that nothing it defines
        # reaches the next one, and its own showpage does nothing.
        parts.append(b"save /showpage {} def %g %g translate 0 0 %g %g rectclip\n"
                     % (p["x"], p["y"], d["bbox"][0], d["bbox"][1]))
        parts.append(body)
        parts.append(b"\nrestore\n")
    parts.append(b"showpage\n")
    return b"".join(parts)


def write_pages(stream, outdir):
    """The paths of the written pages; raises StreamError or OSError."""
    external_dir = os.path.dirname(os.path.abspath(stream))
    args = {"fonts": [], "external_dir": None, "line_end": None, "unpatched": False}
    written = []
    with open(stream, "rb") as f:
        data = mmap.mmap(f.fileno(), 0, access=mmap.ACCESS_READ)
        summary = vps_reader.read_stream(data, args)
        definitions = {d["name"]: d for d in summary["definitions"]}
        pages = [page for booklet in summary["booklets"] for page in booklet["pages"]]
        for number, page in enumerate(pages, 1):
            path = os.path.join(outdir, "page%d.ps" % number)
            with open(path, "wb") as out:
                out.write(page_text(summary["pageSize"], page["placements"], definitions, data, external_dir))
            written.append(path)
    return written


def main(argv):
    if len(argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    try:
        written = write_pages(argv[0], argv[1])
    except (vps_reader.StreamError, OSError) as e:
        print("%s: %s" % (argv[0], e))
        return 1
    json.dump(written, sys.stdout)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
