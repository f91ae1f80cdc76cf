// Placed files as PostScript: EPS embedded, JPEG as a DCT-decoded image, a
// PDF page converted to EPS by Ghostscript (cached). Each runs contained: an
// error in it ends only it, and nothing it redefines or leaves behind reaches
// what follows. A file that cannot be used is drawn as a placeholder and
// reported.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "host/pm_rect.h"
#include "ps_stream.h"

namespace host::exp {

// An EPS file's PostScript and bounding box (llx, lly, urx, ury).
struct EPSSource {
    std::string_view postscript;
    double box[4] = {0, 0, 0, 0};
};
// Finds the PostScript section (skipping a binary preview header) and the
// bounding box; nullopt with the reason otherwise.
std::optional<EPSSource> ParseEPS(std::string_view bytes, std::string* reason);

// What a JPEG's frame header says.
struct JPEGInfo {
    int32_t width = 0, height = 0, components = 0;
    bool app14Inverted = false;  // a CMYK JPEG with an APP14 colour-transform marker stores inverted values
    size_t size = 0;             // bytes of the first image, through its end marker
};
std::optional<JPEGInfo> ParseJPEG(std::string_view bytes, std::string* reason);

// Writes the content of the file at `path` (page `index` of a PDF) mapped
// onto `bounds`, in a space whose y axis points down. On failure draws the
// placeholder and returns the reason; an empty result means it was placed.
std::string WritePlacedFile(PSStream& out, const std::string& path, int32_t index, const PMRect& bounds);

// Light grey with a diagonal cross over `bounds`.
void WritePlaceholder(PSStream& out, const PMRect& bounds);

}  // namespace host::exp
