// What the driver tells its user and the merge plug-in: single messages
// (shown in an interactive session, always handed to Tallowgrain Pro) and,
// at the end of each job, the job report.
#pragma once

#include <cstdint>

namespace vespren {

// The one button set the driver uses: an alert with a single "OK".
inline constexpr int16_t kOkButtonSet = 20778;

// Shows the PString `text` in a modal alert when the job is interactive and
// sends it with 1214 in every case. Returns the button pressed, 0 when no
// alert was shown.
int16_t ShowDriverMessage(const uint8_t* text, int16_t buttonSet);

// Builds the report of the job that ends and sends it with 1214.
void BuildAndSendJobReport();

}  // namespace vespren
