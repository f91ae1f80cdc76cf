// The three problem counts the status file and the status JSON report, as
// the merge plug-in gives them at the moment of writing (message 1253).
#pragma once

#include <cstdint>

namespace vespren {

struct StatusCounts {
    int16_t answer = 0;  // 1253's answer: 0, the merge plug-in's code, or -1708
    int32_t missingFonts = 0;
    int32_t oversetBoxes = 0;
    int32_t missingPictures = 0;
};

StatusCounts QueryStatusCounts();

}  // namespace vespren
