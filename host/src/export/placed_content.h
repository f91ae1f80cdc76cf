// Placed files as PostScript: an EPS as a separate Ghostscript run draws it,
// a JPEG as a DCT-decoded image, a PDF page converted by Ghostscript (kept).
// Each runs contained: an error in it ends only it, and nothing it redefines
// or leaves behind reaches what follows. A file that cannot be used is drawn
// as a placeholder and reported.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "host/pm_rect.h"
#include "ps_stream.h"

namespace host::exp {

// Writes the content of the file at `path` (page `index` of a PDF) mapped
// onto `bounds`, in a space whose y axis points down. On failure draws the
// placeholder and returns the reason; an empty result means it was placed.
std::string WritePlacedFile(PSStream& out, const std::string& path, int32_t index, const PMRect& bounds);

// Why the file at `path` (page `index` of a PDF) cannot be drawn, by the
// checks the export makes: a PDF page Ghostscript cannot convert, a JPEG
// whose header or data the decoder refuses, an EPS that draws no page. Empty
// when it can be drawn, when nothing is there (yet), and for a file of a kind
// the host does not draw at all, which the export says. Each version of a
// file (its size and modification time) is checked once per process.
std::string PlacedFileProblem(const std::string& path, int32_t index);

// Light grey with a diagonal cross over `bounds`.
void WritePlaceholder(PSStream& out, const PMRect& bounds);

// A placed file larger than this is refused rather than read into memory.
inline constexpr std::uintmax_t kMaxPlacedFileBytes = 256u * 1024 * 1024;
// Reads a whole placed file; false with the reason ("missing", "not a file",
// "too large", "unreadable").
bool ReadPlacedFile(const std::string& path, std::string& bytes, std::string* reason);

// --- Contained runs, for the writers of each kind of file ---
// Placed content runs from a counted subfile of the host's own file under
// `stopped`. BeginContained starts a run of `dataBytes` bytes: when the
// content fails, the placeholder over `failed` (if given) is drawn after it
// is undone. The caller then sets up the graphics state and calls
// PrepareContained with the procedure that runs the subfile, and writes
// `kRunContained` on the line just before the content.
void BeginContained(PSStream& out, size_t dataBytes, const PMRect* failed);
void PrepareContained(PSStream& out, std::string_view body);
inline constexpr std::string_view kRunContained = "exec\n";

}  // namespace host::exp
