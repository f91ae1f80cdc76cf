// The rule that gathers one page's static items into runs while keeping the
// stacking order that shows on the page:
// - a static item joins the run unless it overlaps something held back;
// - a variable item that overlaps the run is held back, becomes the run's
//   boundary (its frame goes right behind it) and from then on every
//   variable item is held back too;
// - what was held back is the next pass's candidate list.
// The rule works on positions in the page's item list, so the host is asked
// for each item's bounds once per page.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "host/pm_rect.h"
#include "run/overlap_index.h"

namespace plenwise {

struct PassOutcome {
    std::vector<int32_t> run;       // positions, candidate order
    std::vector<int32_t> deferred;  // positions, candidate order
    int32_t boundary = -1;          // position of the boundary item, -1 for none
    bool aborted = false;           // the abort was seen before a candidate
};

class RunRule {
public:
    // `bounds`: every item of the page by position, in spread coordinates.
    explicit RunRule(std::span<const host::PMRect> bounds);

    // One pass over `candidates`. `isVariable` is asked once per candidate
    // reached; `aborted` before each candidate.
    void Pass(std::span<const int32_t> candidates, const std::function<bool(int32_t)>& isVariable,
              const std::function<bool()>& aborted, PassOutcome& outcome);

private:
    std::span<const host::PMRect> bounds_;
    host::PMRect extent_;
    OverlapIndex runIndex_;
    OverlapIndex deferredIndex_;
};

}  // namespace plenwise
