// A frame's tag-data blob as another writer may have left it, read for the
// 'AQMp' record as the driver asks for it: what is read agrees with a walk of
// the records written here from the layout alone, and a record stored into
// any blob is then found whole, after the other records kept in order.
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "common/frame_tag_data.h"
#include "common/path_block.h"
#include "common/rect_list.h"
#include "common/registration.h"
#include "fuzz_support.h"
#include "host/uid.h"
#include "plugin_ids.h"
#include "plugin_resources.h"
#include "record/replaced_bounds.h"
#include "record/tagged_record_blob.h"

namespace {

constexpr uint32_t kAQMp = 0x41514D70;
constexpr uint32_t kFrame = 40;
constexpr const char* kDocument =
    R"({"format": "vdphost document", "version": 1, "name": "Fuzz.lyt", "pageSize": [612, 792],
        "swatches": ["None", "Paper", "Black"], "layers": [{"id": 10, "name": "L"}],
        "spreads": [{"id": 20, "pages": [{"id": 21}], "layers": [{"id": 30, "layer": "L",
        "items": [{"id": 40, "class": "frame", "bounds": [10, 20, 110, 220]}]}]}]})";

struct Record {
    uint32_t tag;
    std::string data;
    bool operator==(const Record&) const = default;
};

uint32_t Big(const std::string& bytes, size_t at) {
    uint32_t v = 0;
    for (size_t i = 0; i < 4; ++i) v = (v << 8) | static_cast<uint8_t>(bytes[at + i]);
    return v;
}

// The records of a whole blob: a payload length that, with the 8-byte
// header, is the blob's size, and records that tile the payload exactly.
std::optional<std::vector<Record>> Walk(const std::string& blob) {
    if (blob.size() < 8 || Big(blob, 0) != blob.size() - 8) return std::nullopt;
    std::vector<Record> records;
    size_t at = 8;
    while (at < blob.size()) {
        if (blob.size() - at < 8) return std::nullopt;
        const uint32_t n = Big(blob, at);
        if (n > blob.size() - at - 8) return std::nullopt;
        records.push_back({Big(blob, at + 4), blob.substr(at + 8, n)});
        at += 8 + size_t{n};
    }
    return records;
}

const Record* FirstAQMp(const std::vector<Record>& records) {
    for (const Record& r : records)
        if (r.tag == kAQMp) return &r;
    return nullptr;
}

MemoryBlock BlockOf(const std::string& bytes) {
    if (bytes.empty()) return nullptr;
    MemoryBlock block = AllocBlock(static_cast<uint32_t>(bytes.size()));
    if (block != nullptr) std::memcpy(block, bytes.data(), bytes.size());
    return block;
}

std::string BytesOf(MemoryBlock block) {
    if (block == nullptr) return {};
    return std::string(static_cast<const char*>(block), BlockSize(block));
}

// What 574 reads from the frame, against the walk.
void CheckRead(const host::UIDRef& frame, const std::string& blob) {
    char* path = nullptr;
    RectList rects;
    InitRectList(rects);
    const int read = plenwise::ReadReplacedBounds(frame, &path, &rects);
    const std::optional<std::vector<Record>> records = Walk(blob);
    const Record* record = records ? FirstAQMp(*records) : nullptr;
    if (record == nullptr) {
        FUZZ_CHECK(read == 0, "a record read from a blob without one");
    } else if (record->data.empty()) {
        FUZZ_CHECK(read == 1 && rects.count == 0, "an empty record not read as one");
    } else {
        const std::string& d = record->data;
        const bool whole = d.size() >= plenwise::kPathFieldBytes &&
                           d.find('\0') < plenwise::kPathFieldBytes;
        FUZZ_CHECK(read == (whole ? 1 : 0), "a record read although its path field is not whole");
        if (whole) {
            FUZZ_CHECK(path != nullptr && std::string(path) == d.substr(0, d.find('\0')), "the path read differs");
            FUZZ_CHECK(rects.count == (d.size() - plenwise::kPathFieldBytes) / plenwise::kBoundsEntryBytes,
                       "the bounds read differ in number");
        }
    }
    FreePath(&path);
    FreeRectList(rects);
}

// Stores a record into a copy of the blob: it is then the last record, found
// whole, and the others of a whole blob are kept in their order.
void CheckPut(const std::string& blob) {
    MemoryBlock block = BlockOf(blob);
    const std::string data = "stored";
    FUZZ_CHECK(plenwise::PutTaggedRecord(&block, kAQMp, data.data(), static_cast<uint32_t>(data.size())) == 1,
               "storing failed");
    const std::string stored = BytesOf(block);
    FreeBlock(block);
    const std::optional<std::vector<Record>> after = Walk(stored);
    FUZZ_CHECK(after && !after->empty() && after->back() == (Record{kAQMp, data}), "the stored record is not last");
    std::vector<Record> expected;
    if (const std::optional<std::vector<Record>> before = Walk(blob)) {
        expected = *before;
        for (auto r = expected.begin(); r != expected.end(); ++r)
            if (r->tag == kAQMp) {
                expected.erase(r);
                break;
            }
    }
    expected.push_back({kAQMp, data});
    FUZZ_CHECK(*after == expected, "the other records were not kept");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    host::Host& h = FuzzHost(ThisPlugInObject(plenwise::Resources()));
    const host::UIDRef document = h.NewDocument(kDocument);
    FUZZ_CHECK(!document.IsNil(), "the document did not open");
    const host::UIDRef frame(document.GetDataBase(), host::UID{kFrame});
    const std::string blob = FuzzText(data, size);
    {
        host::InterfacePtr<IFrameTagData> tagData(frame, plenwise::IID_IPLNWFRAMETAGDATA);
        FUZZ_CHECK(tagData, "the frame has no tag data");
        tagData->SetData(BlockOf(blob));
    }
    CheckRead(frame, blob);
    CheckPut(blob);
    h.CloseDocument(document);
    h.ClearAlerts();
    return 0;
}
