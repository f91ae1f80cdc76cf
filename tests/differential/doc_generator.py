#!/usr/bin/env python3
"""Ordinary documents and job settings from a seed, for the differential test.

    doc_generator.py SEED FOLDER [--features all|default|NAME,...] [--without NAME,...]

writes into FOLDER a merge job as a print shop would make it: the template
document (template.json), its data (data.csv), the job (job.json), the
case (case.json: the seed, the features, the driver's settings as
"NAME=VALUE" words for vespren-settings, the bleed) and the placed artwork
it names (art/, pictures/). The same seed and features give the same files
every time.

A feature is a kind of content or setting the generator may use; it draws
from the enabled features only. `DEFAULT_FEATURES` are those the test's
fixed seeds use; `ALL_FEATURES` adds the kinds that still print wrongly
(each named by the fault it shows), for the long run and for the lead to
enable once those are mended.

`merge(template, header, records, fields)` is this test's own merge of the
template with the data: every record's copy of the template's spreads, its
placeholders filled and its picture fields pointed at the record's files,
as the merge plug-in promises to make them. The host's export of that
document is what each page of the job must show.

Standard library only (Ghostscript makes the JPEG and PDF artwork).
"""

import copy
import csv
import json
import math
import os
import random
import subprocess
import sys

# Kinds of content and settings that print as the host's export does.
DEFAULT_FEATURES = {
    "frames",             # filled frames
    "strokes",            # strokes of every weight, on frames, text and pictures
    "text",               # text frames with placeholders of the data's fields
    "inline_frames",      # frames anchored in a story
    "placed_eps",         # placed EPS artwork
    "placed_pdf",         # placed PDF pages (page 1 or 2)
    "placed_jpeg",        # placed JPEG artwork
    "crops",              # placed content zoomed or moved within its frame
    "picture_fields",     # frames whose picture the record names
    "groups",             # groups of static items
    "nested_groups",      # groups within groups
    "turns",              # items turned by any angle
    "mirrors",            # items mirrored
    "layers",             # several layers
    "hidden_layers",      # hidden, non-printing and guide layers
    "guides_notes",       # guides and notes (never printed)
    "masters",            # one master spread behind every page
    "facing",             # spreads of two pages
    "page_size",          # the document's page size differs from seed to seed
    "bleed",              # items into the bleed and a bleed in the settings
    "eps_elements", "pdf_elements",
    "inline_elements", "external_elements",
    "optimiser",          # the optimiser, modes 1 to 3
    "reuse_moved",        # reuse of pictures moved on the page
    "zip",                # the zip container
    "job_files",          # several job files per job
    "pdf_elements_with_optimiser",  # PDF elements with the optimiser on
    "non_ascii_names",    # document and base job names outside ASCII
    "mixed_groups",       # groups of static and variable items, interleaved
    "master_choice",      # several masters, other master pages, pages without one
    "master_overrides",   # master items overridden on a page
    "page_sizes",         # pages of a size other than the document's
    "picture_frame_styles",  # picture fields with a border, fill, zoom or offset
    "transformed_groups",  # groups turned, mirrored or moved, picture fields inside
    "stroke_overlaps",    # strokes that reach past their item's bounds over another
    "cp1252_data",        # data saved as Windows-1252
    "pdf_turned_text",    # turned or mirrored text with PDF elements
}

# Kinds that still print wrongly on this build, each named by what it shows.
# The fixed seeds leave them out; `--features all` takes them in.
KNOWN_FAULT_FEATURES = {
    # A spread of pages of different sizes with the optimiser on (modes 2
    # and 3): the run frame of one page reaches into its neighbour by the
    # bleed, and the neighbour places that page's run file shifted by the
    # distance between the pages. Its box is the neighbour's own size, so
    # where the paper is larger than the neighbour's page the shifted
    # element paints past that page's edge onto the paper (seed 120 with
    # --features default,page_sizes_with_optimiser).
    "page_sizes_with_optimiser",
}

ALL_FEATURES = DEFAULT_FEATURES | KNOWN_FAULT_FEATURES

