// Placed JPEG files: the header read for the image's size and colours, the
// image decoded once by the renderer's own decoder (a Ghostscript run), and
// drawn as a DCT-decoded image. What the decoder can draw of a damaged file
// (the rows before a cut, data it steps over) is drawn; a file it cannot
// decode at all is a placeholder.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "host/pm_rect.h"
#include "ps_stream.h"

namespace host::exp {

// What a JPEG's frame header says.
struct JPEGInfo {
    int32_t width = 0, height = 0, components = 0;
    bool app14Inverted = false;  // a CMYK JPEG with an APP14 colour-transform marker stores inverted values
    size_t size = 0;             // bytes of the first image: through its end marker, or all of a file cut short
};
std::optional<JPEGInfo> ParseJPEG(std::string_view bytes, std::string* reason);

// Whether the decoder reads the image through to its end (warnings
// allowed); false with "damaged JPEG: " and the decoder's message, or with
// why it could not be checked. Each distinct image is decoded once per
// process, by a Ghostscript run of its own.
bool JPEGDecodes(std::string_view image, std::string* reason);

// Draws the first image of `bytes` over `bounds` (y down), contained: should
// the renderer's decoder fail after all, the placeholder is drawn and the
// rest of the page stays.
void WriteJPEG(PSStream& out, std::string_view bytes, const JPEGInfo& info, const PMRect& bounds);

}  // namespace host::exp
