// Message texts by index from the plug-in's message table.
#include <gtest/gtest.h>

#include <string>

#include "common/message_table.h"
#include "common/pstring.h"

namespace {

// No host runs here, so a key comes back untranslated: the key itself.
TEST(MessageTableTest, IndexesInsideAndOutsideTheTable) {
    const struct {
        int32_t index;
        const char* text;
    } cases[] = {
        {1, "0x7E5700kTESTMsgStr1Key"}, {3, "0x7E5700kTESTMsgStr3Key"}, {0, ""}, {-1, ""}, {4, ""}, {69, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        uint8_t out[kPStringFieldSize] = {5, 's', 't', 'a', 'l', 'e'};
        EXPECT_EQ(GetMessageText(out, c.index), out);
        EXPECT_EQ(std::string(PStrView(out)), c.text);
    }
}

TEST(MessageTableTest, NullOutputIsLeftAlone) {
    EXPECT_EQ(GetMessageText(nullptr, 1), nullptr);
    EXPECT_EQ(GetMessageText(nullptr, 99), nullptr);
}

}  // namespace
