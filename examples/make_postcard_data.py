#!/usr/bin/env python3
"""Writes the postcard's merge data: a CSV of COUNT records (default 1000),
the same every time, the photos its Photo field names (JPEG, each a solid
colour of its own, rendered by Ghostscript's jpeg device) and the logo the
document places (logo.eps).

usage: make_postcard_data.py FOLDER [COUNT]
"""
import csv
import os
import subprocess
import sys

FIRST = ["Jane", "Omar", "Lena", "Kofi", "Maria", "Tomasz", "Aiko", "Ravi", "Chloé", "Sven"]
LAST = ["Doe", "Haddad", "Novak", "Mensah", "García", "Kowalski", "Tanaka", "Iyer", "Martin", "Berg"]
STREETS = ["Harbour Lane", "Mill Road", "Station Street", "Church Walk", "Kings Avenue", "Quay Side"]
CITIES = [("Portsmouth", "PO1"), ("Bristol", "BS1"), ("York", "YO1"), ("Leeds", "LS1"), ("Bath", "BA1")]
PHOTOS = 12

# One colour per photo (RGB, 0-255), far enough apart to tell them by eye and
# by a pixel probe.
PHOTO_COLOURS = [
    (200, 30, 30), (30, 160, 40), (40, 60, 200), (230, 200, 20), (150, 40, 170), (20, 180, 190),
    (240, 120, 20), (120, 80, 30), (250, 130, 180), (90, 90, 90), (140, 200, 60), (20, 40, 90),
]
LOGO_COLOUR = (255, 140, 0)
LOGO_SIZE = (108, 54)


def write_photo(path, colour):
    """A 90 x 90 pixel JPEG of one colour."""
    r, g, b = (c / 255.0 for c in colour)
    subprocess.run(
        ["gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=jpeg", "-dJPEGQ=95", "-r72", "-g90x90",
         "-sOutputFile=" + path, "-c", "%.4f %.4f %.4f setrgbcolor clippath fill showpage" % (r, g, b)],
        check=True)


def write_logo(path):
    """An EPS of one colour."""
    w, h = LOGO_SIZE
    r, g, b = (c / 255.0 for c in LOGO_COLOUR)
    with open(path, "w", encoding="ascii", newline="\n") as f:
        f.write("%!PS-Adobe-3.0 EPSF-3.0\n")
        f.write("%%%%BoundingBox: 0 0 %d %d\n" % (w, h))
        f.write("%%Title: logo\n%%EndComments\n")
        f.write("%.4f %.4f %.4f setrgbcolor 0 0 %d %d rectfill\n" % (r, g, b, w, h))
        f.write("%%EOF\n")


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    folder = sys.argv[1]
    count = int(sys.argv[2]) if len(sys.argv) == 3 else 1000
    os.makedirs(os.path.join(folder, "photos"), exist_ok=True)
    for p in range(PHOTOS):
        write_photo(os.path.join(folder, "photos", "customer%02d.jpg" % p), PHOTO_COLOURS[p])
    write_logo(os.path.join(folder, "logo.eps"))
    with open(os.path.join(folder, "postcard_data.csv"), "w", encoding="utf-8", newline="") as f:
        out = csv.writer(f, lineterminator="\n")
        out.writerow(["Name", "Street", "City", "Postcode", "Photo"])
        for i in range(count):
            city, area = CITIES[(i * 7) % len(CITIES)]
            out.writerow([
                "%s %s" % (FIRST[i % len(FIRST)], LAST[(i // len(FIRST)) % len(LAST)]),
                "%d %s" % (1 + (i * 37) % 200, STREETS[(i * 3) % len(STREETS)]),
                city,
                "%s %d%s" % (area, 1 + i % 9, "ABCDEFGH"[i % 8] * 2),
                "photos/customer%02d.jpg" % (i % PHOTOS),
            ])


if __name__ == "__main__":
    main()
