// The 'AQMp' record of a replacement frame: written on the frame's tag data,
// read back through 574 as a path and rectangles.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "common/frame_tag_data.h"
#include "common/path_block.h"
#include "common/rect_list.h"
#include "plenwise_fixture.h"
#include "plugin_ids.h"
#include "record/replaced_bounds.h"
#include "record/tagged_record_blob.h"
#include "run/run_state.h"

namespace {

using plenwise::PointsToFixed;

// One case for PointsToFixed: a length in points and the integer it must become in units of
// 1/65536 point, so 0.5/65536 points gives 1.
struct Rounding {
    const char* name;
    double points;
    int32_t fixed;
};

// gtest prints a parameter through this overload, so a failing case is shown by its name.
void PrintTo(const Rounding& r, std::ostream* os) { *os << r.name; }

class FixedRoundingTest : public ::testing::TestWithParam<Rounding> {};

// Traced from the table: 12.3456 × 65536 = 809,081.24 gives 809,081; −0.5 unit goes up to 0, not
// down to −1; −1.00001 × 65536 = −65,536.66 gives −65,537; and 1e12 is held at the int32 maximum.
TEST_P(FixedRoundingTest, RoundsHalvesUp) { EXPECT_EQ(PointsToFixed(GetParam().points), GetParam().fixed); }

// The lambda names each instance after its case, and gtest allows only letters, digits and
// underscores there, which is why the names spell out their numbers in words.
INSTANTIATE_TEST_SUITE_P(Bounds, FixedRoundingTest,
                         ::testing::Values(Rounding{"TwelvePointThreeFourFiveSix", 12.3456, 809081},
                                           Rounding{"PlusHalfUnit", 0.5 / 65536, 1},
                                           Rounding{"MinusHalfUnit", -0.5 / 65536, 0},
                                           Rounding{"MinusOnePointZeroZeroZeroZeroOne", -1.00001, -65537},
                                           Rounding{"FarBeyondInt32", 1e12, 2147483647}),
                         [](const auto& info) { return std::string(info.param.name); });

class ReplacedBoundsTest : public plenwisetest::PlenwiseTest {
protected:
    void SetUp() override {
        PlenwiseTest::SetUp();
        // Frames 40 to 42 are the items a run holds and 50 is the frame that takes the record;
        // 41's first bound of 12.3456 checks the rounding on the way in.
        OpenDocument(plenwisetest::OneSpreadDocument(R"([
            {"id": 40, "class": "frame", "bounds": [10, 20, 110, 220]},
            {"id": 41, "class": "frame", "bounds": [12.3456, 0, 50, 60]},
            {"id": 42, "class": "frame", "bounds": [0, 0, 612, 792]},
            {"id": 50, "class": "frame", "bounds": [0, 0, 10, 10]}])"));
    }

    // Returns a copy of the frame's raw record, or an empty vector when there is none, so an empty
    // record and a missing one look alike here; the fetched block is freed so the live-block count
    // only sees the frame's own blob.
    std::vector<uint8_t> StoredRecord(uint32_t frame) {
        MemoryBlock data = nullptr;
        uint32_t length = 0;
        if (!plenwise::GetItemRecord(Ref(frame), plenwise::kReplacedBoundsTag, &data, &length)) return {};
        std::vector<uint8_t> bytes(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + length);
        FreeBlock(data);
        return bytes;
    }

    // Puts a raw record on the frame as if another writer had left it.
    void PutRaw(uint32_t frame, const std::vector<uint8_t>& data) {
        MemoryBlock block = AllocBlock(static_cast<uint32_t>(data.size()));
        // memcpy is skipped for an empty record, where data() may be null.
        if (!data.empty()) std::memcpy(block, data.data(), data.size());
        // StoreItemRecord answers 1 on success.
        ASSERT_EQ(plenwise::StoreItemRecord(Ref(frame), plenwise::kReplacedBoundsTag, block,
                                            static_cast<uint32_t>(data.size())),
                  1);
    }

