// The document file's swatches: the built-ins "None", "Paper", "Black" and
// "Registration" as plain names, every other swatch as
// {"name", "cmyk": [c, m, y, k]} or {"name", "rgb": [r, g, b]}, values 0-1.
#pragma once

#include <rapidjson/document.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>

#include <string>
#include <vector>

#include "model_records.h"

namespace host::doc {

using DocumentJsonWriter = rapidjson::PrettyWriter<rapidjson::StringBuffer, rapidjson::UTF8<>, rapidjson::ASCII<>>;

// True for the swatches every document has and that need no values.
bool IsBuiltInSwatch(const std::string& name);

// Reads the "swatches" member (null: the built-ins); "None" is added first
// when missing. False with a reason that names the swatch when an entry is
// not a valid swatch.
bool ReadSwatches(const rapidjson::Value* list, std::vector<SwatchRecord>& swatches, std::string* error);

// Writes one entry of "swatches": built-ins as their names.
void WriteSwatch(DocumentJsonWriter& w, const SwatchRecord& swatch);

}  // namespace host::doc