SWATCHES = [
    {"name": "Sky", "cmyk": [0.6, 0.1, 0, 0]},
    {"name": "Rose", "rgb": [0.9, 0.3, 0.4]},
    {"name": "Leaf", "cmyk": [0.7, 0, 1, 0.1]},
    {"name": "Sand", "rgb": [0.95, 0.85, 0.5]},
    {"name": "Ink", "cmyk": [1, 0.8, 0, 0.3]},
]
FILLS = ["Sky", "Rose", "Leaf", "Sand", "Ink", "Black", "Paper"]
STROKES = ["Black", "Ink", "Rose", "Leaf"]

PAGE_SIZES = [(144, 108), (108, 144), (162, 126), (126, 126)]
FIELDS = ["Name", "City", "Code", "Photo"]
NAMES = ["Ada Berg", "José Núñez", "Li Wei", "Zoë O'Neil", "Omar Haddad", "Mária Kovács"]
CITIES = ["York", "Malmö", "Kraków", "São Paulo", "Zürich", "Bath"]

# The artwork a document places, by kind: (file, size in points).
STATIC_ART = {
    "eps": ("art/mark.eps", (60, 40)),
    "pdf": ("art/sheet.pdf", (50, 70)),
    "jpeg": ("art/stamp.jpg", (48, 36)),
}
# The pictures records name: each its own colours, so a wrong picture shows.
PICTURES = [
    ("pictures/p1.jpg", (0.8, 0.1, 0.1), (0.1, 0.1, 0.7)),
    ("pictures/p2.jpg", (0.1, 0.6, 0.2), (0.9, 0.8, 0.1)),
    ("pictures/p3.eps", (0.5, 0.1, 0.6), (0.1, 0.7, 0.7)),
    ("pictures/p4.pdf", (0.9, 0.5, 0.1), (0.2, 0.2, 0.2)),
]


