#include "settings/settings_check.h"

#include <cstring>

namespace vespren {
namespace {

// The optimiser modes the options offer (1-based): the optimiser takes its
// modes 0 to 4, one less.
constexpr int32_t kFirstOptimiserMode = 1;
constexpr int32_t kLastOptimiserMode = 5;
// The bleed, 16.16: up to 16,383 points, so that a page side of the same
// size plus the bleed (job set-up) still fits an int32.
constexpr int32_t kLongestBleed = 16'383 * kFixedOne;

// A zero-terminated path field that holds its terminator.
template <size_t N>
bool Terminated(const char (&field)[N]) {
    return std::memchr(field, '\0', N) != nullptr;
}

}  // namespace

bool SettingsValuesUsable(const DriverSettings& s) {
    if (s.pageSetMode < kPageSetsAll || s.pageSetMode > kPageSetsFixedThousand) return false;
    if (s.pageSetCount < 0) return false;
    const VpsSettings& vps = s.vps;
    if (vps.optimiserMode < kFirstOptimiserMode || vps.optimiserMode > kLastOptimiserMode) return false;
    if (vps.bleed < 0 || vps.bleed > kLongestBleed || vps.paperWidth < 0 || vps.paperHeight < 0) return false;
    return Terminated(vps.destinationFolder) && Terminated(s.ppml.reusableFolder) &&
           Terminated(s.pdf.impositionTemplatePath);
}

}  // namespace vespren
