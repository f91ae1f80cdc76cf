/*
 * Sorts one pass's candidates, taken back to front, into a run list and a held-back list, using
 * two overlap indexes that are reset to the page's full extent on each pass. For example, static 0
 * joins the run; variable 1, which touches nothing, goes into neither list; variable 2 overlaps 0,
 * so it becomes the boundary and is held back; static 3 is held back only if it overlaps 2.
 */
#include "run/run_rule.h"

namespace plenwise {

RunRule::RunRule(std::span<const host::PMRect> bounds) : bounds_(bounds) {
    for (const host::PMRect& r : bounds) extent_ = extent_.Union(r);
}

void RunRule::Pass(std::span<const int32_t> candidates, const std::function<bool(int32_t)>& isVariable,
                   const std::function<bool()>& aborted, PassOutcome& outcome) {
    outcome.run.clear();
    outcome.deferred.clear();
    outcome.boundary = -1;
    outcome.aborted = false;
    runIndex_.Reset(extent_);
    deferredIndex_.Reset(extent_);
    bool deferring = false;
    for (int32_t c : candidates) {
        // On abort, the lists keep whatever was sorted before this candidate.
        if (aborted()) {
            outcome.aborted = true;
            return;
        }
        const host::PMRect& b = bounds_[static_cast<size_t>(c)];
        if (!isVariable(c)) {
            if (deferredIndex_.Overlaps(b)) {
                outcome.deferred.push_back(c);
                deferredIndex_.Add(b);
            } else {
                outcome.run.push_back(c);
                runIndex_.Add(b);
            }
            continue;
        }
        if (deferring) {
            outcome.deferred.push_back(c);
            deferredIndex_.Add(b);
        } else if (!outcome.run.empty() && runIndex_.Overlaps(b)) {
            outcome.deferred.push_back(c);
            deferredIndex_.Add(b);
            deferring = true;
            outcome.boundary = c;
        }
    }
}

}  // namespace plenwise
