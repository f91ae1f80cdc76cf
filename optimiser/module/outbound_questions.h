// What Plenwise asks plug-ins outside the system: the merge plug-in whether
// to stop, whether an item is marked or variable and what kind it is; the
// link plug-in whether to relink a frame's graphic. An absent plug-in gives
// -1708 and leaves the answer at its preset, so it reads as "no".
#pragma once

#include <cstdint>

#include "host/id_file.h"
#include "host/uid.h"

namespace host {
class IDocument;
}

namespace plenwise {

inline constexpr int32_t kMergeAbortOpcode = 59;
inline constexpr int32_t kMergeItemMarkedOpcode = 548;
inline constexpr int32_t kMergeItemVariableOpcode = 1406;
inline constexpr int32_t kMergeItemKindOpcode = 1278;
inline constexpr int32_t kLinkRelinkOpcode = 1330;

// Each answers -1708 when the message was not delivered, else the low 16
// bits of the receiver's result.
int16_t AskMergeAbort(host::IDocument* document, uint8_t* answer);
int16_t AskMergeItemMarked(const host::UIDRef& item, uint8_t* answer);
int16_t AskMergeItemVariable(const host::UIDRef& item, uint8_t* answer);
int16_t AskMergeItemKind(const host::UIDRef& item, int16_t* kind);
int16_t AskLinkModule(const host::UIDRef& item, uint8_t a, uint8_t b, void* c, int32_t d, uint8_t* answer,
                      host::IDFile* file);

bool IsItemMarked(const host::UIDRef& item);
bool IsItemVariable(const host::UIDRef& item);
// True when the merge plug-in answered and the kind has no bit but bit 1 (0 or 2).
bool HasPlainKind(const host::UIDRef& item);
bool IsRelinkConfirmed(const host::UIDRef& item);

}  // namespace plenwise
