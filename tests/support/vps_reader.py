#!/usr/bin/env python3
"""An independent reader of VPS job streams ("%!VPS-1.5").

Reads the stream line by line, skips inline element data by its "/Length",
and checks the layout of the header comment block, the settings block, the
font downloads, the job set-up lines, the element definitions, the booklets,
the pages and the placements. Prints a JSON summary on success (exit 0);
prints the problems and exits 1 otherwise.

    vps_reader.py STREAM [--font FILE]... [--external-dir DIR] [--line-end cr|lf|crlf]
                         [--unpatched]

Standard library only; it shares no code with the writer.
"""

import json
import mmap
import os
import re
import sys

RULE = b"%%" + b"-" * 69
PLACEHOLDER_BYTES = 55
COMMENT_LIMIT = 255
REPORT_LIMIT = 50
BOOKLET_MARKER = b"%%KVN_TALLOWGRAIN_BOOKLET_SKIP"
PAGE_MARKER = b"%%KVN_TALLOWGRAIN_PAGE_SKIP"
BOOKLET_SKIP_NOTE = b"%% The following booklet was skipped by Tallowgrain due to an error condition"
PAGE_SKIP_NOTE = b"%% The following page was skipped by Tallowgrain due to an error condition"
FILTER_LINE = b"currentfile 1 (%s) /SubFileDecode filter flushfile"
NUMBER = rb"-?[0-9]+(?:\.[0-9]+)?"
DUPLEX_LINES = {
    b"%SCIPPD: DFE OM_Duplex_Mode PB_Duplex_None": 1,
    b"%SCIPPD: DFE OM_Duplex_Mode PB_DupHeadToToe": 2,
    b"%SCIPPD: DFE OM_Duplex_Mode PB_DupHeadToHead": 3,
}
SETTINGS_LABELS = [
    "Base Job Name", "Page Sets per Job", "Preset", "Paper Selection", "Duplex Mode", "Bleed",
    "Download Fonts", "Download PPD", "VPS Element Type", "VPS Element Format", "VPS Element OPI",
    "VPS Line Feed Type", "Print Optimization", "Enable Plenwise", "Create Zip File Container",
    "Destination",
]
YES_NO_LABELS = {"Download Fonts", "Download PPD", "Print Optimization", "Enable Plenwise",
                 "Create Zip File Container"}
LINE_ENDS = {"cr": b"\r", "lf": b"\n", "crlf": b"\r\n"}


class StreamError(Exception):
    pass


class Lines:
    """The stream as lines ended by one line end, with raw byte skips."""

    def __init__(self, data, line_end):
        self.data = data
        self.end = line_end
        self.pos = 0
        self.number = 0

    def at_end(self):
        return self.pos >= len(self.data)

    def fail(self, text):
        raise StreamError("line %d (offset %d): %s" % (self.number, self.pos, text))

    def peek(self):
        saved = (self.pos, self.number)
        try:
            return self.next()
        finally:
            self.pos, self.number = saved

    def next(self):
        if self.at_end():
            self.fail("the stream ends where a line was expected")
        stop = self.data.find(self.end, self.pos)
        if stop < 0:
            self.fail("the last line has no line end")
        line = self.data[self.pos:stop]
        for other in (b"\r", b"\n"):
            if other not in self.end and other in line:
                self.fail("a line holds a stray %r: %r" % (other, line[:80]))
        if self.end == b"\r\n" and (b"\r" in line or b"\n" in line):
            self.fail("a line holds a lone CR or LF: %r" % line[:80])
        self.start = self.pos
        self.pos = stop + len(self.end)
        self.number += 1
        return line

    def expect(self, text):
        line = self.next()
        if line != text:
            self.fail("expected %r, found %r" % (text, line[:120]))
        return line

    def skip(self, count):
        if self.pos + count > len(self.data):
            self.fail("%d bytes announced, %d left" % (count, len(self.data) - self.pos))
        start = self.pos
        self.pos += count
        return start


