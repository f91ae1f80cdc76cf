// The page pass: for each merged page, item by item back to front, what
// becomes a picture element (exported alone, or reused) and what joins a
// run of items exported together.
#pragma once

#include <cstdint>

#include "host/uid.h"
#include "page_pass/rect_list.h"

namespace vespren {

struct PageBoxes;

// Works through the pass's pages while `cancelRequested` is clear. False
// when the pass was cancelled.
bool RunPagePass();

// Time spent in page passes and pages passed since the plug-in started
// (for the benchmark: the host's export time is counted apart by the host).
struct PagePassTotals {
    uint64_t nanoseconds = 0;
    int64_t pages = 0;
    // How much of `nanoseconds` went on waiting for other plug-ins' answers to
    // the pass's messages (the merge plug-in's, the optimiser's).
    uint64_t answerNanoseconds = 0;
    // The passes' time on the thread's CPU clock: beside `nanoseconds`, it
    // tells a pass that other work on the machine held up from one that ran.
    uint64_t cpuNanoseconds = 0;
};
PagePassTotals& PagePassTotal();

// The item becomes a picture element: an optimiser frame, a merge picture,
// or a graphic frame linked to a file (charts excepted, which render with
// their run).
bool IsElementCandidate(const host::UIDRef& item);

// The item intersects an item of the run (an optimiser frame: any of the
// bounds it replaced does). With `boxes`, the page's, a master item counts
// where the page shows it.
bool OverlapsRun(const host::UIDRef& item, const host::UIDList& run, const PageBoxes* boxes = nullptr);

// Any rectangle intersects the spread bounds of any listed item.
bool ReplacedBoundsOverlap(const ::RectList& rectangles, const host::UIDList& items);

}  // namespace vespren