    // 574 as Vespren sends it: R[0], the path and the rectangles.
    struct ReadBack {
        // −99 is neither of the results the tests expect, 0 or 1, so a reply that was never copied
        // shows up.
        int32_t result = -99;
        std::string path;
        // Tells a null path from an empty string, which the placed-file case needs.
        bool pathGiven = false;
        std::vector<host::PMRect> rects;
    };
    // Passes the item, the path pointer and the rectangle list in pointer slots 0 to 2, sends the
    // message, then copies both outputs and frees them, so each test can check that only the
    // frame's blob stays live.
    ReadBack Read574(uint32_t frame) {
        const host::UIDRef item = Ref(frame);
        char* path = nullptr;
        RectList rects;
        InitRectList(rects);
        MessageRecords m(574);
        // The pointer slots take non-const pointers.
        m.params.pointers[0] = const_cast<host::UIDRef*>(&item);
        m.params.pointers[1] = &path;
        m.params.pointers[2] = &rects;
        Send(m.block);
        ReadBack out;
        // status covers the send itself; the handler's own answer is reply.result.
        EXPECT_EQ(m.block.status, 0);
        out.result = m.reply.result;
        out.pathGiven = path != nullptr;
        if (path != nullptr) out.path = path;
        FreePath(&path);
        // Copied before FreeRectList releases the elements.
        out.rects.assign(rects.elements, rects.elements + rects.count);
        FreeRectList(rects);
        return out;
    }
};

TEST_F(ReplacedBoundsTest, ARunOfThreeItemsGivesA1072ByteRecordThatReadsBack) {
    host::UIDList run(document_.GetDataBase());
    for (uint32_t uid : {40u, 41u, 42u}) run.Append(host::UID{uid});
    ASSERT_EQ(plenwise::StoreReplacedBounds(Ref(50), "/jobs/vdp_Test_0001.eps", &run), 1);
    const std::vector<uint8_t> record = StoredRecord(50);
    // A 1,024-byte path field plus one 16-byte entry per item: 1,024 + 3 × 16 = 1,072.
    ASSERT_EQ(record.size(), 1072u);
    EXPECT_STREQ(reinterpret_cast<const char*>(record.data()), "/jobs/vdp_Test_0001.eps");
    // The path is 23 characters, so its terminator is byte 23 and bytes 24 to 1,023 are 1,000
    // zeros.
    EXPECT_EQ(std::count(record.begin() + 24, record.begin() + 1024, 0), 1000) << "zero fill after the path";
    int32_t left41;
    // Item 41 is the second entry, at 1,024 + 16; its first four bytes hold its first bound,
    // 12.3456, as fixed.
    std::memcpy(&left41, record.data() + 1024 + 16, 4);  // the machine is little-endian like the record
    EXPECT_EQ(left41, 809081);

    const ReadBack back = Read574(50);
    EXPECT_EQ(back.result, 0);
    EXPECT_EQ(back.path, "/jobs/vdp_Test_0001.eps");
    ASSERT_EQ(back.rects.size(), 3u);
    // Whole-point bounds come back exactly after the round trip through fixed.
    EXPECT_EQ(back.rects[0], host::PMRect(10, 20, 110, 220));
    EXPECT_EQ(back.rects[2], host::PMRect(0, 0, 612, 792));
    EXPECT_EQ(LiveBlocks(), 1) << "the frame's own blob only";
}

TEST_F(ReplacedBoundsTest, APlacedRunFileLeavesThePathEmpty) {
    // With a placed run file the path reads back empty even though one was given.
    plenwise::RunState().placeExportedFile = 1;
    host::UIDList run(document_.GetDataBase());
    run.Append(host::UID{40});
    ASSERT_EQ(plenwise::StoreReplacedBounds(Ref(50), "/jobs/vdp_Test_0001.eps", &run), 1);
    const ReadBack back = Read574(50);
    EXPECT_EQ(back.result, 0);
    // The path still comes back non-null, as an empty string.
    EXPECT_TRUE(back.pathGiven);
    EXPECT_EQ(back.path, "");
    EXPECT_EQ(back.rects.size(), 1u);
}

TEST_F(ReplacedBoundsTest, APathThatDoesNotFitItsFieldIsRefusedNotCut) {
    const std::string longPath = "/" + std::string(1023, 'a');  // 1,024 bytes without the terminator
    // A 1,024-byte field must also hold the terminator, so only 1,023 characters fit; this path is
    // refused with 0 and nothing is stored, so the read still finds no record.
    EXPECT_EQ(plenwise::StoreReplacedBounds(Ref(50), longPath.c_str(), nullptr), 0);
    EXPECT_EQ(Read574(50).result, 1);
    EXPECT_EQ(plenwise::StoreReplacedBounds(Ref(50), longPath.substr(1).c_str(), nullptr), 1) << "1,023 fit";
    EXPECT_EQ(Read574(50).path.size(), 1023u);
    EXPECT_EQ(LiveBlocks(), 1) << "the frame's own blob only";
}

// One hand-made record: its length, whether a NUL goes into the path field, and the result and
// entry count a read must give.
struct RawRecord {
    const char* name;
    size_t length;
    bool terminated;
    int32_t result;
    size_t rects;
};

void PrintTo(const RawRecord& r, std::ostream* os) { *os << r.name; }

class RawRecordTest : public ReplacedBoundsTest, public ::testing::WithParamInterface<RawRecord> {};

TEST_P(RawRecordTest, ReadsOnlyAWholePathFieldAndWholeEntries) {
    std::vector<uint8_t> data(GetParam().length, 'x');
    // The NUL goes at byte 5, or at the last byte of a shorter record, so the one-byte record is a
    // lone terminator.
    if (GetParam().terminated && !data.empty()) data[std::min<size_t>(5, data.size() - 1)] = 0;
    PutRaw(50, data);
    const ReadBack back = Read574(50);
    EXPECT_EQ(back.result, GetParam().result);
    EXPECT_EQ(back.rects.size(), GetParam().rects);
    EXPECT_EQ(LiveBlocks(), 1) << "the frame's own blob only";
}

// As the table reads: an empty record counts as found with nothing in it; past the 1,024-byte
// field only whole 16-byte entries count, so 1,039 bytes give none and 1,040 give one; a path
// field without a terminator, or shorter than 1,024 bytes, gives result 1.
INSTANTIATE_TEST_SUITE_P(
    Records, RawRecordTest,
    ::testing::Values(RawRecord{"Empty", 0, false, 0, 0}, RawRecord{"PathFieldOnly", 1024, true, 0, 0},
                      RawRecord{"OneByteShortOfAnEntry", 1039, true, 0, 0},
                      RawRecord{"OneEntry", 1040, true, 0, 1},
                      RawRecord{"PathWithoutTerminator", 1040, false, 1, 0},
                      RawRecord{"ShorterThanThePathField", 1023, true, 1, 0},
                      RawRecord{"OneByte", 1, true, 1, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ReplacedBoundsTest, AnItemWithoutARecordOrWithoutTagDataReadsAsNotFound) {
    // Frame 40 never had a record stored.
    EXPECT_EQ(Read574(40).result, 1);
    EXPECT_EQ(Read574(20).result, 1) << "a spread has no tag data";
}

}  // namespace
