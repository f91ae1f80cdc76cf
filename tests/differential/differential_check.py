#!/usr/bin/env python3
"""Runs one generated (or kept) merge job through `vdphost job` and compares
every page of its job files, rendered by Ghostscript, with the host's own
export of the same merged page.

    differential_check.py BUILD_DIR WORK_DIR (--seed N [--features F] [--without F] | --case DIR)

BUILD_DIR holds bin/vdphost and bin/vespren-settings; WORK_DIR is made and
left with the job, its output and the renders (the caller removes it).
--seed generates the job with doc_generator.py; --case copies a kept case
(template.json, data.csv, job.json, case.json) and adds the artwork.

Prints one JSON object: {"pages": n, "differences": [...], ...}. Exit 0 when
every page matches, 1 when a page differs or the job fails, 2 when the test
itself cannot run (a missing program, a generator fault).

How pages are compared, and why these tolerances:
- Both sides render at RESOLUTION dpi without anti-aliasing. The job's
  pages are composed as a VPS printer does: each element's box placed at its
  position on the stream's paper, clipped to the box, in the stream's order,
  an element covering only what it paints (it is rendered once on white and
  once on black; the pixels that agree are its own). A PDF element is
  rendered as its page is, rotation included. The expected page is the
  host's EPS export of the same page of this test's own merge of the
  template with the data (doc_generator.merge).
- The stream's paper is the document's page size (with one bleed added
  for paper selection 2), and each page with its bleed is centred on it; the
  export's page with its bleed is centred on the same paper before the two
  are compared, so what falls off the paper is off it on both sides.
- Positions are written as decimal text of 16.16 values and both sides round
  to whole pixels: an edge may land one pixel over. A pixel therefore counts
  as different only when no pixel of the other render within one pixel
  holds its colour.
- Colours: PDF elements take another road than the EPS export (pdfwrite's
  colour conversion and image re-encoding); a channel within
  COLOUR_TOLERANCE of 255 counts as the same colour.
- The job name and element names a stream writes as PostScript names must
  be printable ASCII: the pages are composed here from the elements, not by
  running the stream, and an interpreter reads other bytes as binary tokens.
  A byte outside printable ASCII is written as "#" and two hex digits, as
  PostScript name tokens allow; a "#" followed by anything else is refused.
- Text: a letter changed for another of much the same shape ("?" for
  "é") is within the pixel tolerance above, so the characters each page
  shows are compared too, as Ghostscript's text extraction reads them from
  the elements and from the export (in any order, blanks aside, only those
  on the page). The extraction also reports text that a clip hides, and
  elements clip otherwise than the export, so a page differs in text only
  when each side has characters the other lacks.
- Up to STRAY_PIXELS such pixels per page pass: a picture's last row or
  column of pixels may fall on either side of a pixel boundary depending on
  the road (a PDF element re-encodes the picture), and rounding of turned
  shapes leaves single pixels on diagonal edges. The smallest thing the
  generator draws (a stroke along a 10-point inline frame, a letter of
  Courier 10 pt) is more.
"""

import collections
import html
import json
import os
import re
import shutil
import struct
import subprocess
import sys
import zipfile
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "support"))
import doc_generator  # noqa: E402
import vps_reader  # noqa: E402
from vps_page_probe import read_ppm  # noqa: E402

RESOLUTION = 72
COLOUR_TOLERANCE = 48
STRAY_PIXELS = 12
CLOCK_START = "1700000000"


class SetupError(Exception):
    pass


def run(command, cwd=None, timeout=120):
    done = subprocess.run(command, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=timeout)
    return done.returncode, done.stdout.decode("utf-8", errors="replace")


def gs(*args):
    code, out = run(["gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE"] + list(args))
    if code != 0:
        raise SetupError("Ghostscript failed: " + out[-2000:])


# -- rasters -----------------------------------------------------------------

