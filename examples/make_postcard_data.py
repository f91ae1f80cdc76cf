#!/usr/bin/env python3
"""Writes the postcard's merge data: a CSV of COUNT records (default 1000),
the same every time, and the small picture files its Photo field names.

usage: make_postcard_data.py FOLDER [COUNT]
"""
import csv
import os
import sys

FIRST = ["Jane", "Omar", "Lena", "Kofi", "Maria", "Tomasz", "Aiko", "Ravi", "Chloé", "Sven"]
LAST = ["Doe", "Haddad", "Novak", "Mensah", "García", "Kowalski", "Tanaka", "Iyer", "Martin", "Berg"]
STREETS = ["Harbour Lane", "Mill Road", "Station Street", "Church Walk", "Kings Avenue", "Quay Side"]
CITIES = [("Portsmouth", "PO1"), ("Bristol", "BS1"), ("York", "YO1"), ("Leeds", "LS1"), ("Bath", "BA1")]
PHOTOS = 12


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    folder = sys.argv[1]
    count = int(sys.argv[2]) if len(sys.argv) == 3 else 1000
    os.makedirs(os.path.join(folder, "photos"), exist_ok=True)
    for p in range(PHOTOS):
        with open(os.path.join(folder, "photos", "customer%02d.jpg" % p), "wb") as f:
            f.write(b"\xff\xd8\xff\xe0" + bytes([p]) + b"\xff\xd9")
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