def comment(lines, prefix, pattern=None):
    """A comment line with the prefix; returns the text after it."""
    line = lines.next()
    if len(line) + len(lines.end) > COMMENT_LIMIT:
        lines.fail("a comment line of %d bytes" % (len(line) + len(lines.end)))
    if not line.startswith(prefix):
        lines.fail("expected a line starting %r, found %r" % (prefix, line[:120]))
    rest = line[len(prefix):]
    if pattern is not None and not re.fullmatch(pattern, rest):
        lines.fail("%r does not read as %r" % (line, pattern))
    return rest


def text(b):
    return b.decode("utf-8", errors="replace")


def read_report(lines, kind):
    none = b"%%\tNo " + kind.capitalize().encode()
    more = ("%%%% \tMore than 50 %s - Choose \"Save Report\" to view the full list" % kind).encode()
    entries = []
    while True:
        line = lines.peek()
        if line == none:
            if entries:
                lines.fail("'No %s' after entries" % kind)
            lines.next()
            return {"none": True, "entries": [], "more": False}
        if line == more:
            if len(entries) != REPORT_LIMIT:
                lines.fail("the 'More than 50' notice after %d entries" % len(entries))
            lines.next()
            return {"none": False, "entries": entries, "more": True}
        if line.startswith(b"%% \t"):
            entries.append(text(comment(lines, b"%% ")))
            if len(entries) > REPORT_LIMIT:
                lines.fail("more than 50 %s listed" % kind)
            continue
        if not entries:
            lines.fail("the %s report is empty" % kind)
        return {"none": False, "entries": entries, "more": False}


def read_header(lines, summary, args):
    lines.expect(b"%!VPS-1.5")
    lines.expect(RULE)
    h = {}
    h["creator"] = text(comment(lines, b"%%Creator:\t\t\t\t", rb"KVN TG VPS Driver v.+"))
    h["creationDate"] = text(comment(lines, b"%%CreationDate:\t\t", rb".*, [0-9]{1,2}:[0-9]{2} [AP]M"))
    h["optimization"] = text(comment(lines, b"%%Optimization:\t\t"))
    h["title"] = text(comment(lines, b"%%Title:\t\t\t"))
    h["sourceDocument"] = text(comment(lines, b"%%Source Document:\t\t"))
    m = re.fullmatch(rb"From (-?[0-9]+) to (-?[0-9]+)", comment(lines, b"%%Records Processed:\t"))
    if not m:
        lines.fail("records processed")
    h["records"] = [int(m.group(1)), int(m.group(2))]
    m = re.fullmatch(rb"([0-9]+) of (-?[0-9]+)", comment(lines, b"%%Job Number:\t\t\t"))
    if not m:
        lines.fail("job number")
    h["jobNumber"] = [int(m.group(1)), int(m.group(2))]
    h["pagesProcessed"] = int(comment(lines, b"%%Pages Processed:\t\t", rb"-?[0-9]+"))
    h["pagesOutput"] = int(comment(lines, b"%%Pages Output:\t\t", rb"-?[0-9]+"))
    h["pagesSkipped"] = int(comment(lines, b"%%Pages Skipped:\t\t", rb"-?[0-9]+"))
    if h["pagesOutput"] != h["pagesProcessed"] - h["pagesSkipped"]:
        lines.fail("pages output is not processed minus skipped")
    lines.expect(b"%%")
    lines.expect(b"%% Output Time")
    patched = lines.next()
    if len(patched) != PLACEHOLDER_BYTES:
        lines.fail("the output time line has %d bytes, not 55" % len(patched))
    if args["unpatched"]:
        if patched != b"%%" + b" " * 53:
            lines.fail("the output time placeholder was changed: %r" % patched)
        h["outputTime"] = None
    else:
        if not patched.startswith(b"%%\t"):
            lines.fail("the output time line was not patched: %r" % patched)
        body = patched[3:]
        written = body.rstrip(b" ")
        if b"  " in written or not re.fullmatch(rb"([0-9]+ [a-z]+(, [0-9]+ [a-z]+)*)?", written):
            lines.fail("the output time reads %r" % body)
        h["outputTime"] = text(written)
    lines.expect(b"%%")
    lines.expect(b"%% Error Report")
    h["errors"] = read_report(lines, "errors")
    lines.expect(b"%%")
    lines.expect(b"%% Warning Report")
    h["warnings"] = read_report(lines, "warnings")
    lines.expect(b"%%")
    lines.expect(b"%% VPS Job Name")
    name_line = comment(lines, b"%%\t")
    expected_tail = (", %d pages" % h["pagesOutput"]).encode()
    if not name_line.endswith(expected_tail):
        lines.fail("the job name line does not end with %r" % expected_tail)
    h["jobNameLine"] = text(name_line)
    lines.expect(b"%%")
    fonts = int(comment(lines, b"%%Fonts (Count: ", rb"[0-9]+\)")[:-1])
    h["fonts"] = [text(comment(lines, b"%%\t")) for _ in range(fonts)]
    lines.expect(b"%%")
    h["pictureObjects"] = int(comment(lines, b"%%Picture Objects (Count: ", rb"[0-9]+\)")[:-1])
    lines.expect(b"%%")
    lines.expect(b"%%Dialog Settings")
    settings = {}
    for label in SETTINGS_LABELS:
        value = comment(lines, b"%%\t" + label.encode() + b": ")
        if label in YES_NO_LABELS and value not in (b"Yes", b"No"):
            lines.fail("%s is %r" % (label, value))
        settings[label] = text(value)
    nxt = lines.peek()
    for label in ("Folder", "Printer"):
        if nxt.startswith(b"%%\t" + label.encode() + b": "):
            settings[label] = text(comment(lines, b"%%\t" + label.encode() + b": "))
    h["settings"] = settings
    lines.expect(RULE)
    summary["header"] = h