def render_files(sources, folder, stem, extra=()):
    """Every page of the PostScript, EPS or PDF files, in order, as (width, height, rgb)."""
    pattern = os.path.join(folder, stem + "-%03d.ppm")
    gs("-sDEVICE=ppmraw", "-r%d" % RESOLUTION, "-dTextAlphaBits=1", "-dGraphicsAlphaBits=1",
       "-sOutputFile=" + pattern, *extra, *sources)
    pages, n = [], 1
    while os.path.exists(pattern % n):
        pages.append(read_ppm(pattern % n))
        os.remove(pattern % n)
        n += 1
    return pages


CHAR = re.compile(r'<char bbox="(-?[0-9.]+) (-?[0-9.]+) (-?[0-9.]+) (-?[0-9.]+)" c="(.*?)"/>')


def text_of_files(sources, folder, sizes, extra=()):
    """The characters each page of the files shows, as Ghostscript's text
    extraction places them: a count per character, blanks left out, and only
    characters whose middle lies on the page (of the size given per page,
    in points) -- the extraction also reports what the page clips away."""
    pattern = os.path.join(folder, "text-%03d.txt")
    gs("-sDEVICE=txtwrite", "-dTextFormat=0", "-r72", "-sOutputFile=" + pattern, *extra, *sources)
    pages, n = [], 1
    while os.path.exists(pattern % n):
        with open(pattern % n, encoding="utf-8", errors="replace") as f:
            chars = CHAR.findall(f.read())
        os.remove(pattern % n)
        width, height = sizes[n - 1] if n <= len(sizes) else (0, 0)
        pages.append(collections.Counter(
            html.unescape(c) for x0, y0, x1, y1, c in chars
            if 0 <= (float(x0) + float(x1)) / 2 < width and 0 <= (float(y0) + float(y1)) / 2 <= height
            and not html.unescape(c).isspace()))
        n += 1
    return pages


def near(a, b):
    return abs(a[0] - b[0]) <= COLOUR_TOLERANCE and abs(a[1] - b[1]) <= COLOUR_TOLERANCE and \
        abs(a[2] - b[2]) <= COLOUR_TOLERANCE


def unmatched(one, other):
    """Pixels of `one` whose colour no pixel of `other` within one pixel has."""
    w, h, a = one
    _, _, b = other
    found = []
    for y in range(h):
        for x in range(w):
            i = (y * w + x) * 3
            pa = a[i:i + 3]
            if near(pa, b[i:i + 3]):
                continue
            match = False
            for dy in (-1, 0, 1):
                for dx in (-1, 0, 1):
                    xx, yy = x + dx, y + dy
                    if 0 <= xx < w and 0 <= yy < h:
                        j = (yy * w + xx) * 3
                        if near(pa, b[j:j + 3]):
                            match = True
                            break
                if match:
                    break
            if not match:
                found.append((x, y))
    return found


def write_png(path, width, height, rgb):
    rows = b"".join(b"\0" + rgb[y * width * 3:(y + 1) * width * 3] for y in range(height))

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
                chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def side_by_side(path, job, export, bad):
    """The job's page, the export's and the differing pixels in red, for a person."""
    w, h = max(job[0], export[0]), max(job[1], export[1])
    gap = 4
    width = 3 * w + 2 * gap
    out = bytearray(b"\x80" * (width * h * 3))
    for n, (pw, ph, rgb) in enumerate((job, export)):
        for y in range(ph):
            start = (y * width + n * (w + gap)) * 3
            out[start:start + pw * 3] = rgb[y * pw * 3:(y + 1) * pw * 3]
    for y in range(h):
        start = (y * width + 2 * (w + gap)) * 3
        out[start:start + w * 3] = b"\xff" * (w * 3)
    for x, y in bad:
        i = (y * width + 2 * (w + gap) + x) * 3
        out[i:i + 3] = b"\xff\x00\x00"
    write_png(path, width, h, bytes(out))


def centred(page, width, height):
    """The page's render centred on a white sheet of the given size, as the
    job centres each page with its bleed on its paper."""
    pw, ph, rgb = page
    if (pw, ph) == (width, height):
        return page
    out = bytearray(b"\xff" * (width * height * 3))
    dx, dy = (width - pw) // 2, (height - ph) // 2
    for y in range(max(0, -dy), min(ph, height - dy)):
        x0, x1 = max(0, -dx), min(pw, width - dx)
        if x0 < x1:
            start = ((y + dy) * width + x0 + dx) * 3
            out[start:start + (x1 - x0) * 3] = rgb[(y * pw + x0) * 3:(y * pw + x1) * 3]
    return width, height, bytes(out)


