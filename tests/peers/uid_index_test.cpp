// The merge stand-in's index of picture UIDs: the first index given for a UID
// stays, any UID (0 included) may be a key, and growing or clearing loses
// nothing it should keep.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>

#include "uid_index.h"

namespace {

using kvn_merge::UidIndex;

TEST(UidIndexTest, TheFirstIndexGivenForAUidStays) {
    UidIndex index;
    index.TryEmplace(40, 0);
    index.TryEmplace(41, 0);
    index.TryEmplace(40, 7);
    EXPECT_EQ(index.Find(40), 0u);
    EXPECT_EQ(index.Find(41), 0u);
    EXPECT_EQ(index.Find(42), UidIndex::kNone);
}

TEST(UidIndexTest, UidZeroIsAKeyLikeAnyOther) {
    UidIndex index;
    EXPECT_EQ(index.Find(0), UidIndex::kNone);
    index.TryEmplace(0, 3);
    EXPECT_EQ(index.Find(0), 3u);
}

// UIDs as a document hands them out (runs one after another) and scattered
// ones, far more than the first table holds, against an ordered map.
TEST(UidIndexTest, GrowingKeepsEveryEntryAndClearingDropsThemAll) {
    UidIndex index;
    std::map<uint32_t, uint32_t> expected;
    uint32_t scattered = 12345;
    for (uint32_t i = 0; i < 5000; ++i) {
        const uint32_t uid = i % 3 == 0 ? (scattered = scattered * 1103515245u + 12345u) : 1000 + i;
        index.TryEmplace(uid, i);
        expected.try_emplace(uid, i);
    }
    for (const auto& [uid, first] : expected) ASSERT_EQ(index.Find(uid), first) << uid;
    EXPECT_EQ(index.Find(999), UidIndex::kNone);

    index.Clear();
    for (const auto& entry : expected) ASSERT_EQ(index.Find(entry.first), UidIndex::kNone);
    index.TryEmplace(1003, 9);
    EXPECT_EQ(index.Find(1003), 9u);
}

}  // namespace
