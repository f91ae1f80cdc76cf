#!/usr/bin/env python3
"""Renders the pages of a VPS job stream with Ghostscript and tells what each
shows: the text its elements draw and the colours at given points.

    vps_page_probe.py STREAM [--font FILE]... [--external-dir DIR] [--probe X,Y]...

The stream is read by vps_reader.py (which must accept it; --font names a
font file the stream downloads, as for the reader). Each placed
element (EPS or PDF, inline or external) is rendered on its own at 72 dpi, so
a pixel is a point; a page's colour at a probe is that of the last element
placed there that is not white. Probes are points from the top-left corner of
the box of the page's first element. Prints JSON:

    {"pages": [{"booklet": 1, "number": 1, "text": "...", "probes": [[r, g, b], ...]}, ...]}

Exits 1 with the problem when the stream or an element cannot be read.
"""

import json
import mmap
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import vps_reader  # noqa: E402

WHITE = 250  # a channel at or above this is paper


def gs(device, source, output):
    subprocess.run(["gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-dEPSCrop", "-r72", "-sDEVICE=" + device,
                    "-sOutputFile=" + output, source], check=True, stdout=subprocess.DEVNULL)


def read_ppm(path):
    """Width, height and the RGB bytes of a binary PPM (P6, comments allowed)."""
    with open(path, "rb") as f:
        data = f.read()
    fields = []
    at = 0
    while len(fields) < 4:
        if data[at:at + 1].isspace():
            at += 1
        elif data[at:at + 1] == b"#":
            at = data.index(b"\n", at) + 1
        else:
            end = at
            while not data[end:end + 1].isspace():
                end += 1
            fields.append(data[at:end])
            at = end
    return int(fields[1]), int(fields[2]), data[at + 1:]


class Element:
    """One element file rendered: its pixels and its text."""

    def __init__(self, path, folder, name):
        ppm = os.path.join(folder, name + ".ppm")
        txt = os.path.join(folder, name + ".txt")
        gs("ppmraw", path, ppm)
        gs("txtwrite", path, txt)
        self.width, self.height, self.rgb = read_ppm(ppm)
        with open(txt, encoding="utf-8", errors="replace") as f:
            self.text = f.read()

    def at(self, x, y):
        if not (0 <= x < self.width and 0 <= y < self.height):
            return None
        i = (y * self.width + x) * 3
        return list(self.rgb[i:i + 3])


def main(argv):
    stream = None
    external = None
    fonts = []
    probes = []
    i = 0
    while i < len(argv):
        if argv[i] == "--font":
            fonts.append(argv[i + 1])
            i += 2
        elif argv[i] == "--external-dir":
            external = argv[i + 1]
            i += 2
        elif argv[i] == "--probe":
            x, y = argv[i + 1].split(",")
            probes.append((int(x), int(y)))
            i += 2
        else:
            stream = argv[i]
            i += 1
    if stream is None:
        print(__doc__, file=sys.stderr)
        return 2
    args = {"fonts": fonts, "external_dir": external, "line_end": None, "unpatched": False}
    with open(stream, "rb") as f:
        data = mmap.mmap(f.fileno(), 0, access=mmap.ACCESS_READ)
        try:
            summary = vps_reader.read_stream(data, args)
        except vps_reader.StreamError as e:
            print("%s: %s" % (stream, e))
            return 1
        definitions = {d["name"]: d for d in summary["definitions"]}
        rendered = {}
        pages = []
        with tempfile.TemporaryDirectory() as folder:
            for booklet in summary["booklets"]:
                for page in booklet["pages"]:
                    placed = []
                    for p in page["placements"]:
                        name = p["name"]
                        if name not in rendered:
                            d = definitions[name]
                            if "file" in d:
                                path = os.path.join(external or os.path.dirname(stream), d["file"])
                            else:
                                path = os.path.join(folder, name + ".element")
                                with open(path, "wb") as out:
                                    out.write(data[d["offset"]:d["offset"] + d["length"]])
                            rendered[name] = Element(path, folder, name)
                        placed.append((rendered[name], p["x"], p["y"]))
                    colours = []
                    for x, y in probes:
                        colour = [255, 255, 255]
                        if placed:
                            x0, y0 = placed[0][1], placed[0][2]
                            for element, ex, ey in placed:
                                c = element.at(int(x + x0 - ex), int(y + ey - y0))
                                if c is not None and min(c) < WHITE:
                                    colour = c
                        colours.append(colour)
                    pages.append({"booklet": booklet["index"], "number": page["number"],
                                  "text": "".join(e.text for e, _, _ in placed), "probes": colours})
    json.dump({"pages": pages}, sys.stdout)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
