// The zip writer's compressor: every stream must inflate with Python's zlib
// (raw, wbits -15) to exactly its input and end exactly at its last byte.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <random>
#include <ostream>
#include <string>
#include <vector>

#include "support/python_check.h"
#include "support/temp_folder.h"
#include "zip/crc32.h"
#include "zip/deflate_entry.h"

namespace {

using Bytes = std::vector<uint8_t>;

class MemorySource final : public vespren::DeflateSource {
public:
    explicit MemorySource(const Bytes& bytes, int64_t failAt = -1) : bytes_(bytes), failAt_(failAt) {}
    int64_t Read(uint8_t* buffer, size_t count) override {
        if (failAt_ >= 0 && at_ >= static_cast<size_t>(failAt_)) return -1;
        const size_t n = std::min(count, bytes_.size() - at_);
        if (n > 0) std::memcpy(buffer, bytes_.data() + at_, n);
        at_ += n;
        return static_cast<int64_t>(n);
    }

private:
    const Bytes& bytes_;
    size_t at_ = 0;
    int64_t failAt_;
};

class MemorySink final : public vespren::DeflateSink {
public:
    explicit MemorySink(size_t room = SIZE_MAX) : room_(room) {}
    bool Write(const uint8_t* bytes, size_t count) override {
        writes.push_back(count);
        if (out.size() + count > room_) return false;
        out.insert(out.end(), bytes, bytes + count);
        return true;
    }
    Bytes out;
    std::vector<size_t> writes;

private:
    size_t room_;
};

Bytes RandomBytes(size_t n, uint32_t seed) {
    std::mt19937 random(seed);
    Bytes b(n);
    for (uint8_t& c : b) c = static_cast<uint8_t>(random());
    return b;
}

Bytes Text(size_t n, uint32_t seed) {
    static const char* const kWords[] = {"the",  "print", "job",    "page",  "record", "element", "font",
                                         "queue", "of",   "and",    "merge", "driver", "setting", "with",
                                         "copy", "zip",   "folder", "file",  "data",   "\n"};
    std::mt19937 random(seed);
    Bytes b;
    while (b.size() < n) {
        const char* word = kWords[random() % std::size(kWords)];
        b.insert(b.end(), word, word + std::strlen(word));
        b.push_back(' ');
    }
    b.resize(n);
    return b;
}

Bytes Runs(size_t n) {
    Bytes b(n, 'a');
    for (size_t i = 0; i < n; i += 70001) b[i] = 'b';
    return b;
}

Bytes Period3(size_t n) {
    Bytes b(n);
    for (size_t i = 0; i < n; ++i) b[i] = "xyz"[i % 3];
    return b;
}

// Text, random bytes and runs in turns of varying length.
Bytes Mixed(size_t n) {
    std::mt19937 random(7);
    Bytes b;
    b.reserve(n);
    uint32_t turn = 0;
    while (b.size() < n) {
        const size_t piece = 1000 + random() % 200000;
        Bytes part = turn % 3 == 0 ? Text(piece, turn) : turn % 3 == 1 ? RandomBytes(piece / 8, turn) : Runs(piece / 2);
        b.insert(b.end(), part.begin(), part.end());
        ++turn;
    }
    b.resize(n);
    return b;
}

// A job file's shape: one element per record, each a copy of the last but
// for its merged fields (names of varying length, so the copies' distances
// shift), with now and then a block of picture data seen once.
Bytes RecordCopies(size_t n) {
    std::mt19937 random(23);
    const Bytes prolog = Text(9000, 24);
    const Bytes element = Text(2100, 25);
    Bytes b(prolog);
    for (int record = 1; b.size() < n; ++record) {
        const std::string name = "Person " + std::to_string(record) + std::string(random() % 9, 'x');
        b.insert(b.end(), element.begin(), element.begin() + 700);
        b.insert(b.end(), name.begin(), name.end());
        b.insert(b.end(), element.begin() + 700, element.begin() + 1500);
        b.insert(b.end(), name.rbegin(), name.rend());
        b.insert(b.end(), element.begin() + 1500, element.end());
        if (record % 40 == 0) {
            const Bytes picture = RandomBytes(3000, record);
            b.insert(b.end(), picture.begin(), picture.end());
        }
    }
    b.resize(n);
    return b;
}

// Long copies from near and far (up to the window's reach), each with a few
// bytes changed, among fresh text.
Bytes EditedCopies(size_t n) {
    std::mt19937 random(31);
    Bytes b = Text(40000, 32);
    while (b.size() < n) {
        const size_t length = 40 + random() % 2000;
        const size_t back = length + random() % 30000;
        const size_t from = b.size() - std::min(back, b.size());
        for (size_t i = 0; i < length; ++i) b.push_back(i % 97 == 50 ? static_cast<uint8_t>(random()) : b[from + i]);
        const Bytes fresh = Text(random() % 300, static_cast<uint32_t>(b.size()));
        b.insert(b.end(), fresh.begin(), fresh.end());
    }
    b.resize(n);
    return b;
}

// Records whose merged fields each cycle through a few values, at periods
// of their own (as merge data often does): the longest copy of a record's
// fields is then several records back, up to near the window's reach,
// behind nearer copies that match as far as the field before it, and many
// searches end in the middle of a record's text.
Bytes CyclingFields(size_t n, size_t skip = 0) {
    static const char* const kFirst[] = {"Jane", "Omar", "Lena", "Kofi", "Maria",
                                         "Tomasz", "Aiko", "Ravi", "Chloe", "Sven"};
    static const char* const kStreet[] = {"Harbour Lane", "Mill Road",    "Station Street",
                                          "Church Walk",  "Kings Avenue", "Quay Side"};
    static const char* const kCity[] = {"Portsmouth PO1", "Bristol BS1", "York YO1", "Leeds LS1", "Bath BA1"};
    const Bytes element = Text(2300, 41);
    Bytes b;
    for (int record = 0; b.size() < n + skip; ++record) {
        const std::string fields[] = {
            "Document " + std::to_string(record + 1) + " of 250\n",
            std::string("(") + kFirst[record % 10] + ") show\n",
            "(" + std::to_string(1 + (record * 37) % 200) + " " + kStreet[(record * 3) % 6] + ") show\n",
            std::string("(") + kCity[(record * 7) % 5] + " " + std::to_string(1 + record % 9) + ") show\n",
            "photos/customer" + std::to_string(record % 12) + ".jpg\n",
        };
        size_t from = 0;
        for (const std::string& field : fields) {
            b.insert(b.end(), element.begin() + from, element.begin() + from + 450);
            b.insert(b.end(), field.begin(), field.end());
            from += 450;
        }
        b.insert(b.end(), element.begin() + from, element.end());
    }
    b.erase(b.begin(), b.begin() + skip);
    b.resize(n);
    return b;
}

struct StreamCase {
    const char* name;
    Bytes (*make)();
};
// Test names and messages show the case by its name.
void PrintTo(const StreamCase& c, std::ostream* os) { *os << c.name; }

const StreamCase kStreams[] = {
    {"Empty", [] { return Bytes{}; }},
    {"OneByte", [] { return Bytes{'A'}; }},
    {"Random", [] { return RandomBytes(300000, 1); }},
    {"LongRuns", [] { return Runs(1 << 20); }},
    {"ThreeBytePeriod", [] { return Period3(500000); }},
    {"Text", [] { return Text(400000, 2); }},
    {"Text261", [] { return Text(261, 3); }},
    {"Text262", [] { return Text(262, 3); }},
    {"Text263", [] { return Text(263, 3); }},
    {"Random32767", [] { return RandomBytes(32767, 4); }},
    {"Text32768", [] { return Text(32768, 4); }},
    {"Text32769", [] { return Text(32769, 4); }},
    {"Random65535", [] { return RandomBytes(65535, 5); }},
    {"Text65536", [] { return Text(65536, 5); }},
    {"Mixed65537", [] { return Mixed(65537); }},
    {"Mixed20MB", [] { return Mixed(20u << 20); }},
    {"RecordCopies", [] { return RecordCopies(3u << 20); }},
    {"EditedCopies", [] { return EditedCopies(2u << 20); }},
    {"CyclingFields", [] { return CyclingFields(3u << 20); }},
    // Entries that start inside a record, so that copies of their first
    // bytes' text lie before the entry's start.
    {"CyclingFields1000", [] { return CyclingFields(1000, 2311); }},
    {"CyclingFields40000", [] { return CyclingFields(40000, 50000); }},
};

Bytes Deflated(const Bytes& input) {
    MemorySource source(input);
    MemorySink sink;
    EXPECT_EQ(vespren::DeflateEntry(source, sink), vespren::DeflateStatus::kDone);
    return sink.out;
}

// Python's zlib inflates the stream to exactly the original and finds its end
// at the stream's last byte; "" when it does, else what it said.
std::string InflateProblem(const Bytes& stream, const Bytes& original) {
    vdptest::TempFolder folder;
    std::ofstream(folder / "stream", std::ios::binary).write(reinterpret_cast<const char*>(stream.data()),
                                                              static_cast<std::streamsize>(stream.size()));
    std::ofstream(folder / "original", std::ios::binary).write(reinterpret_cast<const char*>(original.data()),
                                                                static_cast<std::streamsize>(original.size()));
    int status = -1;
    const std::string said = vdptest::RunPythonCheck("inflate_check.py", {folder / "stream", folder / "original"}, &status);
    return status == 0 ? std::string() : said + " (status " + std::to_string(status) + ")";
}

class DeflateRoundTrip : public ::testing::TestWithParam<StreamCase> {};

TEST_P(DeflateRoundTrip, InflatesToItsInputAndEndsExactly) {
    const Bytes input = GetParam().make();
    MemorySource source(input);
    MemorySink sink;
    ASSERT_EQ(vespren::DeflateEntry(source, sink), vespren::DeflateStatus::kDone);
    for (size_t w : sink.writes) EXPECT_LE(w, 16384u);
    EXPECT_EQ(InflateProblem(sink.out, input), "");
    if (std::string(GetParam().name) == "Random") {
        // Stored blocks: five bytes of block header per block of at most 32 KiB.
        EXPECT_LE(sink.out.size(), input.size() + 5 * (input.size() / 32768 + 2));
    }
}

INSTANTIATE_TEST_SUITE_P(Streams, DeflateRoundTrip, ::testing::ValuesIn(kStreams),
                         [](const ::testing::TestParamInfo<StreamCase>& info) { return info.param.name; });

// The compressor's tables outlive an entry; what one entry left in them must
// never reach into the next: every entry's stream stands alone and depends
// on its own bytes only, whatever came before, also once the positions the
// tables count in have been moved down (after 2 GiB of positions: 16,384
// entries at least).
TEST(DeflateEntry, EachEntryStandsAloneWhateverWasPackedBefore) {
    const Bytes records = RecordCopies(300000);
    const Bytes reference = Deflated(records);
    ASSERT_EQ(InflateProblem(reference, records), "");

    // The same bytes again right after them: a stream that referred back to
    // the last entry would not inflate on its own, or would differ.
    EXPECT_EQ(Deflated(records), reference);
    // A small entry that is a piece of the last one.
    const Bytes piece(records.begin() + 150000, records.begin() + 152000);
    const Bytes pieceStream = Deflated(piece);
    EXPECT_EQ(InflateProblem(pieceStream, piece), "");

    const Bytes empty;
    for (int entry = 1; entry <= 17000; ++entry) {
        ASSERT_EQ(Deflated(empty), (Bytes{0x03, 0x00}));
        if (entry % 4250 == 0) {
            EXPECT_EQ(Deflated(records), reference) << "after " << entry << " empty entries";
        }
    }
}

TEST(DeflateEntry, EmptyInputIsOneFixedBlockWithOnlyItsEndCode) {
    const Bytes input;
    MemorySource source(input);
    MemorySink sink;
    ASSERT_EQ(vespren::DeflateEntry(source, sink), vespren::DeflateStatus::kDone);
    EXPECT_EQ(sink.out, (Bytes{0x03, 0x00}));
}

TEST(DeflateEntry, AFailedWriteStopsTheCompressor) {
    const Bytes input = RandomBytes(200000, 9);
    MemorySource source(input);
    MemorySink sink(20000);
    EXPECT_EQ(vespren::DeflateEntry(source, sink), vespren::DeflateStatus::kWriteFailed);
    EXPECT_LE(sink.writes.size(), 3u);  // it does not go on writing into a sink that refuses
}

TEST(DeflateEntry, AFailedReadIsReported) {
    const Bytes input = Text(300000, 9);
    MemorySource source(input, 100000);
    MemorySink sink;
    EXPECT_EQ(vespren::DeflateEntry(source, sink), vespren::DeflateStatus::kReadFailed);
}

// The entries' CRC-32 goes by carry-less multiplication where the processor
// has it and by tables elsewhere: both must give the format's value, bit by
// bit, at every length, alignment and split of a running CRC (the folding
// takes whole 16-byte pieces of 64 bytes or more, the tables the rest).
uint32_t BitwiseCrc32(uint32_t crc, const uint8_t* bytes, size_t length) {
    uint32_t c = ~crc;
    for (size_t i = 0; i < length; ++i) {
        c ^= bytes[i];
        for (int bit = 0; bit < 8; ++bit) c = (c & 1) != 0 ? (c >> 1) ^ 0xEDB88320u : c >> 1;
    }
    return ~c;
}

TEST(Crc32, EveryWayGivesTheFormatsValue) {
    const char* check = "123456789";
    EXPECT_EQ(vespren::Crc32Update(0, check, 9), 0xCBF43926u);
    EXPECT_EQ(vespren::Crc32UpdateByTable(0, check, 9), 0xCBF43926u);
    EXPECT_EQ(vespren::Crc32Update(0, nullptr, 0), 0u);

    const Bytes bytes = RandomBytes(4096 + 64, 17);
    for (size_t offset = 0; offset < 16; ++offset) {
        for (size_t length : {0, 1, 15, 16, 63, 64, 65, 79, 80, 127, 128, 129, 191, 255, 256, 1000, 4096}) {
            const uint8_t* p = bytes.data() + offset;
            const uint32_t expected = BitwiseCrc32(0, p, length);
            EXPECT_EQ(vespren::Crc32Update(0, p, length), expected) << "offset " << offset << " length " << length;
            EXPECT_EQ(vespren::Crc32UpdateByTable(0, p, length), expected)
                << "offset " << offset << " length " << length;
            // Continued from a running CRC, split anywhere.
            const size_t split = length / 3;
            EXPECT_EQ(vespren::Crc32Update(vespren::Crc32Update(0, p, split), p + split, length - split), expected)
                << "offset " << offset << " length " << length;
        }
    }
}

}  // namespace
