// The optimiser changes the template between the job's first and second
// opening of the document (its message 571 runs outside every merge
// sequence). The merge plug-in therefore reads the template at the second
// opening (530 with 0), and gives the document back as the job found it
// when the job finishes (534): at the job's first opening (530 with 1) it
// begins an abortable command sequence of its own around the whole job, and
// rolls it back and ends it at 534 (or at shutdown, for a job that never got
// there).
#pragma once

#include "merge_session.h"

namespace kvn_merge {

void GuardTemplate(MergeSession& session);
void HandBackTemplate(MergeSession& session);

}  // namespace kvn_merge
