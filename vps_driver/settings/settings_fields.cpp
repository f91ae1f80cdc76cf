/*
 * Describes named fields of the DriverSettings record as a fixed table, then reads and writes them
 * in a raw record buffer by that description. Each entry's offset and size come from offsetof and
 * sizeof on the record, and a compile-time check ties each size to its kind and keeps each field
 * inside the record. Writes check the kind, then the range or length, and only then touch the
 * bytes, so a refused write leaves the record as it was.
 */
#include "settings/settings_fields.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "settings/driver_settings.h"

namespace vespren {
namespace {

using Kind = SettingsFieldKind;

// Fixed fields hold 16.16 values, so their point limits are scaled by one fixed unit.
constexpr int64_t kPoint = kFixedOne;
// The largest page the host lays out (216 inches) and the largest bleed it
// accepts (6 inches): the sum must stay far from the int32 limit.
constexpr int64_t kMaxPaperSide = 15'552 * kPoint;
constexpr int64_t kMaxBleed = 432 * kPoint;
constexpr int64_t kMaxPageSetCount = 999'999;

// The name is the member's own spelling, so FindSettingsField matches the record's field names;
// renaming a member changes the name looked up.
#define HEADER_FIELD(field, kind, lo, hi) \
    SettingsField { #field, offsetof(DriverSettings, field), sizeof(DriverSettings::field), kind, lo, hi }
// A field inside a nested block sits at the block's offset plus the member's offset within that
// block.
#define BLOCK_FIELD(block, Block, field, kind, lo, hi)                                                        \
    SettingsField {                                                                                           \
        #field, offsetof(DriverSettings, block) + offsetof(Block, field), sizeof(Block::field), kind, lo, hi \
    }
#define VPS_FIELD(field, kind, lo, hi) BLOCK_FIELD(vps, VpsSettings, field, kind, lo, hi)
#define PDF_FIELD(field, kind, lo, hi) BLOCK_FIELD(pdf, PdfSettings, field, kind, lo, hi)

// Number entries carry the bounds WriteSettingsNumber enforces: optimiserMode 1 to 5 keeps the
// mode minus one within 0 to 4. Text and path entries carry 0 and 0, which this file never reads.
constexpr std::array kFields{
    HEADER_FIELD(pageSetMode, Kind::kInt32, kPageSetsAll, kPageSetsFixedThousand),
    HEADER_FIELD(pageSetCount, Kind::kInt32, 0, kMaxPageSetCount),
    HEADER_FIELD(rollBackAfterBatch, Kind::kSwitch, 0, 1),
    HEADER_FIELD(imageCache, Kind::kSwitch, 0, 1),
    VPS_FIELD(paperSelection, Kind::kInt32, kPaperDocumentSize, kPaperCustomSize),
    VPS_FIELD(paperSelectionText, Kind::kText, 0, 0),
    VPS_FIELD(paperHeight, Kind::kFixed, 0, kMaxPaperSide),
    VPS_FIELD(paperHeightText, Kind::kText, 0, 0),
    VPS_FIELD(paperWidth, Kind::kFixed, 0, kMaxPaperSide),
    VPS_FIELD(paperWidthText, Kind::kText, 0, 0),
    VPS_FIELD(bleed, Kind::kFixed, 0, kMaxBleed),
    VPS_FIELD(bleedText, Kind::kText, 0, 0),
    VPS_FIELD(duplexIndex, Kind::kInt32, 1, 3),
    VPS_FIELD(duplexText, Kind::kText, 0, 0),
    VPS_FIELD(downloadFonts, Kind::kSwitch, 0, 1),
    VPS_FIELD(fontsPerMerge, Kind::kSwitch, 0, 1),
    VPS_FIELD(downloadPpd, Kind::kSwitch, 0, 1),
    VPS_FIELD(elementTypeIndex, Kind::kInt32, 1, kInlineElements),
    VPS_FIELD(elementTypeText, Kind::kText, 0, 0),
    VPS_FIELD(elementOpiIndex, Kind::kInt32, 1, 3),
    VPS_FIELD(elementOpiText, Kind::kText, 0, 0),
    VPS_FIELD(elementFormatIndex, Kind::kInt32, 1, 2),
    VPS_FIELD(elementFormatText, Kind::kText, 0, 0),
    VPS_FIELD(lineFeedType, Kind::kInt32, 1, 3),
    VPS_FIELD(lineFeedText, Kind::kText, 0, 0),
    VPS_FIELD(exportValue1, Kind::kInt32, 1, 2),
    VPS_FIELD(exportValue2, Kind::kInt32, 1, 3),
    VPS_FIELD(flattenerPresetName, Kind::kText, 0, 0),
    VPS_FIELD(enablePlenwise, Kind::kSwitch, 0, 1),
    VPS_FIELD(printOptimization, Kind::kSwitch, 0, 1),
    VPS_FIELD(optimiserMode, Kind::kInt32, 1, 5),
    VPS_FIELD(optimiserOption, Kind::kByte, 0, 255),
    VPS_FIELD(keepRunsOpen, Kind::kSwitch, 0, 1),
    VPS_FIELD(reuseMovedPictures, Kind::kSwitch, 0, 1),
    VPS_FIELD(printOptimizationSwitch1, Kind::kSwitch, 0, 1),
    VPS_FIELD(printOptimizationSwitch2, Kind::kSwitch, 0, 1),
    VPS_FIELD(createZipContainer, Kind::kSwitch, 0, 1),
    VPS_FIELD(destinationIndex, Kind::kInt32, 1, kDestinationPrinter),
    VPS_FIELD(destinationText, Kind::kText, 0, 0),
    VPS_FIELD(printerName, Kind::kText, 0, 0),
    VPS_FIELD(destinationFolder, Kind::kPath, 0, 0),
    HEADER_FIELD(vpsPresetName, Kind::kText, 0, 0),
    PDF_FIELD(impositionTemplatePath, Kind::kPath, 0, 0),
    PDF_FIELD(impositionSwitch, Kind::kSwitch, 0, 1),
};

#undef PDF_FIELD
#undef VPS_FIELD
#undef BLOCK_FIELD
#undef HEADER_FIELD

constexpr bool IsNumber(Kind kind) { return kind != Kind::kText && kind != Kind::kPath; }

// Every field fits its kind's storage and lies inside the record.
constexpr bool FieldsFitTheirKinds() {
    for (const SettingsField& f : kFields) {
        const bool byteSized = f.kind == Kind::kSwitch || f.kind == Kind::kByte;
        const size_t expected = byteSized                  ? 1
                                : f.kind == Kind::kText    ? kTextFieldSize
                                : f.kind == Kind::kPath    ? kPathFieldSize
                                                           : sizeof(int32_t);
        // A member changed from int32 to int16 gives size 2 against the expected 4 and stops the
        // build; so does a field that ends past sizeof(DriverSettings).
        if (f.size != expected || f.offset + f.size > sizeof(DriverSettings)) return false;
    }
    return true;
}
static_assert(FieldsFitTheirKinds());

}  // namespace

std::span<const SettingsField> SettingsFields() { return kFields; }

// A linear exact comparison over the table, so the case must match.
const SettingsField* FindSettingsField(std::string_view name) {
    const auto it = std::find_if(kFields.begin(), kFields.end(), [&](const SettingsField& f) { return name == f.name; });
    return it != kFields.end() ? &*it : nullptr;
}

// Number fields give 0; a 256-byte text field gives 255 and a 1,024-byte path gives 1,023.
size_t MaxTextLength(const SettingsField& field) {
    // A PString's count byte, a path's terminator.
    return IsNumber(field.kind) ? 0 : field.size - 1;
}

// The size alone picks the width: one-byte fields read as unsigned 0 to 255, others as a signed
// int32 copied with memcpy, so the offset needs no alignment.
int64_t ReadSettingsNumber(const uint8_t* record, const SettingsField& field) {
    const uint8_t* at = record + field.offset;
    if (field.size == 1) return at[0];
    int32_t value = 0;
    std::memcpy(&value, at, sizeof value);
    return value;
}

std::string ReadSettingsText(const uint8_t* record, const SettingsField& field) {
    const auto* at = reinterpret_cast<const char*>(record + field.offset);
    // A text field's first byte is its length, and that many bytes follow; a path is cut at its
    // first zero byte or, with none, at its field's end.
    if (field.kind == Kind::kText) return std::string(at + 1, static_cast<uint8_t>(at[0]));
    return std::string(at, strnlen(at, field.size));
}

SettingsWriteResult WriteSettingsNumber(uint8_t* record, const SettingsField& field, int64_t value) {
    // Kind and range are checked before any byte changes, so a refusal leaves the record
    // untouched; optimiserMode 6 returns kOutOfRange.
    if (!IsNumber(field.kind)) return SettingsWriteResult::kWrongType;
    if (value < field.min || value > field.max) return SettingsWriteResult::kOutOfRange;
    uint8_t* at = record + field.offset;
    // The range check keeps the one-byte cast exact, since those fields top out at 1 or 255.
    if (field.size == 1) {
        at[0] = static_cast<uint8_t>(value);
    } else {
        const auto stored = static_cast<int32_t>(value);
        std::memcpy(at, &stored, sizeof stored);
    }
    return SettingsWriteResult::kWritten;
}

SettingsWriteResult WriteSettingsText(uint8_t* record, const SettingsField& field, std::string_view text) {
    if (IsNumber(field.kind)) return SettingsWriteResult::kWrongType;
    if (text.size() > MaxTextLength(field)) return SettingsWriteResult::kTooLong;
    // A path ends at its first zero byte; one inside would cut it short.
    if (field.kind == Kind::kPath && text.find('\0') != std::string_view::npos) return SettingsWriteResult::kWrongType;
    uint8_t* at = record + field.offset;
    // The whole field is rewritten: no bytes of a longer earlier text stay behind.
    std::memset(at, 0, field.size);
    // A text field gets its count byte and then the bytes; a path gets the bytes alone. Its length
    // is at most size minus one, so the memset leaves at least one zero after it.
    if (field.kind == Kind::kText) {
        at[0] = static_cast<uint8_t>(text.size());
        std::memcpy(at + 1, text.data(), text.size());
    } else {
        std::memcpy(at, text.data(), text.size());
    }
    return SettingsWriteResult::kWritten;
}

}  // namespace vespren
