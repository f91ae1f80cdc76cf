// Plenwise's numbered messages: the string keys of messages 1 to 4. The texts
// are in the string table (strings.cpp).
#include <array>

#include "common/message_table.h"

namespace {

constexpr std::array<const char*, 4> kMessageKeys = {
    "0x11b800kPLNWMsgStr1Key",
    "0x11b800kPLNWMsgStr2Key",
    "0x11b800kPLNWMsgStr3Key",
    "0x11b800kPLNWMsgStr4Key",
};

}  // namespace

std::span<const char* const> MessageTableKeys() { return kMessageKeys; }