def compare(job, export, picture=None):
    """None when the renders agree, else what differs. The export's page is
    centred on the job's paper first."""
    export = centred(export, job[0], job[1])
    bad = set(unmatched(job, export)) | set(unmatched(export, job))
    if len(bad) <= STRAY_PIXELS:
        return None
    if picture is not None:
        side_by_side(picture, job, export, bad)
    xs, ys = [p[0] for p in bad], [p[1] for p in bad]
    scale = 72.0 / RESOLUTION
    return {"what": "pixels", "count": len(bad),
            "area_pts": [round(min(xs) * scale), round(min(ys) * scale),
                         round((max(xs) + 1) * scale), round((max(ys) + 1) * scale)]}


# -- the job ------------------------------------------------------------------

def job_streams(folder):
    """Each job file of the job: (path of the stream, folder of its external elements)."""
    out = os.path.join(folder, "out")
    streams = []
    for name in sorted(os.listdir(out)) if os.path.isdir(out) else []:
        path = os.path.join(out, name)
        if name.endswith(".zip"):
            unpacked = os.path.join(folder, "unzipped", name[:-4])
            with zipfile.ZipFile(path) as z:
                z.extractall(unpacked)
                for entry in z.namelist():
                    if entry.endswith(".vps") or entry.endswith(".ppml"):
                        streams.append((os.path.join(unpacked, entry), unpacked))
        elif name.endswith(".vps") or name.endswith(".ppml"):
            streams.append((path, out))
    return streams


def element_file(definition, data, external, folder, number):
    """The element's bytes in a file of the render folder."""
    if "length" in definition:
        body = bytes(data[definition["offset"]:definition["offset"] + definition["length"]])
    else:
        with open(os.path.join(external, definition["file"]), "rb") as f:
            body = f.read()
    path = os.path.join(folder, "element-%d%s" % (number, ".pdf" if body.startswith(b"%PDF") else ".eps"))
    with open(path, "wb") as f:
        f.write(body)
    return path


def ps_string(path):
    return "(" + path.replace("\\", "\\\\").replace("(", "\\(").replace(")", "\\)") + ")"


class Element:
    """An element rendered on its own: for each row of its box, the runs of
    pixels it paints, told from the paper it leaves by rendering it once on
    white and once on black (anti-aliasing off, so a pixel is painted or not)."""

    def __init__(self, white, black):
        self.width, self.height, rgb = white
        _, _, dark = black
        self.rgb = rgb
        self.runs = []
        w = self.width
        for y in range(self.height):
            runs, start = [], None
            for x in range(w + 1):
                i = (y * w + x) * 3
                painted = x < w and rgb[i:i + 3] == dark[i:i + 3]
                if painted and start is None:
                    start = x
                elif not painted and start is not None:
                    runs.append((start, x))
                    start = None
            self.runs.append(runs)


def render_elements(paths, boxes, folder):
    """Every element file rendered at the size of its box (an EPS element) or
    of its page (a PDF element, as a printer would take it)."""
    sources = []
    for n, (path, box) in enumerate(zip(paths, boxes)):
        if path.endswith(".pdf"):
            sources.append(path)
            continue
        # Each element in a save level of its own, its showpage idle.
        wrapper = os.path.join(folder, "wrap-%d.ps" % n)
        with open(wrapper, "w", encoding="utf-8") as f:
            f.write("<< /PageSize [%g %g] >> setpagedevice save /showpage {} def %s run restore showpage\n"
                    % (box[0], box[1], ps_string(path)))
        sources.append(wrapper)
    permit = ["--permit-file-read=" + folder + "/"]
    white = render_files(sources, folder, "white", permit)
    black = render_files(sources, folder, "black", permit + [
        "-c", "<< /BeginPage {pop 0 setgray clippath fill} >> setpagedevice", "-f"])
    points = 72.0 / RESOLUTION
    texts = text_of_files(sources, folder, [(w * points, h * points) for w, h, _ in white], permit)
    if len(white) != len(sources) or len(black) != len(sources) or len(texts) != len(sources):
        raise vps_reader.StreamError("the %d elements render as %d pages" % (len(sources), len(white)))
    elements = [Element(w, k) for w, k in zip(white, black)]
    for element, text in zip(elements, texts):
        element.text = text
    return elements


