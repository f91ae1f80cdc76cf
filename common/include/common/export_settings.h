// Export settings that Vespren and Plenwise write into the host's EPS or PDF
// export preferences before each export of a page's elements.
#pragma once

#include <cstdint>
#include <span>

#include "common/pstring.h"
#include "host/uid.h"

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

// Writes the settings into the session workspace's EPS or PDF export
// preferences through the host's set-preferences command. `pages` are
// 0-based indexes of the document's page list (EPS only). Nothing changes
// when the workspace, its preferences or the command are missing.
void ApplyPageExportPrefs(std::span<const int32_t> pages, bool pdf, bool secondFlag, double bleedTop, double bleedLeft,
                          double bleedBottom, double bleedRight, int16_t flagA, int16_t flagB, int32_t epsSetting1,
                          int32_t epsSetting2, const uint8_t* flattenerStyle);

// The job's settings for one page.
void ApplyExportOptions(int32_t page, bool secondFlag);

// UID of the workspace's flattener style of that name (a PString), 0 when none.
host::UID FindFlattenerPreset(const uint8_t* name);
