// Announcing the driver to the merge plug-in: a version check (401), then the
// driver joins the merge plug-in's list of output drivers (305).
#pragma once

#include <cstdint>

namespace vespren {

// The value the driver registers with.
inline constexpr int32_t kDriverRegistrationValue = 11003;

// Result codes of the registration.
inline constexpr int16_t kMergePlugInTooOld = -1050;

// 0 when registered; -1050 when the merge plug-in is too old (or refuses the
// driver as too old), -1708 when it does not answer, otherwise the error code
// it reported. Every failure is shown and sent through the driver message step.
int16_t RegisterDriver(const char* name, int32_t value, int32_t extra);

// The driver's display name: the translation of its name key, zero-terminated
// in the caller's buffer (`size` bytes), which is returned.
char* DriverNameText(char* buffer, int32_t size);

}  // namespace vespren
