// Foldwright's preferences record: the common header, three stored settings
// and the imposition flag that module message 1414 sets.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/prefs_file.h"

namespace foldwright {

struct FoldwrightPrefs {
    PrefsRecordHeader header;  // "Tallowgrain Foldwright", version 2
    uint8_t reserved37[11];
    uint8_t textSetting[256];  // PString, "Test Data"; kept from start to start, read by no step
    int16_t shortSetting;      // 1; kept, read by no step
    uint8_t byteSetting;       // 1; kept, read by no step
    uint8_t impositionFlag;    // 1; 0 or 1 from opcode 1414
};
static_assert(sizeof(FoldwrightPrefs) == 308);
static_assert(offsetof(FoldwrightPrefs, reserved37) == 37);
static_assert(offsetof(FoldwrightPrefs, textSetting) == 48);
static_assert(offsetof(FoldwrightPrefs, shortSetting) == 304);
static_assert(offsetof(FoldwrightPrefs, byteSetting) == 306);
static_assert(offsetof(FoldwrightPrefs, impositionFlag) == 307);

inline constexpr const char* kFoldwrightPrefsFileName = "KVN Foldwright Module.prf";
inline constexpr const char* kFoldwrightRecordName = "Tallowgrain Foldwright";
inline constexpr int32_t kFoldwrightPrefsVersion = 2;
inline constexpr const char* kFoldwrightPrefsResetKey = "0x1E6400kFLDWMsgStr1Key";

// The record, for the whole host session.
FoldwrightPrefs& FoldwrightPrefsRecord();

// The start-up step: Config flag reset, configuration folder, read and
// rewrite of the file.
void LoadFoldwrightPrefs();

}  // namespace foldwright
