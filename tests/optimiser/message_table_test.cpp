// Plenwise's numbered messages and preferences record layout.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "common/message_table.h"
#include "common/pstring.h"
#include "plenwise_prefs.h"
#include "plugin_resources.h"

namespace {

// Indexes 1 and 4 give keys made of the same prefix followed by the index, while 0 and 5 are
// expected to give an empty Pascal string.
TEST(PlenwiseMessageTableTest, KeysByIndexWithTheLowerCasePrefix) {
    const std::pair<int32_t, const char*> cases[] = {
        {1, "0x11b800kPLNWMsgStr1Key"}, {4, "0x11b800kPLNWMsgStr4Key"}, {5, ""}, {0, ""},
    };
    for (const auto& [index, key] : cases) {
        // The buffer is a full Pascal-string field, which GetMessageText fills and PStrView reads
        // back; streaming the index names the failing case.
        uint8_t out[kPStringFieldSize];
        GetMessageText(out, index);
        EXPECT_EQ(PStrView(out), key) << index;
    }
}

// Gathers every key in the plug-in's string table into a set, so each key the message table hands
// out, and the reset warning's key, must have a text.
TEST(PlenwiseMessageTableTest, EveryMessageAndTheResetWarningHaveTexts) {
    std::set<std::string> keys;
    for (const host::StringEntry& e : plenwise::StringTable()) keys.insert(e.key);
    for (const char* key : MessageTableKeys()) EXPECT_TRUE(keys.count(key)) << key;
    EXPECT_TRUE(keys.count(plenwise::kPlenwisePrefsResetKey));
}

// Pins the preferences traits, including version 116 and a 52-byte record, so any change to the
// record's layout has to change these numbers too.
TEST(PlenwisePrefsTest, RecordTable) {
    const PrefsTraits& traits = ThisPlugInPrefs();
    EXPECT_STREQ(traits.fileName, "KVN Plenwise.prf");
    EXPECT_STREQ(traits.recordName, "Plenwise");
    EXPECT_EQ(traits.version, 116);
    EXPECT_EQ(traits.recordSize, 52u);
    EXPECT_TRUE(traits.createFolders);
    // Compared by address: the traits must point at the very record PlenwisePrefsRecord returns.
    EXPECT_EQ(traits.record, &plenwise::PlenwisePrefsRecord());
}

}  // namespace
