// The job's states and the pass that advances them. The merge plug-in drives a
// job one step at a time: each idle run takes one pass, which runs states back
// to back until a state sends an awaited request (answered later by 402) or
// must wait. The numbers are fixed: they are stored as resume targets and the
// start message sets state 1 directly.
#pragma once

#include <cstdint>

namespace vespren {

enum JobState : int32_t {
    kIdle = 0,
    kWaitForAcceptance = 1,  // 570 answered by 402
    kSetUp = 2,
    kStartOutput = 3,        // 533
    kWaitForStart = 4,
    kStartJob = 5,
    kOpenFirst = 6,          // 530 with 1
    kCloseFirst = 7,         // 532
    kOpenForFonts = 8,       // 531
    kFontsOnce = 9,          // 572
    kWaitForFonts = 10,
    kOptimise = 11,          // 571, synchronous
    kOptimising = 12,        // only during the 571 call
    kOpenSecond = 14,        // 530 with 0
    kWaitForOpen = 15,
    kCloseSecond = 16,       // 532
    kWaitForClose = 17,
    kNextBatch = 28,
    kReopen = 29,            // 531
    kWaitForReopen = 30,
    kMerge = 31,
    kFontsPerMerge = 32,     // 572
    kPageSets = 33,
    kPagePass = 34,
    kBatchAccounting = 35,
    kRollBack = 36,
    kEndSequence = 37,       // 532
    kWaitForEndClose = 38,
    kFinish = 39,            // 534
    kWaitForFinish = 40,
    kReport = 41,
    kNormalEnd = 42,
    kFailure = 43,
    kCleanUp = 44,
};

// One pass (see above). Called only through the driver's idle task.
void RunJobStateMachine();

// The progress display hook: on a server it shows nothing.
void ShowProgress(int32_t message, int32_t percent);

}  // namespace vespren
