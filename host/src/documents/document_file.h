// The host's document file: a JSON text that describes a whole document.
// The format is described in examples/README.md; in short:
//
//   { "format": "vdphost document", "version": 1, "name": "Postcard.lyt",
//     "pageSize": [width, height],             // points
//     "swatches": ["None", "Paper", "Black", {"name", "cmyk": [c, m, y, k]} or {"name", "rgb": [r, g, b]}],
//     "layers": [ {"id", "name", "visible", "locked", "printable", "guide"} ],   // back to front
//     "masterSpreads": [ spread ], "spreads": [ spread ],
//     "plugInData": { "0x11B801": "<hex>" } }
//   spread: {"id", "name" (masters), "pages": [page], "layers": [{"id", "layer": name, "items": [item]}]}
//   page:   {"id", "bounds": [l, t, r, b], "master": name, "masterPage": n, "overridden": [ids]}
//   item:   {"id", "class": "frame" | "text" | "group" | "guide" | "note", "bounds", "matrix": [a, b, c, d, tx, ty],
//            "fill", "stroke" (swatch names), "strokeWeight", "locked", "masterItem", "plugInData",
//            frame: "content": {"id", "class": "placed", "bounds", "matrix", "index", "link": {"id", "file"}},
//            group: "items": [item],
//            text:  "column": id, "story": {"id", "text", "inlines": [{"id", "frame": item}]}}
//
// Every "id" may be left out; the loader then gives the object a UID of its
// own. The writer writes every id and leaves out values that equal their
// defaults, so a written file reads back to the same document and writes
// again to the same text.
#pragma once

#include <string>
#include <string_view>

namespace host::doc {

class DocumentDatabase;

// Fills an empty database from the text. False with a reason when the text
// is no document; the database may then hold part of it.
bool ReadDocumentJson(std::string_view text, DocumentDatabase& db, std::string* error);
// The document as text (plug-ins' persistent data included).
std::string WriteDocumentJson(DocumentDatabase& db);

}  // namespace host::doc
