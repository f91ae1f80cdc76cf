// Vespren's numbered messages: the keys, their texts in the string table, and
// the warning on a foreign preferences file.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "common/message_table.h"
#include "common/pstring.h"
#include "plugin_resources.h"
#include "support/test_host.h"
#include "settings/vespren_prefs.h"

namespace {

std::string Message(int32_t index) {
    uint8_t out[kPStringFieldSize];
    GetMessageText(out, index);
    return std::string(PStrView(out));
}

// Without a running host a key stays untranslated, so the key itself shows.
TEST(VesprenMessageTableTest, KeysByIndex) {
    const std::pair<int32_t, const char*> cases[] = {
        {1, "0x10FD00kTGPDMsgStr1Key"},   {7, "0x10FD00kTGPDMsgStr7Key"},
        {8, "0x10FD00kTGPDMsgStr8Keyy"},  {9, "0x10FD00kTGPDMsgStr9Key"},
        {68, "0x10FD00kTGPDMsgStr68Key"}, {69, ""}, {0, ""}, {-5, ""},
    };
    for (const auto& [index, key] : cases) EXPECT_EQ(Message(index), key) << index;
}

TEST(VesprenMessageTableTest, EveryMessageHasAText) {
    std::set<std::string> keys;
    for (const host::StringEntry& e : vespren::StringTable()) keys.insert(e.key);
    for (const char* key : MessageTableKeys()) EXPECT_TRUE(keys.count(key)) << key;
    EXPECT_EQ(MessageTableKeys().size(), 68u);
}

TEST(VesprenMessageTableTest, TranslatedThroughTheHostsStringTables) {
    vdptest::TestHost h({.plugIns = {vdptest::kVesprenPlugIn}, .startup = false});
    EXPECT_EQ(Message(8), "There is not enough memory to continue the job.");
    EXPECT_EQ(vespren::PrefsResetWarningText().GetUTF8String(),
              "The preferences file of Vespren was written by another version and has been replaced by the "
              "default settings.");
}

}  // namespace
