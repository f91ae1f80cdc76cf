// Jolex's module opcodes, sent through 'AqmH'.
#pragma once

#include <cstdint>

#include "common/module_records.h"

inline constexpr int32_t kStartHeartbeatOpcode = 0x500;
inline constexpr int32_t kStopHeartbeatOpcode = 0x501;
// [584] body, [592] reply (may be null), [600] URL (may be null): PMString*.
inline constexpr int32_t kPostJobMessageOpcode = 0x502;
inline constexpr int32_t kRunChosenJobFileOpcode = 0x503;
inline constexpr int32_t kStartFolderWatcherOpcode = 0x504;
inline constexpr int32_t kStopFolderWatcherOpcode = 0x505;
// [584] PMString* out (may be null).
inline constexpr int32_t kCopyBaseFolderPathOpcode = 0x506;
inline constexpr int32_t kOpenJolexDialogOpcode = 0x507;

// Sets the status word to the operation's int16 result, sign-extended; -1
// for any other opcode.
void ExecuteModuleOpcode(ParameterBlock* block);