# The job name and the element names the stream writes as PostScript names.
NAME_TOKEN = re.compile(rb"/([^\s()<>\[\]{}/%]*) (?:setvpsjobname|placeelement)\r?$", re.M)


# A name token's "#" escape: exactly two hex digits follow.
NAME_ESCAPE = re.compile(rb"#(?![0-9A-Fa-f]{2})")


def unreadable_name(token):
    """True when a name token holds bytes outside printable ASCII (an
    interpreter reads bytes 128-159 as binary tokens and fails) or a "#" that
    does not escape one byte as two hex digits."""
    return any(b < 0x21 or b > 0x7E for b in token) or NAME_ESCAPE.search(token) is not None


def unreadable_names(stream):
    """The names the stream writes as PostScript name tokens that an
    interpreter cannot read as written."""
    with open(stream, "rb") as f:
        data = f.read()
    return sorted({m.group(1).decode("latin-1") for m in NAME_TOKEN.finditer(data) if unreadable_name(m.group(1))})


def job_pages(stream, external, folder):
    """The stream's pages, composed as a printer places their elements: each
    element's box at its position on the paper, clipped to the box, in the
    stream's order."""
    with open(stream, "rb") as f:
        data = f.read()
    summary = vps_reader.read_stream(data, {"fonts": [], "external_dir": external, "line_end": None,
                                            "unpatched": False})
    definitions = summary["definitions"]
    number = {d["name"]: n for n, d in enumerate(definitions)}
    paths = [element_file(d, data, external, folder, n) for n, d in enumerate(definitions)]
    elements = render_elements(paths, [d["bbox"] for d in definitions], folder)
    scale = RESOLUTION / 72.0
    width, height = (round(v * scale) for v in summary["pageSize"])
    pages = []
    for booklet in summary["booklets"]:
        for page in booklet["pages"]:
            canvas = bytearray(b"\xff" * (width * height * 3))
            text = collections.Counter()
            for p in page["placements"]:
                n = number[p["name"]]
                e, box = elements[n], definitions[n]["bbox"]
                text.update(e.text)
                left = round(p["x"] * scale)
                bottom = height - round(p["y"] * scale)
                box_w, box_h = round(box[0] * scale), round(box[1] * scale)
                for row in range(e.height):
                    y = bottom - e.height + row
                    if not (0 <= y < height and bottom - box_h <= y):
                        continue
                    for start, end in e.runs[row]:
                        x0, x1 = max(start + left, left, 0), min(end + left, left + box_w, width)
                        if x0 < x1:
                            source = (row * e.width + x0 - left) * 3
                            canvas[(y * width + x0) * 3:(y * width + x1) * 3] = \
                                e.rgb[source:source + (x1 - x0) * 3]
            pages.append(((width, height, bytes(canvas)), text))
    return pages


def export_pages(build, folder, merged, bleed):
    """The host's EPS export of each page of the merged document, rendered."""
    count = sum(len(spread["pages"]) for spread in merged["spreads"])
    exports = os.path.join(folder, "exports")
    os.makedirs(exports, exist_ok=True)
    files = []
    for page in range(1, count + 1):
        out = os.path.join(exports, "page%d.eps" % page)
        command = [os.path.join(build, "bin", "vdphost"), "export", os.path.join(folder, "merged.json"), out,
                   "--page", str(page)]
        if bleed:
            command += ["--bleed", str(bleed)]
        code, text = run(command)
        if code != 0:
            raise SetupError("the host cannot export page %d of the merged document: %s" % (page, text))
        files.append(out)
    options = ["-dEPSCrop", "--permit-file-read=" + exports + "/"]
    pages = render_files(files, exports, "export", options)
    points = 72.0 / RESOLUTION
    texts = text_of_files(files, exports, [(w * points, h * points) for w, h, _ in pages], options)
    if len(pages) != count or len(texts) != count:
        raise SetupError("the %d exported pages render as %d" % (count, len(pages)))
    return list(zip(pages, texts))


