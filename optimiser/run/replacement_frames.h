// What closing a run needs besides the export: the run file's name beside
// the document, the frame that stands in for the run (the page grown by the
// bleeds, on the optimiser layer), its bare graphics and its place in the
// stacking order right behind the run's boundary item.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_set>

#include "common/path_block.h"
#include "host/pm_rect.h"
#include "host/uid.h"

namespace host {
class IDocument;
}

namespace plenwise {

inline constexpr const char* kOptimiserLayerName = "_Tallowgrain_";

// "vdp_" + base + "_" + counter as %04d + ".eps" in the document's folder;
// the counter goes up by one and any file at that path is deleted, except a
// file the document places (RunState().placedFiles): that number is skipped.
// False, with no path held, when the path could not be made.
bool BuildRunFileName(host::IDocument* document, PathBlock* pathBlock);

// The files the document's placed content links to, in one spelling each.
std::unordered_set<std::string> PlacedFilePaths(host::IDocument* document);

// The page in its spread's coordinates; empty when the page is unknown.
host::PMRect PageBounds(const host::UIDRef& page);
// The area a run file of the page covers: the page in its spread's
// coordinates grown by the bleeds; empty when the page is unknown.
host::PMRect PageOutputArea(const host::UIDRef& page);

// A nil reference on any failure.
host::UIDRef CreateEmptyRunFrame(host::IDocument* document, int32_t pageIndex);
host::UIDRef CreatePlacedRunFrame(host::IDocument* document, int32_t pageIndex, const char* runFilePath);

// Fill and stroke "None", stroke weight 0, in one command.
void ClearFrameGraphics(const host::UIDRef& frame);

// Sends the frame backward until it lies behind the boundary item, and stops
// when a step leaves it where it was (it cannot go further back in its
// layer), so at most once per sibling.
void SendFrameBehind(const host::UIDRef& frame, const host::UIDRef& boundary);

// UID of page i of the document (kind 1) or of master spread n (kind 2).
host::UID PageUIDOf(host::IDocument* document, int16_t kind, int32_t pageIndex, int32_t masterIndex);

}  // namespace plenwise