def read_setup(lines, summary, args):
    fonts = args["fonts"]
    if fonts:
        if len(fonts) != len(summary["header"]["fonts"]):
            lines.fail("%d font files given, %d listed" % (len(fonts), len(summary["header"]["fonts"])))
        for path in fonts:
            with open(path, "rb") as f:
                font = f.read()
            start = lines.skip(len(font))
            if lines.data[start:start + len(font)] != font:
                lines.fail("the bytes of %s differ in the stream" % path)
            if font and not font.endswith((b"\r", b"\n")):
                if lines.data[lines.pos:lines.pos + len(lines.end)] != lines.end:
                    lines.fail("no line end after %s, which lacks its own" % path)
                lines.pos += len(lines.end)
        line = lines.next()
    else:
        # Without the files the font bytes are passed over up to the job name.
        line = lines.next()
        while not line.endswith(b" setvpsjobname"):
            line = lines.next()
    m = re.fullmatch(rb"/([^\s()<>\[\]{}/%]*) setvpsjobname", line)
    if not m:
        lines.fail("expected the setvpsjobname line, found %r" % line[:120])
    summary["jobName"] = text(m.group(1))
    line = lines.next()
    summary["duplex"] = DUPLEX_LINES.get(line, 0)
    if summary["duplex"]:
        line = lines.next()
    m = re.fullmatch(rb"<< /PageSize\[(" + NUMBER + rb") (" + NUMBER + rb")\]   >> setpagedevice", line)
    if not m:
        lines.fail("expected the page size line, found %r" % line[:120])
    summary["pageSize"] = [float(m.group(1)), float(m.group(2))]


NAME = rb"[^\s()<>\[\]{}/%]+"


