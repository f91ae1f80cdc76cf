// Plenwise's preferences record: the common header and a few reserved
// settings that the file carries from start to start.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/prefs_file.h"

namespace plenwise {

struct PlenwisePrefs {
    PrefsRecordHeader header;  // "Plenwise", version 116
    uint8_t reserved37[11];
    int16_t reservedSetting;   // 0; no step reads it
    uint8_t reservedFlag;      // 0; no step reads it
    uint8_t reserved51;
};
static_assert(sizeof(PlenwisePrefs) == 52);
static_assert(offsetof(PlenwisePrefs, reserved37) == 37);
static_assert(offsetof(PlenwisePrefs, reservedSetting) == 48);
static_assert(offsetof(PlenwisePrefs, reservedFlag) == 50);
static_assert(offsetof(PlenwisePrefs, reserved51) == 51);

inline constexpr const char* kPlenwisePrefsFileName = "KVN Plenwise.prf";
inline constexpr const char* kPlenwiseRecordName = "Plenwise";
inline constexpr int32_t kPlenwisePrefsVersion = 116;
inline constexpr const char* kPlenwisePrefsResetKey = "0x11b800kPLNWPrefsResetMessageKey";

// The record, for the whole host session.
PlenwisePrefs& PlenwisePrefsRecord();

// The start-up step: Config flag reset, configuration folder, read and
// rewrite of the file.
void LoadPlenwisePrefs();

}  // namespace plenwise
