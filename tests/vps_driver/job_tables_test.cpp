// The job tables' appends and lookups, and 16.16 values as text.
#include <gtest/gtest.h>

#include <string>

#include "common/path_block.h"
#include "driver_fixture.h"
#include "common/pstring.h"
#include "job/job_tables.h"

namespace {

class JobTablesTest : public vesprentest::DriverTest {
protected:
    // The picture and element tables are released before the page table, then the base fixture
    // tears down, so each test starts with empty tables.
    void TearDown() override {
        vespren::ReleasePictureTable(false);
        vespren::ReleaseElementTable(false);
        vespren::ReleasePageTable();
        DriverTest::TearDown();
    }
};

TEST_F(JobTablesTest, PageEntriesReadBackWhatWasAppended) {
    int32_t index = -1;
    // The first append lands at index 0 and reports it through the last argument; the second
    // append passes null there, so that output is optional.
    ASSERT_TRUE(vespren::AddPageEntry(1, 7, 12, 1, 0, 5, 9, &index));
    EXPECT_EQ(index, 0);
    ASSERT_TRUE(vespren::AddPageEntry(2, 8, 13, 0, 1, 10, 14, nullptr));
    int32_t booklet = 0, key = 0, number = 0, first = 0, last = 0;
    uint8_t pageSkipped = 9, bookletSkipped = 9;
    // Index 1 holds the second append's fields; both skip flags start at 9, so reading back 0 and
    // 1 shows the call wrote them.
    ASSERT_TRUE(vespren::GetPageEntry(1, &booklet, &key, &number, &pageSkipped, &bookletSkipped, &first, &last));
    EXPECT_EQ(booklet, 2);
    EXPECT_EQ(key, 8);
    EXPECT_EQ(number, 13);
    EXPECT_EQ(pageSkipped, 0);
    EXPECT_EQ(bookletSkipped, 1);
    EXPECT_EQ(first, 10);
    EXPECT_EQ(last, 14);
    // Index 2 is one past the two entries: the call fails and booklet keeps the 2 from the
    // previous read.
    EXPECT_FALSE(vespren::GetPageEntry(2, &booklet, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(booklet, 2) << "an index out of range leaves the outputs";
}

TEST_F(JobTablesTest, ElementEntriesHandOutTheirOwnPathCopies) {
    std::string path = "/work/a_P1.eps";
    int32_t index = -1;
    // x and y are 16.16 values: 65536 is 1.0 and -131072 is -2.0; the picture index -1 is stored
    // as given.
    ASSERT_TRUE(vespren::AddElementEntry(3, path.c_str(), -1, &index, 65536, -131072));
    // Changing the caller's string after the append must not show in the stored path.
    path[1] = 'X';  // the table keeps its own copy
    EXPECT_EQ(vespren::ElementEntryCount(), 1);
    PathBlock copy = nullptr;
    int32_t page = 0, picture = 0, x = 0, y = 0;
    ASSERT_TRUE(vespren::GetElementEntry(index, &copy, &page, &picture, &x, &y));
    EXPECT_STREQ(copy, "/work/a_P1.eps");
    // The returned path is a separate block from the table's own, which is why the caller frees it
    // with FreePath.
    EXPECT_NE(copy, vespren::Elements().entries[0].elementPath);
    EXPECT_EQ(page, 3);
    EXPECT_EQ(picture, -1);
    EXPECT_EQ(x, 65536);
    EXPECT_EQ(y, -131072);
    FreePath(&copy);
    // Index 1, just past the single entry, and index -1 both fail, and null outputs are accepted
    // then.
    EXPECT_FALSE(vespren::GetElementEntry(1, nullptr, nullptr, nullptr, nullptr, nullptr));
    EXPECT_FALSE(vespren::GetElementEntry(-1, nullptr, nullptr, nullptr, nullptr, nullptr));
}

TEST_F(JobTablesTest, PictureLookupRejectsIndexesOutsideTheTable) {
    vespren::PictureEntry entry;
    SetPath(&entry.elementPath, "/work/p_P2.eps");
    entry.useCount = 3;
    // The entry is pushed straight into the table, so only the lookup is under test.
    vespren::Pictures().entries.push_back(entry);
    PathBlock path = nullptr;
    int32_t uses = 0;
    ASSERT_TRUE(vespren::GetPictureEntry(0, &path, &uses));
    EXPECT_STREQ(path, "/work/p_P2.eps");
    EXPECT_EQ(uses, 3);
    FreePath(&path);
    // Both ends of the range fail: -1, and 1, which equals the entry count.
    EXPECT_FALSE(vespren::GetPictureEntry(-1, nullptr, nullptr));
    EXPECT_FALSE(vespren::GetPictureEntry(1, nullptr, nullptr));
}

struct FixedCase {
    const char* name;
    int32_t value;
    const char* text;
};

// gtest prints each case by its name rather than its bytes.
void PrintTo(const FixedCase& c, std::ostream* out) { *out << c.name; }

class FixedToTextTest : public ::testing::TestWithParam<FixedCase> {};

TEST_P(FixedToTextTest, WritesTheShortestExactDecimal) {
    uint8_t text[kPStringFieldSize] = {};
    vespren::FixedToText(GetParam().value, text);
    EXPECT_EQ(PStrView(text), GetParam().text);
}

// 17 * 32768 = 557056 is 8.5 in 16.16; -16384 is -0.25; 1 is 1/65536.
INSTANTIATE_TEST_SUITE_P(Values, FixedToTextTest,
                         ::testing::Values(FixedCase{"Zero", 0, "0"}, FixedCase{"Letter", 612 * 65536, "612"},
                                           FixedCase{"Half", 17 * 32768, "8.5"},
                                           FixedCase{"NegativeQuarter", -16384, "-0.25"},
                                           FixedCase{"SmallestStep", 1, "0.0000152587890625"},
                                           FixedCase{"Largest", INT32_MAX, "32767.99998474121"}),
                         [](const ::testing::TestParamInfo<FixedCase>& info) { return std::string(info.param.name); });

}  // namespace
