// Vespren's numbered messages: the string keys of messages 1 to 68. The texts
// are in the string table (strings.cpp). Message 8's key carries a doubled
// "y" in every installed string table, so it is spelled that way here.
#include <array>

#include "common/message_table.h"

namespace {

// Position i holds the key of message i + 1, so the order of the list is the numbering: a key
// moved or dropped shifts every later message onto another text. The size 68 is part of the type,
// so a list with too many keys fails to compile. One with too few would still compile and leave
// null pointers at the end.
constexpr std::array<const char*, 68> kMessageKeys = {
    "0x10FD00kTGPDMsgStr1Key", "0x10FD00kTGPDMsgStr2Key",
    "0x10FD00kTGPDMsgStr3Key", "0x10FD00kTGPDMsgStr4Key",
    "0x10FD00kTGPDMsgStr5Key", "0x10FD00kTGPDMsgStr6Key",
    "0x10FD00kTGPDMsgStr7Key", "0x10FD00kTGPDMsgStr8Keyy",
    "0x10FD00kTGPDMsgStr9Key", "0x10FD00kTGPDMsgStr10Key",
    "0x10FD00kTGPDMsgStr11Key", "0x10FD00kTGPDMsgStr12Key",
    "0x10FD00kTGPDMsgStr13Key", "0x10FD00kTGPDMsgStr14Key",
    "0x10FD00kTGPDMsgStr15Key", "0x10FD00kTGPDMsgStr16Key",
    "0x10FD00kTGPDMsgStr17Key", "0x10FD00kTGPDMsgStr18Key",
    "0x10FD00kTGPDMsgStr19Key", "0x10FD00kTGPDMsgStr20Key",
    "0x10FD00kTGPDMsgStr21Key", "0x10FD00kTGPDMsgStr22Key",
    "0x10FD00kTGPDMsgStr23Key", "0x10FD00kTGPDMsgStr24Key",
    "0x10FD00kTGPDMsgStr25Key", "0x10FD00kTGPDMsgStr26Key",
    "0x10FD00kTGPDMsgStr27Key", "0x10FD00kTGPDMsgStr28Key",
    "0x10FD00kTGPDMsgStr29Key", "0x10FD00kTGPDMsgStr30Key",
    "0x10FD00kTGPDMsgStr31Key", "0x10FD00kTGPDMsgStr32Key",
    "0x10FD00kTGPDMsgStr33Key", "0x10FD00kTGPDMsgStr34Key",
    "0x10FD00kTGPDMsgStr35Key", "0x10FD00kTGPDMsgStr36Key",
    "0x10FD00kTGPDMsgStr37Key", "0x10FD00kTGPDMsgStr38Key",
    "0x10FD00kTGPDMsgStr39Key", "0x10FD00kTGPDMsgStr40Key",
    "0x10FD00kTGPDMsgStr41Key", "0x10FD00kTGPDMsgStr42Key",
    "0x10FD00kTGPDMsgStr43Key", "0x10FD00kTGPDMsgStr44Key",
    "0x10FD00kTGPDMsgStr45Key", "0x10FD00kTGPDMsgStr46Key",
    "0x10FD00kTGPDMsgStr47Key", "0x10FD00kTGPDMsgStr48Key",
    "0x10FD00kTGPDMsgStr49Key", "0x10FD00kTGPDMsgStr50Key",
    "0x10FD00kTGPDMsgStr51Key", "0x10FD00kTGPDMsgStr52Key",
    "0x10FD00kTGPDMsgStr53Key", "0x10FD00kTGPDMsgStr54Key",
    "0x10FD00kTGPDMsgStr55Key", "0x10FD00kTGPDMsgStr56Key",
    "0x10FD00kTGPDMsgStr57Key", "0x10FD00kTGPDMsgStr58Key",
    "0x10FD00kTGPDMsgStr59Key", "0x10FD00kTGPDMsgStr60Key",
    "0x10FD00kTGPDMsgStr61Key", "0x10FD00kTGPDMsgStr62Key",
    "0x10FD00kTGPDMsgStr63Key", "0x10FD00kTGPDMsgStr64Key",
    "0x10FD00kTGPDMsgStr65Key", "0x10FD00kTGPDMsgStr66Key",
    "0x10FD00kTGPDMsgStr67Key", "0x10FD00kTGPDMsgStr68Key",
};

}  // namespace

// The span views the static array itself, so it stays valid for the whole program and nothing is
// copied. A caller maps message number n to index n - 1, for n from 1 to 68.
std::span<const char* const> MessageTableKeys() { return kMessageKeys; }
