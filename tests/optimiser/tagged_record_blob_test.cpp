// The tagged-record blob: big-endian container, replace-by-append, and blobs
// that do not hold together read as empty.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "plenwise_fixture.h"
#include "record/tagged_record_blob.h"

namespace {

using plenwise::FindTaggedRecord;
using plenwise::IsValidBlob;
using plenwise::PutTaggedRecord;
using plenwise::RecordSpan;

constexpr uint32_t kAQMp = 0x41514D70;
constexpr uint32_t kOther = 0x41424344;  // "ABCD"

// Copies the whole block, BlockSize bytes, so any trailing bytes past the records show too.
std::vector<uint8_t> Bytes(MemoryBlock block) {
    const auto* b = static_cast<const uint8_t*>(block);
    return std::vector<uint8_t>(b, b + BlockSize(block));
}

// The test frees this block itself, which lets the live-block count reach 0 at the end.
MemoryBlock BlockOf(const std::vector<uint8_t>& bytes) {
    MemoryBlock block = AllocBlock(static_cast<uint32_t>(bytes.size()));
    std::memcpy(block, bytes.data(), bytes.size());
    return block;
}

// Most significant byte first, matching the blob's big-endian fields.
std::vector<uint8_t> Big(uint32_t v) {
    return {static_cast<uint8_t>(v >> 24), static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8),
            static_cast<uint8_t>(v)};
}

// A blob of the given payload length field and raw records.
std::vector<uint8_t> Blob(uint32_t payload, const std::vector<uint8_t>& records) {
    // An eight-byte header: the payload length, then a second field fixed at 1.
    std::vector<uint8_t> b = Big(payload);
    for (uint8_t x : Big(1)) b.push_back(x);
    b.insert(b.end(), records.begin(), records.end());
    return b;
}

// n is written as given, not taken from data, so cases can state a wrong record length.
std::vector<uint8_t> Record(uint32_t n, uint32_t tag, const std::string& data) {
    std::vector<uint8_t> r = Big(n);
    for (uint8_t x : Big(tag)) r.push_back(x);
    r.insert(r.end(), data.begin(), data.end());
    return r;
}

class TaggedRecordBlobTest : public plenwisetest::PlenwiseTest {
protected:
    bool WithMerge() const override { return false; }
};

TEST_F(TaggedRecordBlobTest, StoringATagTwiceKeepsOneRecordWithTheSecondDataAtTheEnd) {
    // Starts null, so the first put creates the blob.
    MemoryBlock blob = nullptr;
    ASSERT_EQ(PutTaggedRecord(&blob, kAQMp, "one", 3), 1);
    ASSERT_EQ(PutTaggedRecord(&blob, kOther, "xy", 2), 1);
    ASSERT_EQ(PutTaggedRecord(&blob, kAQMp, "second", 6), 1);
    const std::vector<uint8_t> expected = [] {
        std::vector<uint8_t> records = Record(2, kOther, "xy");
        const std::vector<uint8_t> second = Record(6, kAQMp, "second");
        records.insert(records.end(), second.begin(), second.end());
        // Payload = 10 bytes for "xy" (8-byte record header + 2) + 14 for "second" = 24.
        return Blob(static_cast<uint32_t>(records.size()), records);
    }();
    EXPECT_EQ(Bytes(blob), expected);
    // Byte 22 is 8 for the blob header + 10 for the first record + 4 for the length field, the
    // start of the last record's tag.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(Bytes(blob).data()) + 8 + 10 + 4, 4), "AQMp");
    FreeBlock(blob);
    EXPECT_EQ(LiveBlocks(), 0);
}

struct InvalidBlob {
    const char* name;
    std::vector<uint8_t> bytes;
};

void PrintTo(const InvalidBlob& b, std::ostream* os) { *os << b.name; }

class InvalidBlobTest : public TaggedRecordBlobTest, public ::testing::WithParamInterface<InvalidBlob> {};

TEST_P(InvalidBlobTest, HoldsNoRecordsAndIsReplacedOnTheNextStore) {
    MemoryBlock blob = BlockOf(GetParam().bytes);
    EXPECT_FALSE(IsValidBlob(blob));
    RecordSpan span;
    EXPECT_FALSE(FindTaggedRecord(blob, kAQMp, span));
    ASSERT_EQ(PutTaggedRecord(&blob, kAQMp, "new", 3), 1);
    // The bad bytes are dropped, not kept: the result is a fresh blob whose payload is 8 + 3 = 11.
    EXPECT_EQ(Bytes(blob), Blob(11, Record(3, kAQMp, "new")));
    FreeBlock(blob);
    EXPECT_EQ(LiveBlocks(), 0);
}

// The five blobs: 8 + 11 = 19 bytes where the header promises 12 + 8 = 20; a record claiming 100
// bytes in an 11-byte payload; a length of 0xFFFFFFF8 that, plus its 8-byte header, wraps to 0 in
// 32 bits and would never advance a walk; a 4-byte payload too short for an 8-byte record header;
// and 3 bytes, under the blob header.
INSTANTIATE_TEST_SUITE_P(
    Blobs, InvalidBlobTest,
    ::testing::Values(InvalidBlob{"SizeOtherThanPayloadPlusEight", Blob(12, Record(3, kAQMp, "abc"))},
                      InvalidBlob{"RecordReachingPastThePayload", Blob(11, Record(100, kAQMp, "abc"))},
                      InvalidBlob{"LengthThatWrapsToNoAdvance", Blob(8, Record(0xFFFFFFF8u, kOther, ""))},
                      InvalidBlob{"HeaderCutShort", Blob(4, {0, 0, 0, 3})},
                      InvalidBlob{"ShorterThanItsHeader", {0, 0, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
