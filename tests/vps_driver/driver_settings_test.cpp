// The settings record's defaults, read back by offset from its raw bytes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/message_table.h"
#include "common/pstring.h"
#include "driver_fixture.h"
#include "settings/driver_settings.h"

namespace {

using vesprentest::DriverTest;

// Each group gives the offset of the current PPML, VPS or PDF settings block, the 256-byte
// preset-name field, the first preset slot and the slot stride. Each stride is the 260 slot bytes
// plus one copy of that block. For PPML, the block runs from 348 to the name at 6056, 5708 bytes,
// and 5708 + 260 = 5968. Each slot list starts 256 bytes after its name field.
constexpr size_t kPpml = 348, kPpmlName = 6056, kPpmlSlots = 6312, kPpmlSlot = 5968;
constexpr size_t kVps = 304'712, kVpsName = 309'392, kVpsSlots = 309'648, kVpsSlot = 4940;
constexpr size_t kPdf = 556'648, kPdfName = 561'844, kPdfSlots = 562'100, kPdfSlot = 5456;
constexpr size_t kSlotData = 260;  // two flags, a 256-byte name, two spare bytes

// The live settings object is read as raw bytes, so every offset here depends on the exact layout
// of the record.
const uint8_t* Record() { return reinterpret_cast<const uint8_t*>(&vespren::Settings()); }
// memcpy reads the four bytes at any offset without an aligned access, in host byte order.
int32_t Int32At(size_t at) {
    int32_t v;
    std::memcpy(&v, Record() + at, 4);
    return v;
}
// The field at the offset is a length-prefixed string, read up to its length byte's count.
std::string TextAt(size_t at) { return std::string(PStrView(Record() + at)); }
// The message table fills the buffer with the text at that index.
std::string Message(int32_t index) {
    uint8_t text[kPStringFieldSize];
    return std::string(PStrView(GetMessageText(text, index)));
}

struct IntField {
    size_t at;
    int32_t value;
};
struct ByteField {
    size_t at;
    uint8_t value;
};

class DriverSettingsTest : public DriverTest {};

TEST_F(DriverSettingsTest, AFreshRecordHoldsTheListedDefaults) {
    // The size pins the layout: if it changes, every offset below has to be checked again.
    EXPECT_EQ(sizeof(vespren::DriverSettings), 834'900u);
    // The record opens with the vendor name as its first string field.
    EXPECT_EQ(TextAt(0), "Vespren");
    // Four-byte fields that hold a default other than zero, and some that must stay zero, each as
    // offset and value.
    const IntField ints[] = {
        {32, 180}, {0x34, 1}, {0x38, 0}, {0x44, 1}, {0x50, 1},
        // current VPS: paper selection 1, scale, duplex, element type 2, line feed 2, export values,
        // Plenwise mode 2, destination 1
        {kVps + 0x000, 1}, {kVps + 0x30c, 0x10000}, {kVps + 0x514, 1}, {kVps + 0x61c, 2}, {kVps + 0x720, 1},
        {kVps + 0x824, 1}, {kVps + 0x928, 2}, {kVps + 0xa2c, 1}, {kVps + 0xa30, 1}, {kVps + 0xb38, 2},
        {kVps + 0xc44, 1},
        // current PPML
        {kPpml + 0x000, 1}, {kPpml + 0x30c, 0x10000}, {kPpml + 0x518, 1}, {kPpml + 0x61c, 1}, {kPpml + 0x720, 1},
        {kPpml + 0x824, 2}, {kPpml + 0x928, 1}, {kPpml + 0x92c, 1}, {kPpml + 0xa34, 2}, {kPpml + 0xb40, 1},
        {kPpml + 0x1144, 1},
        // current PDF
        {kPdf + 0x000, 1}, {kPdf + 0x30c, 0x10000}, {kPdf + 0x518, 2}, {kPdf + 0x61c, 1}, {kPdf + 0x720, 1},
        {kPdf + 0x824, 2}, {kPdf + 0x92c, 3}, {kPdf + 0xa38, 1}, {kPdf + 0x1040, 2},
    };
    // The offset in the failure message tells which field differs.
    for (const IntField& f : ints) EXPECT_EQ(Int32At(f.at), f.value) << "offset " << f.at;
    // Single-byte flags, checked the same way as the four-byte fields.
    const ByteField bytes[] = {
        {36, 0}, {0x3c, 1}, {0x4d, 1}, {0x59, 1}, {0x58, 0},
        {kVps + 0x618, 1}, {kVps + 0x619, 1}, {kVps + 0x61a, 0}, {kVps + 0xb34, 1}, {kVps + 0xb35, 1},
        {kVps + 0xc3c, 0}, {kVps + 0xc3e, 1}, {kVps + 0xc3f, 1}, {kVps + 0xc40, 1}, {kVps + 0xc41, 1},
        {kVps + 0xc42, 0}, {kVps + 0xe48, 0},
        {kPpml + 0x515, 1}, {kPpml + 0x516, 1}, {kPpml + 0xa30, 1}, {kPpml + 0xa31, 1}, {kPpml + 0xb38, 0},
        {kPpml + 0xb39, 0}, {kPpml + 0xb3a, 1}, {kPpml + 0xb3b, 1}, {kPpml + 0xb3c, 1}, {kPpml + 0xb3d, 1},
        {kPpml + 0xb3e, 1}, {kPpml + 0x164a, 1},
        {kPdf + 0x515, 1}, {kPdf + 0x516, 1}, {kPdf + 0x928, 1}, {kPdf + 0x103c, 1}, {kPdf + 0x103d, 0},
        {kPdf + 0x103e, 1}, {kPdf + 0x103f, 0}, {kPdf + 0x1044, 0}, {kPdf + 0x1045, 1}, {kPdf + 0x1046, 1},
        {kPdf + 0x1047, 1}, {kPdf + 0x1048, 1}, {kPdf + 0x1049, 0}, {kPdf + 0x1449, 1},
    };
    for (const ByteField& f : bytes) EXPECT_EQ(Record()[f.at], f.value) << "offset " << f.at;
    EXPECT_EQ(TextAt(kVps + 0xa34), "[Medium Resolution]");
    EXPECT_EQ(TextAt(kPpml + 0x930), "[Medium Resolution]");
    // The PPML and VPS preset names both default to message 21, and the PDF preset name to message
    // 64.
    EXPECT_EQ(TextAt(kPpmlName), Message(21));
    EXPECT_EQ(TextAt(kVpsName), Message(21));
    EXPECT_EQ(TextAt(kPdfName), Message(64));
}

TEST_F(DriverSettingsTest, PresetSlotsCarryTheirNamesAndDifferences) {
    // base is where a slot starts in the record, and message is the index of the name it should
    // carry.
    struct Slot {
        size_t base;
        int message;  // 0: an empty slot
    };
    // Nine PPML slots are named and the tenth is empty. VPS fills two slots before an empty third,
    // and PDF slots 0 and 3 are named with slot 4 empty.
    const Slot slots[] = {
        {kPpmlSlots + 0 * kPpmlSlot, 21}, {kPpmlSlots + 1 * kPpmlSlot, 22}, {kPpmlSlots + 2 * kPpmlSlot, 52},
        {kPpmlSlots + 3 * kPpmlSlot, 23}, {kPpmlSlots + 4 * kPpmlSlot, 53}, {kPpmlSlots + 5 * kPpmlSlot, 24},
        {kPpmlSlots + 6 * kPpmlSlot, 54}, {kPpmlSlots + 7 * kPpmlSlot, 25}, {kPpmlSlots + 8 * kPpmlSlot, 55},
        {kPpmlSlots + 9 * kPpmlSlot, 0},  {kVpsSlots + 0 * kVpsSlot, 21},   {kVpsSlots + 1 * kVpsSlot, 22},
        {kVpsSlots + 2 * kVpsSlot, 0},    {kPdfSlots + 0 * kPdfSlot, 64},   {kPdfSlots + 3 * kPdfSlot, 67},
        {kPdfSlots + 4 * kPdfSlot, 0},
    };
    // A used slot has both leading flag bytes set to 1 and its name at byte 2, and an empty slot
    // has both flags 0 and an empty name.
    for (const Slot& s : slots) {
        const uint8_t flag = s.message != 0 ? 1 : 0;
        EXPECT_EQ(Record()[s.base], flag) << s.base;
        EXPECT_EQ(Record()[s.base + 1], flag) << s.base;
        EXPECT_EQ(TextAt(s.base + 2), s.message != 0 ? Message(s.message) : "") << s.base;
    }
    // Each name is a slot counted from one, pointing past its 260 slot bytes to its settings copy.
    // ppml2 is 6312 + 5968 + 260 = 12540, where the second PPML slot's copy begins. Fields in a
    // copy sit at the same offsets as in the current block.
    const size_t ppml2 = kPpmlSlots + kPpmlSlot + kSlotData, vps2 = kVpsSlots + kVpsSlot + kSlotData;
    const size_t ppml3 = kPpmlSlots + 2 * kPpmlSlot + kSlotData, ppml8 = kPpmlSlots + 7 * kPpmlSlot + kSlotData;
    const size_t vps3 = kVpsSlots + 2 * kVpsSlot + kSlotData, vps5 = kVpsSlots + 4 * kVpsSlot + kSlotData;
    const size_t pdf3 = kPdfSlots + 2 * kPdfSlot + kSlotData, pdf4 = kPdfSlots + 3 * kPdfSlot + kSlotData;
    // Only the fields where a preset differs from the current block's defaults are checked. For
    // example, ppml2 and vps2 hold 2 at offset 0, where the current blocks hold 1.
    const IntField ints[] = {
        {ppml2 + 0x000, 2}, {ppml2 + 0x410, 0x90000}, {vps2 + 0x000, 2}, {vps2 + 0x410, 0x90000},
        {ppml3 + 0x518, 2}, {vps3 + 0xa2c, 1}, {vps3 + 0xa30, 1}, {vps3 + 0x000, 0}, {vps5 + 0xa2c, 0},
        {pdf3 + 0x92c, 2},  {pdf4 + 0x92c, 1},
    };
    for (const IntField& f : ints) EXPECT_EQ(Int32At(f.at), f.value) << "offset " << f.at;
    // The first PDF entry reaches the second PDF slot's copy directly, with no name of its own.
    const ByteField bytes[] = {
        {ppml3 + 0xb3e, 0}, {ppml8 + 0xb38, 0}, {ppml8 + 0xb39, 1}, {ppml8 + 0xb3a, 1}, {ppml8 + 0xb3b, 1},
        {kPdfSlots + kPdfSlot + kSlotData + 0x103d, 1}, {pdf3 + 0x103c, 0}, {pdf3 + 0x103e, 1},
        {pdf4 + 0x1044, 0}, {pdf4 + 0x1045, 0}, {pdf4 + 0x1046, 1}, {pdf4 + 0x1047, 1},
    };
    for (const ByteField& f : bytes) EXPECT_EQ(Record()[f.at], f.value) << "offset " << f.at;
    EXPECT_EQ(TextAt(vps3 + 0xa34), "[Medium Resolution]");
}

}  // namespace
