// Placed EPS files. A user's EPS may do anything PostScript can: erase or
// end the page, change the page device, reset the clip, quit, define names in
// global VM that outlive any restore, read or close the file it is read from.
// None of that can be held inside the host's own page, so each distinct EPS
// is first drawn alone by a separate Ghostscript run, whose one-page output
// (its own well-behaved PostScript) is what the host places, contained and
// clipped to the file's bounding box.
#pragma once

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

// The EPS as a separate Ghostscript run draws it, as an EPS whose space has
// the source's box at 0 0 (its width and height). Each distinct file is drawn
// once per process; a file that cannot be drawn is remembered as such. False
// with the reason when it cannot be drawn.
bool NormaliseEPS(const EPSSource& eps, std::string& normalised, std::string* reason);

// Writes an EPS produced by Ghostscript, its space's `box` mapped onto
// `bounds` (y down) and clipped to it, run contained and embedded as a
// document named `name` that DSC readers skip whole.
void WriteEPS(PSStream& out, std::string_view postscript, const double box[4], const PMRect& bounds,
              const std::string& name);

}  // namespace host::exp