def pattern_ps(w, h, a, b):
    """An asymmetric picture: a ground of colour a, a corner block and a bar
    of colour b, so that a turn, a mirror or a crop shows."""
    return ("%.3f %.3f %.3f setrgbcolor 0 0 %d %d rectfill\n"
            "%.3f %.3f %.3f setrgbcolor 0 %d %d %d rectfill %d 0 %d %d rectfill\n"
            % (a + (w, h) + b + (h * 2 // 3, w // 2, h - h * 2 // 3, w * 3 // 4, w // 8, h // 2)))


def write_eps(path, w, h, a, b):
    with open(path, "w", encoding="ascii", newline="\n") as f:
        f.write("%%!PS-Adobe-3.0 EPSF-3.0\n%%%%BoundingBox: 0 0 %d %d\n%%%%EndComments\n" % (w, h))
        f.write(pattern_ps(w, h, a, b))
        f.write("%%EOF\n")


def gs(*args):
    subprocess.run(["gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE"] + list(args), check=True,
                   stdout=subprocess.DEVNULL)


def write_pdf(path, w, h, a, b, pages=1):
    """A PDF whose page 2 (when there is one) is page 1 with its colours swapped."""
    source = path + ".ps"
    with open(source, "w", encoding="ascii") as f:
        for p in range(pages):
            f.write("<< /PageSize [%d %d] >> setpagedevice\n" % (w, h))
            f.write(pattern_ps(w, h, a, b) if p == 0 else pattern_ps(w, h, b, a))
            f.write("showpage\n")
    gs("-sDEVICE=pdfwrite", "-sOutputFile=" + path, source)
    os.remove(source)


def write_jpeg(path, w, h, a, b):
    gs("-sDEVICE=jpeg", "-dJPEGQ=95", "-r72", "-g%dx%d" % (w, h), "-sOutputFile=" + path,
       "-c", pattern_ps(w, h, a, b) + "showpage")


def write_art(folder):
    """Every artwork and picture file a generated document or record names."""
    os.makedirs(os.path.join(folder, "art"), exist_ok=True)
    os.makedirs(os.path.join(folder, "pictures"), exist_ok=True)
    colours = ((0.2, 0.3, 0.8), (0.9, 0.6, 0.1))
    file, (w, h) = STATIC_ART["eps"]
    write_eps(os.path.join(folder, file), w, h, *colours)
    file, (w, h) = STATIC_ART["pdf"]
    write_pdf(os.path.join(folder, file), w, h, (0.3, 0.7, 0.3), (0.7, 0.1, 0.5), pages=2)
    file, (w, h) = STATIC_ART["jpeg"]
    write_jpeg(os.path.join(folder, file), w, h, (0.9, 0.9, 0.2), (0.1, 0.3, 0.3))
    for file, a, b in PICTURES:
        path = os.path.join(folder, file)
        if file.endswith(".jpg"):
            write_jpeg(path, 64, 48, a, b)
        elif file.endswith(".eps"):
            write_eps(path, 64, 48, a, b)
        else:
            write_pdf(path, 64, 48, a, b)


class Generator:
    def __init__(self, seed, features):
        self.rng = random.Random(seed)
        self.on = set(features)
        self.next_id = 100
        self.picture_fields = {}  # item id -> field
        self.pdf_elements = False

    def has(self, feature):
        return feature in self.on

    def new_id(self):
        self.next_id += 1
        return self.next_id

    def chance(self, feature, p):
        return self.has(feature) and self.rng.random() < p

    # -- items -------------------------------------------------------------

    def rect_in(self, area, min_size=14):
        """A rectangle within `area` (left, top, right, bottom), on whole points."""
        l, t, r, b = area
        w = self.rng.randint(min_size, max(min_size, int((r - l) * 0.6)))
        h = self.rng.randint(min_size, max(min_size, int((b - t) * 0.6)))
        x = self.rng.randint(int(l), max(int(l), int(r) - w))
        y = self.rng.randint(int(t), max(int(t), int(b) - h))
        return [x, y, x + w, y + h]

    def stroke(self, item):
        if self.chance("strokes", 0.5):
            item["stroke"] = self.rng.choice(STROKES)
            item["strokeWeight"] = self.rng.choice([0.5, 1, 2, 4])
        else:
            item["stroke"] = "None"

    def transform(self, item, bounds):
        """A turn or a mirror about the item's centre."""
        cx, cy = (bounds[0] + bounds[2]) / 2, (bounds[1] + bounds[3]) / 2
        if self.chance("turns", 0.25):
            angle = self.rng.choice([90, 180, 270, 30, -15])
            c, s = math.cos(math.radians(angle)), math.sin(math.radians(angle))
            c, s = round(c, 6), round(s, 6)
            item["matrix"] = [c, s, -s, c, round(cx - c * cx + s * cy, 4), round(cy - s * cx - c * cy, 4)]
        elif self.chance("mirrors", 0.2):
            if self.rng.random() < 0.5:
                item["matrix"] = [-1, 0, 0, 1, 2 * cx, 0]
            else:
                item["matrix"] = [1, 0, 0, -1, 0, 2 * cy]

    def frame(self, area):
        bounds = self.rect_in(area)
        item = {"id": self.new_id(), "class": "frame", "bounds": bounds,
                "fill": self.rng.choice(FILLS)}
        self.stroke(item)
        self.transform(item, bounds)
        return item

    def placed(self, area):
        kinds = [k for k in ("eps", "pdf", "jpeg") if self.has("placed_" + k)]
        if not kinds:
            return self.frame(area)
        kind = self.rng.choice(kinds)
        file, (w, h) = STATIC_ART[kind]
        scale = self.rng.choice([0.5, 0.75, 1])
        l, t = self.rect_in(area)[:2]
        bounds = [l, t, l + round(w * scale), t + round(h * scale)]
        content = {"id": self.new_id(), "class": "placed", "bounds": list(bounds),
                   "link": {"id": self.new_id(), "file": file}}
        if kind == "pdf":
            content["index"] = self.rng.choice([1, 2])
        if self.chance("crops", 0.4):
            # Zoomed in and moved: the frame crops the picture.
            dx, dy = self.rng.randint(-8, 0), self.rng.randint(-8, 0)
            zoom = self.rng.choice([1.25, 1.5])
            cw, ch = (bounds[2] - bounds[0]) * zoom, (bounds[3] - bounds[1]) * zoom
            content["bounds"] = [bounds[0] + dx, bounds[1] + dy, round(bounds[0] + dx + cw, 2),
                                 round(bounds[1] + dy + ch, 2)]
        item = {"id": self.new_id(), "class": "frame", "bounds": bounds, "fill": "None", "content": content}
        self.stroke(item)
        self.transform(item, bounds)
        return item

    def picture_field(self, area):
        bounds = self.rect_in(area, min_size=24)
        item = {"id": self.new_id(), "class": "frame", "bounds": bounds, "fill": "None", "stroke": "None"}
        if self.rng.random() < 0.6:
            content_bounds = list(bounds)
            if self.chance("picture_frame_styles", 0.6):
                dx, dy = self.rng.randint(-6, 0), self.rng.randint(-6, 0)
                content_bounds = [bounds[0] + dx, bounds[1] + dy, bounds[2] + 6, bounds[3] + 4]
            item["content"] = {"id": self.new_id(), "class": "placed", "bounds": content_bounds,
                               "link": {"id": self.new_id(), "file": PICTURES[0][0]}}
        if self.has("picture_frame_styles") and self.rng.random() < 0.5:
            item["fill"] = self.rng.choice(FILLS)
            self.stroke(item)
        self.picture_fields[item["id"]] = "Photo"
        if not self.has("transformed_groups"):
            return item
        self.transform(item, bounds)
        return item

    def story_text(self, fields):
        parts = []
        for _ in range(self.rng.randint(1, 3)):
            if fields and self.rng.random() < 0.7:
                parts.append("«%s»" % self.rng.choice(fields))
            else:
                parts.append(self.rng.choice(["Dear", "Sale", "Hello", "Nº 7", "Total: 12,50 €", "Thanks"]))
        return self.rng.choice([" ", "\r"]).join(parts)

    def text(self, area, fields):
        bounds = self.rect_in(area, min_size=30)
        item = {"id": self.new_id(), "class": "text", "bounds": bounds, "column": self.new_id(),
                "story": {"id": self.new_id(), "text": self.story_text(fields)}}
        if self.rng.random() < 0.3:
            item["fill"] = self.rng.choice(["Sand", "Paper", "Sky"])
        self.stroke(item)
        if self.chance("inline_frames", 0.3):
            inline = {"id": self.new_id(), "class": "frame", "bounds": [0, 0, 10, 10],
                      "fill": self.rng.choice(FILLS), "stroke": "None"}
            item["story"]["text"] += " \uFFFC"
            item["story"]["inlines"] = [{"id": self.new_id(), "frame": inline}]
        if self.rng.random() < 0.3 and self.may_turn_text():
            self.transform(item, bounds)
        return item

    def may_turn_text(self):
        return not self.pdf_elements or self.has("pdf_turned_text")

    def guide_or_note(self, area):
        bounds = self.rect_in(area)
        return {"id": self.new_id(), "class": self.rng.choice(["guide", "note"]), "bounds": bounds}

    def static_item(self, area, fields, depth):
        kinds = ["frame", "placed"]
        if self.has("text"):
            kinds.append("static_text")
        if self.has("groups") and depth < (2 if self.has("nested_groups") else 1):
            kinds.append("group")
        kind = self.rng.choice(kinds)
        if kind == "frame":
            return self.frame(area)
        if kind == "placed":
            return self.placed(area)
        if kind == "static_text":
            return self.text(area, [])
        return self.group(area, fields, depth + 1, variable=False)

    def group(self, area, fields, depth, variable):
        """A group of two or three members, on its own area of the page."""
        members = []
        for _ in range(self.rng.randint(2, 3)):
            if variable and self.rng.random() < 0.5:
                members.append(self.variable_item(area, fields, depth))
            else:
                members.append(self.static_item(area, fields, depth))
        group = {"id": self.new_id(), "class": "group", "items": members}
        if variable and not self.has("transformed_groups"):
            return group
        if not self.may_turn_text() and any(i["class"] == "text" for i in all_items(members)):
            return group
        if self.chance("turns", 0.3) or self.chance("mirrors", 0.2):
            cx, cy = (area[0] + area[2]) / 2, (area[1] + area[3]) / 2
            if self.rng.random() < 0.5:
                group["matrix"] = [-1, 0, 0, 1, 2 * cx, 0]
            else:
                group["matrix"] = [0, 1, -1, 0, round(cx + cy, 4), round(cy - cx, 4)]
        return group

    def variable_item(self, area, fields, depth=0):
        kinds = []
        if self.has("text"):
            kinds.append("text")
        if self.has("picture_fields"):
            kinds.append("picture")
        if self.has("mixed_groups") and depth < 2:
            kinds.append("group")
        if not kinds:
            return None
        kind = self.rng.choice(kinds)
        if kind == "text":
            return self.text(area, fields)
        if kind == "picture":
            return self.picture_field(area)
        return self.group(area, fields, depth + 1, variable=True)

    # -- pages -------------------------------------------------------------

    def page_items(self, area, layers, fields, variable=True):
        """Items of one page by layer name, back to front; a master page's
        (`variable` off) hold no placeholders and no picture fields."""
        by_layer = {name: [] for name in layers}
        count = self.rng.randint(3, 7)
        for _ in range(count):
            layer = self.rng.choice(layers)
            roll = self.rng.random()
            if roll < 0.35 and variable:
                item = self.variable_item(area, fields)
            elif roll < 0.4 and self.has("guides_notes"):
                item = self.guide_or_note(area)
            else:
                item = self.static_item(area, fields, 0)
            if item is not None:
                by_layer[layer].append(item)
        return by_layer


def leaves(items, matrix=(1, 0, 0, 1, 0, 0)):
    """Every item that is not a group, with the matrix of its groups."""
    for item in items:
        if item["class"] == "group":
            yield from leaves(item["items"], multiply(list(matrix), item.get("matrix", [1, 0, 0, 1, 0, 0])))
        elif item["class"] not in ("guide", "note"):
            yield item, matrix


def stroke_past_bounds(items):
    """An item whose stroke, where it reaches past the item's bounds, meets
    another item that the bounds of the two alone do not meet; None when
    there is none."""
    def meet(a, b):
        return a[0] <= b[2] and b[0] <= a[2] and a[1] <= b[3] and b[1] <= a[3]

    flat = list(leaves(items))
    for a, ma in flat:
        painted, path = painted_box(a, ma), painted_box(a, ma, stroke=False)
        if painted == path:
            continue
        for b, mb in flat:
            if b is not a and meet(painted, painted_box(b, mb)) and \
                    not meet(path, painted_box(b, mb, stroke=False)):
                return a
    return None


def multiply(m, n):
    """The matrix that applies n, then m."""
    a, b, c, d, e, f = n
    A, B, C, D, E, F = m
    return [A * a + C * b, B * a + D * b, A * c + C * d, B * c + D * d, A * e + C * f + E, B * e + D * f + F]


def painted_box(item, matrix=(1, 0, 0, 1, 0, 0), stroke=True):
    """What an item paints, its stroke included (or its path alone), as a
    box in the space of `matrix` (by default its spread's)."""
    m = multiply(list(matrix), item.get("matrix", [1, 0, 0, 1, 0, 0]))
    if item["class"] == "group":
        boxes = [painted_box(member, m, stroke) for member in item["items"]]
        return (min(b[0] for b in boxes), min(b[1] for b in boxes),
                max(b[2] for b in boxes), max(b[3] for b in boxes))
    half = 0
    if stroke and item.get("stroke", "None") != "None":
        half = item.get("strokeWeight", 1) / 2 + 1  # and a pixel of rounding
    l, t, r, b = item["bounds"]
    corners = [(x, y) for x in (l - half, r + half) for y in (t - half, b + half)]
    xs = [m[0] * x + m[2] * y + m[4] for x, y in corners]
    ys = [m[1] * x + m[3] * y + m[5] for x, y in corners]
    return min(xs), min(ys), max(xs), max(ys)


def crosses_other_page(item, pages, own):
    """Whether the item paints into a page of its spread other than its own:
    each page of a job prints only the items on it, while the export of a
    page shows whatever of the spread falls on it."""
    box = painted_box(item)
    for n, page in enumerate(pages):
        l, t, r, b = page["bounds"]
        if n != own and box[0] < r and l < box[2] and box[1] < b and t < box[3]:
            return True
    return False


def keep_to_page(items, pages, own, count):
    """The items that paint on page `own` of a spread of `count` pages
    alone; a page not made yet is taken at the size of the last one."""
    known = list(pages)
    while len(known) < count:
        last = known[-1]["bounds"]
        known.append({"bounds": [last[2], 0, last[2] + last[2] - last[0], last[3]]})
    return [i for i in items if i["class"] in ("guide", "note") or not crosses_other_page(i, known, own)]


def all_items(items):
    for item in items:
        yield item
        yield from all_items(item.get("items", []))
        for inline in item.get("story", {}).get("inlines", []):
            yield inline["frame"]


def generate(seed, features, folder):
    """Writes the job of `seed` into `folder`; returns its description."""
    g = Generator(seed, features)
    rng = g.rng
    os.makedirs(folder, exist_ok=True)
    bleed = rng.choice([0, 0, 6]) if g.has("bleed") else 0
    settings = settings_for(g, bleed)
    g.pdf_elements = "elementFormatIndex=2" in settings
    # Mode 1 sends the optimiser no request: it runs in modes 2 and 3, and
    # mode 3 optimises the master spreads too.
    optimised = any(word in settings for word in ("optimiserMode=2", "optimiserMode=3"))
    width, height = rng.choice(PAGE_SIZES) if g.has("page_size") else PAGE_SIZES[0]
    layer_names = ["Back", "Art", "Variable"] if g.has("layers") else ["Layer 1"]
    layers = [{"id": g.new_id(), "name": n} for n in layer_names]
    if g.chance("hidden_layers", 0.5):
        # Not shown, not printed, or a guide layer: the export leaves it out.
        hidden = {"id": g.new_id(), "name": "Hidden"}
        flag = rng.choice(["visible", "printable", "guide"])
        hidden[flag] = flag == "guide"
        layers.insert(rng.randint(0, len(layers)), hidden)
        layer_names = [layer["name"] for layer in layers]
    fields = ["Name", "City", "Code"]
    pages_per_spread = [rng.choice([1, 2]) if g.has("facing") else 1 for _ in range(rng.randint(1, 2))]
    doc_name = rng.choice(["Grüße.lyt", "CAFÉ Menu.lyt", "Joe’s.lyt"]) if g.chance("non_ascii_names", 0.7) \
        else rng.choice(["Mailer.lyt", "Flyer 2.lyt", "Card.lyt"])

    def spread_layers(by_layer):
        return [{"id": g.new_id(), "layer": n, "items": by_layer.get(n, [])} for n in layer_names]

    def page_bounds(p, size):
        return [p * size[0], 0, (p + 1) * size[0], size[1]]

    masters = []
    if g.has("masters") and rng.random() < 0.6:
        master_count = rng.choice([1, 2]) if g.has("master_choice") else 1
        for m in range(master_count):
            pages = max(pages_per_spread)
            by_layer = {}
            for p in range(pages):
                area = (p * width + 4, 4, (p + 1) * width - 4, height - 4)
                master_pages = [{"bounds": page_bounds(n, (width, height))} for n in range(pages)]
                for name, items in g.page_items(area, layer_names[:1] + layer_names[-1:], [], False).items():
                    by_layer.setdefault(name, []).extend(keep_to_page(items, master_pages, p, pages))
            masters.append({"id": g.new_id(), "name": "%s-Master" % "AB"[m],
                            "pages": [{"id": g.new_id(), "bounds": page_bounds(p, (width, height))}
                                      for p in range(pages)],
                            "layers": spread_layers(by_layer)})

    spreads = []
    for count in pages_per_spread:
        pages = []
        by_layer = {}
        x = 0
        for p in range(count):
            size = (width, height)
            if g.chance("page_sizes", 0.4):
                size = rng.choice([s for s in PAGE_SIZES if s != (width, height)])
                if count > 1 and optimised and not g.has("page_sizes_with_optimiser"):
                    size = (width, height)
            bounds = [x, 0, x + size[0], size[1]]
            x += size[0]
            page = {"id": g.new_id(), "bounds": bounds}
            if masters:
                if g.has("master_choice"):
                    choice = rng.randrange(len(masters) + 1)
                    if choice < len(masters):
                        page["master"] = masters[choice]["name"]
                        page["masterPage"] = rng.randrange(len(masters[choice]["pages"]))
                else:
                    page["master"] = masters[0]["name"]
                    page["masterPage"] = p
            pages.append(page)
            margin = -bleed if rng.random() < 0.3 else 4
            area = (bounds[0] + margin, margin, bounds[2] - margin, bounds[3] - margin)
            for name, items in g.page_items(area, layer_names, fields).items():
                by_layer.setdefault(name, []).extend(keep_to_page(items, pages, p, count))
            if "master" in page and g.chance("master_overrides", 0.5):
                master = next(m for m in masters if m["name"] == page["master"])
                candidates = [i for layer in master["layers"] for i in layer["items"] if i["class"] == "frame"]
                if candidates:
                    original = rng.choice(candidates)
                    override = copy.deepcopy(original)
                    for item in all_items([override]):
                        item["id"] = g.new_id()
                    override["masterItem"] = original["id"]
                    override["fill"] = rng.choice(FILLS)
                    dx = bounds[0] - master["pages"][page["masterPage"]]["bounds"][0]
                    override["bounds"] = [override["bounds"][0] + dx, override["bounds"][1],
                                          override["bounds"][2] + dx, override["bounds"][3]]
                    override.pop("matrix", None)
                    page["overridden"] = [original["id"]]
                    by_layer.setdefault(layer_names[-1], []).append(override)
        spreads.append({"id": g.new_id(), "pages": pages, "layers": spread_layers(by_layer)})

    if not g.has("stroke_overlaps"):
        # Leave no stroke that reaches past its item's bounds onto another.
        for spread in spreads + masters:
            items = [i for layer in spread["layers"] for i in layer["items"]]
            offender = stroke_past_bounds(items)
            while offender is not None:
                offender["stroke"] = "None"
                offender.pop("strokeWeight", None)
                offender = stroke_past_bounds(items)

    template = {"format": "vdphost document", "version": 1, "name": doc_name,
                "pageSize": [width, height], "swatches": ["None", "Paper", "Black"] + SWATCHES,
                "layers": layers, "spreads": spreads}
    if masters:
        template["masterSpreads"] = masters

    records = []
    for r in range(rng.randint(2, 4)):
        photo = rng.choice([p[0] for p in PICTURES] + [""])
        records.append({"Name": rng.choice(NAMES), "City": rng.choice(CITIES),
                        "Code": "%05d" % rng.randint(0, 99999), "Photo": photo})
    encoding = "cp1252" if g.chance("cp1252_data", 0.7) else "utf-8"
    header = fields + ["Photo"]
    base_name = rng.choice(["Öl-Preise", "€ Preise", "Grüße"]) if g.chance("non_ascii_names", 0.7) else \
        rng.choice(["Mailer", "Run A", "Job-7"])
    job = {"document": "template.json", "data": "data.csv", "dataFolder": ".",
           "records": {"first": 1, "last": 0}, "recordsPerPageSet": 1, "pageSetsPerBatch": 100,
           "options": {"baseJobName": base_name, "jobFolder": "out",
                       "pageSetsPerJob": rng.choice([1, 2]) if g.has("job_files") else 100},
           "pictureFields": {str(k): v for k, v in g.picture_fields.items()}}
    case = {"seed": seed, "features": sorted(g.on), "settings": settings, "bleed": bleed,
            "encoding": encoding}
    write_case(folder, template, header, records, job, case)
    return case


def settings_for(g, bleed):
    rng = g.rng
    formats = [f for f, name in ((1, "eps_elements"), (2, "pdf_elements")) if g.has(name)] or [1]
    types = [t for t, name in ((1, "external_elements"), (2, "inline_elements")) if g.has(name)] or [2]
    element_format = rng.choice(formats)
    optimiser = g.has("optimiser") and rng.random() < 0.6
    if element_format == 2 and optimiser and not g.has("pdf_elements_with_optimiser"):
        optimiser = False
    # "Enable Plenwise" runs the optimiser; "Print Optimization" gates the
    # reuse of moved pictures and the merge's switches.
    words = ["elementFormatIndex=%d" % element_format, "elementTypeIndex=%d" % rng.choice(types),
             "enablePlenwise=%d" % optimiser, "printOptimization=%d" % rng.choice([0, 1]),
             "createZipContainer=%d" % (g.has("zip") and rng.random() < 0.4),
             "reuseMovedPictures=%d" % (g.has("reuse_moved") and rng.random() < 0.5),
             "bleed=%d" % bleed, "paperSelection=%d" % rng.choice([1, 2] if g.has("bleed") else [1])]
    if optimiser:
        words.append("optimiserMode=%d" % rng.randint(1, 3))
    return words


def write_case(folder, template, header, records, job, case):
    with open(os.path.join(folder, "template.json"), "w", encoding="utf-8") as f:
        json.dump(template, f, ensure_ascii=False, indent=1)
    with open(os.path.join(folder, "data.csv"), "w", encoding=case["encoding"], newline="") as f:
        out = csv.writer(f, lineterminator="\n")
        out.writerow(header)
        for record in records:
            out.writerow([record.get(h, "") for h in header])
    with open(os.path.join(folder, "job.json"), "w", encoding="utf-8") as f:
        json.dump(job, f, ensure_ascii=False, indent=1)
    with open(os.path.join(folder, "case.json"), "w", encoding="utf-8") as f:
        json.dump(case, f, ensure_ascii=False, indent=1)


# -- the merge this test expects ----------------------------------------------

def read_data(path):
    """The header and records of a data file: UTF-8, or Windows-1252 when it
    is not valid UTF-8; header names without blanks at their ends."""
    raw = open(path, "rb").read()
    try:
        text = raw.decode("utf-8")
    except UnicodeDecodeError:
        text = raw.decode("cp1252", errors="replace")
    rows = list(csv.reader(text.splitlines()))
    header = [h.strip() for h in rows[0]]
    return header, [dict(zip(header, row)) for row in rows[1:] if row]


def fill_story(story, record):
    text = story["text"]
    for field, value in record.items():
        text = text.replace("«%s»" % field, value)
    story["text"] = text
    for inline in story.get("inlines", []):
        fill_item(inline["frame"], record, {})


def fill_item(item, record, picture_fields):
    if "story" in item:
        fill_story(item["story"], record)
    field = picture_fields.get(item.get("id"))
    if field is not None:
        file = record.get(field, "")
        if not file:
            item.pop("content", None)
        else:
            content = item.get("content") or {"class": "placed", "bounds": list(item["bounds"])}
            content["link"] = dict(content.get("link", {}), file=file)
            content.pop("index", None)
            item["content"] = content
    for member in item.get("items", []):
        fill_item(member, record, picture_fields)


def renumber(value, offset):
    """Every object id of a spread's copy moved by `offset`; the references
    to master items (ids of the master spreads) stay."""
    if isinstance(value, dict):
        for key, v in value.items():
            if key in ("id", "column") and isinstance(v, int):
                value[key] = v + offset
            elif key not in ("masterItem", "overridden"):
                renumber(v, offset)
    elif isinstance(value, list):
        for v in value:
            renumber(v, offset)


def merge(template, records, picture_fields):
    """The merged document: per record a filled copy of the template's spreads."""
    merged = copy.deepcopy(template)
    merged["spreads"] = []
    step = 10 ** (len(str(max_id(template))) + 1)
    for n, record in enumerate(records, 1):
        for spread in template["spreads"]:
            filled = copy.deepcopy(spread)
            for layer in filled["layers"]:
                for item in layer["items"]:
                    fill_item(item, record, picture_fields)
            renumber(filled, n * step)
            merged["spreads"].append(filled)
    return merged


def max_id(value):
    if isinstance(value, dict):
        return max([v for k, v in value.items() if k in ("id", "column") and isinstance(v, int)] +
                   [max_id(v) for v in value.values()] + [0])
    if isinstance(value, list):
        return max([max_id(v) for v in value] + [0])
    return 0


def merged_document(folder):
    """The merge of the job in `folder`, as this test expects it."""
    with open(os.path.join(folder, "job.json"), encoding="utf-8") as f:
        job = json.load(f)
    with open(os.path.join(folder, job["document"]), encoding="utf-8") as f:
        template = json.load(f)
    _, records = read_data(os.path.join(folder, job["data"]))
    first = job.get("records", {}).get("first", 1)
    last = job.get("records", {}).get("last", 0) or len(records)
    fields = {int(k): v for k, v in job.get("pictureFields", {}).items()}
    return merge(template, records[first - 1:last], fields)


def parse_features(text, without=""):
    """The features a text names: NAME,... where "default" and "all" stand
    for those sets; `without` names features to leave out."""
    chosen = set()
    for name in (text or "default").split(","):
        chosen |= {"default": DEFAULT_FEATURES, "all": ALL_FEATURES}.get(name, {name})
    chosen -= set(filter(None, without.split(",")))
    unknown = chosen - ALL_FEATURES
    if unknown:
        raise ValueError("unknown features: " + ", ".join(sorted(unknown)))
    return chosen


def main(argv):
    if len(argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    features, without = "default", ""
    if "--features" in argv:
        features = argv[argv.index("--features") + 1]
    if "--without" in argv:
        without = argv[argv.index("--without") + 1]
    folder = argv[1]
    case = generate(int(argv[0]), parse_features(features, without), folder)
    write_art(folder)
    json.dump(case, sys.stdout, ensure_ascii=False)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
