#!/usr/bin/env python3
"""Checks the DSC structure of a one-page EPS written by the host: the header
comments, then the prolog, setup, one page and trailer sections in order,
each opened and closed once. Prints "ok" or the first problem.

usage: dsc_check.py FILE.eps
"""
import re
import sys

ORDER = ["%%EndComments", "%%BeginProlog", "%%EndProlog", "%%BeginSetup", "%%EndSetup", "%%Page:",
         "%%BeginPageSetup", "%%EndPageSetup", "%%PageTrailer", "%%Trailer", "%%EOF"]
HEADER = ["%%BoundingBox:", "%%HiResBoundingBox:", "%%Creator:", "%%Title:", "%%CreationDate:", "%%Pages:",
          "%%LanguageLevel:", "%%DocumentNeededResources:"]


def main():
    with open(sys.argv[1], "rb") as f:
        lines = f.read().split(b"\n")
    if not lines[0].startswith(b"%!PS-Adobe-3.0 EPSF-3.0"):
        return "first line is not an EPSF 3.0 header"
    text = [l.decode("latin-1") for l in lines]
    end = text.index("%%EndComments") if "%%EndComments" in text else -1
    if end < 0:
        return "no %%EndComments"
    header = text[1:end]
    for key in HEADER:
        if not any(l.startswith(key) for l in header):
            return "header lacks " + key
    if not re.match(r"^%%BoundingBox: 0 0 \d+ \d+$", next(l for l in header if l.startswith("%%BoundingBox:"))):
        return "bad bounding box"
    if "%%Pages: 1" not in header:
        return "not one page"
    # Sections outside embedded documents, in order, each once.
    depth, seen = 0, []
    for l in text:
        if l.startswith("%%BeginDocument"):
            depth += 1
        elif l.startswith("%%EndDocument"):
            depth -= 1
        elif depth == 0:
            for key in ORDER:
                if l.startswith(key):
                    seen.append(key)
    if seen != ORDER:
        return "sections out of order: " + " ".join(seen)
    if depth != 0:
        return "unbalanced embedded documents"
    if text[-1] != "" or text[-2] != "%%EOF":
        return "does not end with %%EOF"
    return "ok"


if __name__ == "__main__":
    print(main())