def read_definition(lines, first, args):
    m = re.fullmatch(rb"/(" + NAME + rb") <<", first)
    if not m:
        lines.fail("a definition opens %r" % first)
    d = {"name": text(m.group(1)), "line": lines.number}
    m = re.fullmatch(rb"/BBox \[0 0 (" + NUMBER + rb") (" + NUMBER + rb")\]", lines.next())
    if not m:
        lines.fail("the definition's second line is not its one BBox")
    d["bbox"] = [float(m.group(1)), float(m.group(2))]
    line = lines.next()
    m = re.fullmatch(rb"/Length ([0-9]+)", line)
    if m:
        d["length"] = int(m.group(1))
    else:
        m = re.fullmatch(rb"/F \(((?:[^()\\]|\\.)*)\)", line)
        if not m:
            lines.fail("expected /Length or /F, found %r" % line[:120])
        d["file"] = text(re.sub(rb"\\(.)", lambda g: {b"r": b"\r", b"n": b"\n"}.get(g.group(1), g.group(1)),
                                m.group(1)))
        if args["external_dir"] is not None:
            if not os.path.isfile(os.path.join(args["external_dir"], d["file"])):
                lines.fail("the external element %r is missing" % d["file"])
    line = lines.next()
    d["local"] = line == b"/Type /Local"
    if d["local"]:
        line = lines.next()
    if line != b">> defineelement":
        lines.fail("expected '>> defineelement', found %r" % line[:120])
    if "length" in d:
        d["offset"] = lines.skip(d["length"])
        closing = b"endelement" + lines.end
        if lines.data[lines.pos:lines.pos + len(closing)] != closing:
            lines.fail("'endelement' does not follow the %d bytes of %s" % (d["length"], d["name"]))
    lines.expect(b"endelement")
    return d


def read_body(lines, summary, args):
    definitions = {}
    order = []
    placements = {}
    booklets = []
    filters = []  # (marker, end of the filter line)
    closings = {BOOKLET_MARKER: [], PAGE_MARKER: []}
    booklet = None
    page = None
    pending_local = None
    while not lines.at_end():
        line = lines.next()
        if pending_local is not None:
            m = re.fullmatch(rb"(" + NUMBER + rb") (" + NUMBER + rb") /(" + NAME + rb") placeelement", line)
            if not m or text(m.group(3)) != pending_local:
                lines.fail("the local element %s is not placed right after its definition" % pending_local)
        if line.endswith(b" <<"):
            d = read_definition(lines, line, args)
            if d["name"] in definitions:
                lines.fail("the element name %s is defined twice" % d["name"])
            if d["local"]:
                if page is None:
                    lines.fail("a local definition outside a page")
                pending_local = d["name"]
            else:
                if booklets:
                    lines.fail("the shared element %s is defined after the first booklet" % d["name"])
            definitions[d["name"]] = d
            order.append(d)
            continue
        m = re.fullmatch(rb"(" + NUMBER + rb") (" + NUMBER + rb") /(" + NAME + rb") placeelement", line)
        if m:
            name = text(m.group(3))
            if page is None:
                lines.fail("a placement outside a page")
            if name not in definitions:
                lines.fail("the placement names %s, which is not defined" % name)
            placements[name] = placements.get(name, 0) + 1
            page["placements"].append({"x": float(m.group(1)), "y": float(m.group(2)), "name": name})
            pending_local = None
            continue
        if line in (BOOKLET_SKIP_NOTE, PAGE_SKIP_NOTE):
            marker = BOOKLET_MARKER if line == BOOKLET_SKIP_NOTE else PAGE_MARKER
            lines.expect(FILTER_LINE % marker)
            filters.append((marker, lines.pos, lines.number))
            nxt = lines.peek()
            if marker == BOOKLET_MARKER and not nxt.startswith(b"%% Document "):
                lines.fail("a booklet skip filter not followed by its booklet")
            if marker == PAGE_MARKER and not nxt.startswith(b"%%Page: "):
                lines.fail("a page skip filter not followed by its page")
            continue
        m = re.fullmatch(rb"%% Document ([0-9]+) of (-?[0-9]+), Records (-?[0-9]+) to (-?[0-9]+)", line)
        if m:
            if booklet is not None:
                lines.fail("a booklet opens inside a booklet")
            skipped = bool(filters) and filters[-1][2] == lines.number - 1 and filters[-1][0] == BOOKLET_MARKER
            booklet = {"index": int(m.group(1)), "of": int(m.group(2)),
                       "records": [int(m.group(3)), int(m.group(4))], "skipped": skipped, "pages": []}
            lines.expect(m.group(1) + b" startbooklet")
            booklets.append(booklet)
            continue
        m = re.fullmatch(rb"%%Page: ([0-9]+)", line)
        if m:
            if booklet is None or page is not None:
                lines.fail("a page opens outside a booklet or inside a page")
            skipped = bool(filters) and filters[-1][2] == lines.number - 1 and filters[-1][0] == PAGE_MARKER
            page = {"number": int(m.group(1)), "skipped": skipped, "placements": []}
            booklet["pages"].append(page)
            continue
        if line == b"showpage":
            if page is None:
                lines.fail("showpage outside a page")
            lines.expect(b"%%EndPage")
            if page["skipped"]:
                lines.expect(PAGE_MARKER)
                closings[PAGE_MARKER].append(lines.start)
            page = None
            continue
        if line == b"endbooklet":
            if booklet is None or page is not None:
                lines.fail("endbooklet without its booklet, or with a page open")
            if not booklet["pages"]:
                lines.fail("a booklet without pages")
            if booklet["skipped"]:
                lines.expect(BOOKLET_MARKER)
                closings[BOOKLET_MARKER].append(lines.start)
            booklet = None
            continue
        lines.fail("an unknown line %r" % line[:120])
    if pending_local is not None:
        lines.fail("the local element %s is never placed" % pending_local)
    if booklet is not None or page is not None:
        lines.fail("the stream ends inside a booklet or page")
    for d in order:
        uses = placements.get(d["name"], 0)
        if d["local"] and uses != 1:
            lines.fail("the local element %s is placed %d times" % (d["name"], uses))
        if not d["local"] and uses < 2:
            lines.fail("the shared element %s is placed %d times" % (d["name"], uses))
    # Each filter reads over the stream up to the next occurrence of its
    # marker: that must be its own closing line.
    for marker, after, number in filters:
        found = lines.data.find(marker, after)
        if found < 0 or found not in closings[marker]:
            raise StreamError("the filter of line %d stops at offset %d, not at its closing line" % (number, found))
        closings[marker].remove(found)
    summary["definitions"] = order
    summary["booklets"] = booklets


