// Export settings that Vespren and Plenwise write into the host's EPS or PDF
// export preferences before each export of a page's elements.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstddef>
#include <optional>
#include <span>

#include "common/pstring.h"
#include "host/uid.h"

namespace host {
class IPMUnknown;
}

struct ExportOptions {
    bool pdf = false;          // true: the PDF preferences, false: EPS
    int32_t bleedTop = 0;      // 16.16 fixed-point points
    int32_t bleedLeft = 0;     // first horizontal bleed
    int32_t bleedBottom = 0;
    int32_t bleedRight = 0;    // second horizontal bleed
    int16_t flagA = 0;         // first OPI flag (0 or 1)
    int16_t flagB = 0;         // second OPI flag (0 or 1)
    int32_t epsSetting1 = 0;   // EPS only
    int32_t epsSetting2 = 0;   // EPS only
    uint8_t flattenerStyle[kPStringFieldSize] = {};  // PString; EPS only
};

// The job's settings, filled once per job (Vespren) or per request (Plenwise).
ExportOptions& JobExportOptions();

// 16.16 fixed-point points to points: multiplied by 2^-16, not rounded.
inline double FixedToPoints(int32_t fixed) { return fixed / 65536.0; }
// Points to 16.16 fixed-point points, rounded half up; nothing for a value
// the format cannot hold (from -32,768 to just under 32,768 points) or one
// that is not a number. Every page size, bleed and offset passes here, so
// none can wrap round into a negative or unrelated value on its way into a
// job file or the saved settings.
[[nodiscard]] inline std::optional<int32_t> PointsToFixed(double points) {
    const double fixed = std::floor(points * 65536.0 + 0.5);
    // Written so that a NaN fails both comparisons.
    if (!(fixed >= static_cast<double>(INT32_MIN) && fixed <= static_cast<double>(INT32_MAX))) return std::nullopt;
    return static_cast<int32_t>(fixed);
}

// Writes the settings into the session workspace's EPS or PDF export
// preferences through the host's set-preferences command. `pages` are
// 0-based indexes of the document's page list (EPS only). Nothing changes
// when the workspace, its preferences or the command are missing.
void ApplyPageExportPrefs(std::span<const int32_t> pages, bool pdf, bool secondFlag, double bleedTop, double bleedLeft,
                          double bleedBottom, double bleedRight, int16_t flagA, int16_t flagB, int32_t epsSetting1,
                          int32_t epsSetting2, const uint8_t* flattenerStyle);

// The flattener preset of a name, found once and kept while the name and
// the workspace stay the same: the workspace's styles do not change between
// the pages of one pass.
class FlattenerPresetLookup {
public:
    explicit FlattenerPresetLookup(const uint8_t* name) : name_(name) {}
    // The name (a PString, may be null) the next Find looks for.
    void Rename(const uint8_t* name) { name_ = name; }
    // As FindFlattenerPreset, in the given workspace.
    host::UID Find(const host::IPMUnknown* workspace);

private:
    const uint8_t* name_;
    bool known_ = false;
    const host::IPMUnknown* workspace_ = nullptr;
    // The PString the kept preset was found for: length byte and text;
    // `foundLength_` 0 for none.
    uint8_t foundFor_[kPStringFieldSize] = {};
    size_t foundLength_ = 0;
    host::UID preset_;
};

// The job's settings for one page.
void ApplyExportOptions(int32_t page, bool secondFlag);
// As above, for page after page of one pass: `flattener` keeps its preset.
void ApplyExportOptions(int32_t page, bool secondFlag, FlattenerPresetLookup& flattener);

// UID of the workspace's flattener style of that name (a PString), 0 when none.
host::UID FindFlattenerPreset(const uint8_t* name);