def prepare(args, folder):
    if "case" in args:
        for name in ("template.json", "data.csv", "job.json", "case.json"):
            shutil.copy(os.path.join(args["case"], name), folder)
        with open(os.path.join(folder, "case.json"), encoding="utf-8") as f:
            case = json.load(f)
    else:
        features = doc_generator.parse_features(args.get("features", "default"), args.get("without", ""))
        case = doc_generator.generate(int(args["seed"]), features, folder)
    doc_generator.write_art(folder)
    return case


def check(build, folder, args):
    os.makedirs(folder, exist_ok=True)
    case = prepare(args, folder)
    roaming = os.path.join(folder, "roaming")
    os.makedirs(roaming, exist_ok=True)
    code, out = run([os.path.join(build, "bin", "vespren-settings"), "--roaming-folder", roaming, "set"]
                    + case["settings"])
    if code != 0:
        raise SetupError("vespren-settings: " + out)
    result = {"case": case, "pages": 0, "differences": []}
    code, log = run([os.path.join(build, "bin", "vdphost"), "job", os.path.join(folder, "job.json"),
                     "--roaming-folder", roaming, "--clock-start", CLOCK_START])
    with open(os.path.join(folder, "job.log"), "w", encoding="utf-8") as f:
        f.write(log)
    if code != 0:
        result["differences"].append({"what": "job exit %d" % code, "log": log[-1500:]})
        return result

    merged = doc_generator.merged_document(folder)
    with open(os.path.join(folder, "merged.json"), "w", encoding="utf-8") as f:
        json.dump(merged, f, ensure_ascii=False, indent=1)
    expected = export_pages(build, folder, merged, case.get("bleed", 0))

    got = []
    for n, (stream, external) in enumerate(job_streams(folder)):
        renders = os.path.join(folder, "renders", str(n))
        os.makedirs(renders, exist_ok=True)
        names = unreadable_names(stream)
        if names:
            result["differences"].append({"what": "names", "file": os.path.basename(stream), "names": names})
        try:
            got.extend(job_pages(stream, external, renders))
        except vps_reader.StreamError as e:
            result["differences"].append({"what": "stream", "file": os.path.basename(stream), "problem": str(e)})
            return result
    result["pages"] = len(got)
    if len(got) != len(expected):
        result["differences"].append({"what": "page count", "job": len(got), "export": len(expected)})
    for number, ((job, job_text), (export, export_text)) in enumerate(zip(got, expected), 1):
        picture = os.path.join(folder, "page%d.png" % number)
        difference = compare(job, export, picture)
        if difference is not None:
            difference["picture"] = picture
            difference["page"] = number
            result["differences"].append(difference)
        # Text a clip hides is still extracted, and the elements clip
        # otherwise than the export (a run file clips to its run's frames):
        # characters on one side alone are left to the pixels; a character
        # replaced by another shows on both.
        if job_text - export_text and export_text - job_text:
            result["differences"].append({
                "what": "text", "page": number,
                "job only": "".join(sorted((job_text - export_text).elements())),
                "export only": "".join(sorted((export_text - job_text).elements()))})
    return result


def main(argv):
    if len(argv) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    build, folder = argv[0], argv[1]
    args, i = {}, 2
    while i + 1 < len(argv):
        args[argv[i].lstrip("-")] = argv[i + 1]
        i += 2
    try:
        result = check(build, folder, args)
    except (SetupError, OSError, subprocess.TimeoutExpired, ValueError) as e:
        print(json.dumps({"error": str(e)}))
        return 2
    print(json.dumps(result, ensure_ascii=False))
    return 1 if result["differences"] else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