def read_stream(data, args):
    head = data[:64]
    first = head.split(b"\n", 1)[0].split(b"\r", 1)[0]
    rest = head[len(first):]
    if rest.startswith(b"\r\n"):
        end = b"\r\n"
    elif rest.startswith(b"\r"):
        end = b"\r"
    elif rest.startswith(b"\n"):
        end = b"\n"
    else:
        raise StreamError("no line end after the first line")
    if args["line_end"] is not None and LINE_ENDS[args["line_end"]] != end:
        raise StreamError("the line end is %r, not %r" % (end, LINE_ENDS[args["line_end"]]))
    summary = {"lineEnd": {b"\r": "cr", b"\n": "lf", b"\r\n": "crlf"}[end], "size": len(data)}
    lines = Lines(data, end)
    read_header(lines, summary, args)
    read_setup(lines, summary, args)
    read_body(lines, summary, args)
    return summary


def main(argv):
    args = {"fonts": [], "external_dir": None, "line_end": None, "unpatched": False}
    path = None
    i = 0
    while i < len(argv):
        a = argv[i]
        if a == "--font":
            args["fonts"].append(argv[i + 1])
            i += 2
        elif a == "--external-dir":
            args["external_dir"] = argv[i + 1]
            i += 2
        elif a == "--line-end":
            args["line_end"] = argv[i + 1]
            i += 2
        elif a == "--unpatched":
            args["unpatched"] = True
            i += 1
        else:
            path = a
            i += 1
    if path is None:
        print(__doc__, file=sys.stderr)
        return 2
    # Mapped rather than read: inline data is skipped, never copied, so a
    # stream of several GiB costs no memory.
    with open(path, "rb") as f:
        try:
            data = mmap.mmap(f.fileno(), 0, access=mmap.ACCESS_READ)
        except ValueError:
            data = b""
        try:
            summary = read_stream(data, args)
        except StreamError as e:
            print("%s: %s" % (path, e))
            return 1
    json.dump(summary, sys.stdout)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
