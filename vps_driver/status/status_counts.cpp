/*
 * Gathers the three problem counts through one SendStatusCounts call and keeps its return as the
 * answer.
 */
#include "status/status_counts.h"

#include "messages/outbound_messages.h"

namespace vespren {

StatusCounts QueryStatusCounts() {
    StatusCounts counts;
    counts.answer = SendStatusCounts(&counts.missingFonts, &counts.oversetBoxes, &counts.missingPictures);
    return counts;
}

}  // namespace vespren
