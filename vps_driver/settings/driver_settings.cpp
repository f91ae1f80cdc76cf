/*
 * Holds the session's single settings record and resets it to its defaults. DefaultPrefs zeroes
 * the whole record, sets the header and job options, then fills the default presets of the PPML,
 * VPS and PDF blocks. Each preset starts from a base block and gets per-slot changes. Finally each
 * block's first preset becomes its current settings, and that preset's name becomes the block's
 * preset name.
 */
#include "settings/driver_settings.h"

#include <array>
#include <cstring>

#include "common/message_table.h"
#include "common/pstring.h"
#include "settings/vespren_prefs.h"

namespace vespren {
namespace {

// The only record: Settings() returns this object, so every caller shares it.
DriverSettings gSettings;

constexpr const char* kMediumResolution = "[Medium Resolution]";

// Message-table entries that name the default presets, in slot order.
constexpr std::array<int32_t, 9> kPpmlPresetNames{21, 22, 52, 23, 53, 24, 54, 25, 55};
constexpr std::array<int32_t, 2> kVpsPresetNames{21, 22};
constexpr std::array<int32_t, 4> kPdfPresetNames{64, 65, 66, 67};

PpmlSettings DefaultPpml() {
    PpmlSettings s{};
    s.paperSelection = kPaperDocumentSize;
    s.unitScale = kFixedOne;
    s.switch515 = 1;
    s.flag516 = 1;
    s.elementsFormat = 1;
    s.elementsOpi = 1;
    s.value720 = 1;
    s.value824 = 2;
    s.value928 = 1;
    s.value92c = 1;
    PStrFromCStr(s.resolutionName, kMediumResolution);
    s.flagA30 = 1;
    s.switchA31 = 1;
    s.optimiserChoice = 2;
    s.flagsB38[2] = 1;
    s.flagsB38[3] = 1;
    s.flagB3c = 1;
    s.flagB3d = 1;
    s.switchB3e = 1;
    s.nameIndex = 1;
    s.reusableDestinationIndex = 1;
    s.flag164a = 1;
    return s;
}

// Base VPS preset: document-size paper, inline elements and a 16.16 unit scale of one. Its bleed
// stays 0.
VpsSettings DefaultVps() {
    VpsSettings s{};
    s.paperSelection = kPaperDocumentSize;
    s.unitScale = kFixedOne;
    s.duplexIndex = 1;
    s.downloadFonts = 1;
    s.fontsPerMerge = 1;
    s.elementTypeIndex = kInlineElements;
    s.elementOpiIndex = 1;
    s.elementFormatIndex = 1;
    s.lineFeedType = 2;
    s.exportValue1 = 1;
    s.exportValue2 = 1;
    PStrFromCStr(s.flattenerPresetName, kMediumResolution);
    s.enablePlenwise = 1;
    s.printOptimization = 1;
    s.optimiserMode = 2;
    s.keepRunsOpen = 1;
    s.reuseMovedPictures = 1;
    s.printOptimizationSwitch1 = 1;
    s.printOptimizationSwitch2 = 1;
    s.destinationIndex = 1;
    return s;
}

// Base PDF preset. FillPdfPresets overwrites value92c for each slot.
PdfSettings DefaultPdf() {
    PdfSettings s{};
    s.value000 = 1;
    s.unitScale = kFixedOne;
    s.flag515 = 1;
    s.flag516 = 1;
    s.value518 = 2;
    s.value61c = 1;
    s.value720 = 1;
    s.value824 = 2;
    s.value928 = 1;
    s.value92c = 3;
    s.nameIndex = 1;
    s.value1040 = 2;
    s.flags1044[1] = 1;
    s.flags1044[2] = 1;
    s.flags1044[3] = 1;
    s.flag1048 = 1;
    s.impositionSwitch = 1;
    return s;
}

// Marks a slot as filled by setting both flags to 1. It then looks up the slot's name in the
// message table and copies the whole block in.
template <class Block>
void FillPreset(PresetSlot<Block>& slot, int32_t nameMessage, const Block& settings) {
    slot.flag0 = 1;
    slot.flag1 = 1;
    GetMessageText(slot.name, nameMessage);
    slot.settings = settings;
}

// Index 1 is the 9-point with-bleed variant. Indexes 2 and 4 switch elementsFormat to 2 and clear
// switchB3e. Index 7 also sets flagsB38[1].
void FillPpmlPresets(DriverSettings& r) {
    for (size_t i = 0; i < kPpmlPresetNames.size(); ++i) {
        PpmlSettings s = DefaultPpml();
        if (i == 1) {
            s.paperSelection = kPaperDocumentSizeWithBleed;
            s.bleed = kPresetBleed;
        }
        if (i == 2 || i == 4) {
            s.elementsFormat = 2;
            s.switchB3e = 0;
        }
        if (i == 7) {
            s.flagsB38[0] = 0;
            s.flagsB38[1] = 1;
            s.flagsB38[2] = 1;
            s.flagsB38[3] = 1;
        }
        FillPreset(r.ppmlPresets[i], kPpmlPresetNames[i], s);
    }
}

// Only indexes 0 and 1 become named presets, and index 1 carries the 9-point bleed.
void FillVpsPresets(DriverSettings& r) {
    for (size_t i = 0; i < kVpsPresetNames.size(); ++i) {
        VpsSettings s = DefaultVps();
        if (i == 1) {
            s.paperSelection = kPaperDocumentSizeWithBleed;
            s.bleed = kPresetBleed;
        }
        FillPreset(r.vpsPresets[i], kVpsPresetNames[i], s);
    }
    // Slots 3 and 4 stay empty but carry the export values and flattener
    // name, so a preset made there starts with usable export settings.
    for (size_t i = 2; i < 4; ++i) {
        // flag0, flag1 and the name stay zero, so the slot still reads as empty.
        VpsSettings& s = r.vpsPresets[i].settings;
        s.exportValue1 = 1;
        s.exportValue2 = 1;
        PStrFromCStr(s.flattenerPresetName, kMediumResolution);
    }
}

// Each slot takes its row of kSwitches and its kValue92c entry; for example, index 2 gets 0, 0, 1,
// 0 and a value92c of 2.
void FillPdfPresets(DriverSettings& r) {
    // Per preset: the bytes at 0x103c-0x103f, then the value at 0x92c.
    constexpr uint8_t kSwitches[4][4] = {{1, 0, 1, 0}, {1, 1, 1, 0}, {0, 0, 1, 0}, {0, 0, 1, 0}};
    constexpr int32_t kValue92c[4] = {3, 3, 2, 1};
    for (size_t i = 0; i < kPdfPresetNames.size(); ++i) {
        PdfSettings s = DefaultPdf();
        s.switch103c = kSwitches[i][0];
        s.switch103d = kSwitches[i][1];
        s.flag103e = kSwitches[i][2];
        s.switch103f = kSwitches[i][3];
        s.value92c = kValue92c[i];
        // The default sets flags1044[1]; index 3 clears it and keeps [2] and [3].
        if (i == 3) {
            s.flags1044[0] = 0;
            s.flags1044[1] = 0;
            s.flags1044[2] = 1;
            s.flags1044[3] = 1;
        }
        FillPreset(r.pdfPresets[i], kPdfPresetNames[i], s);
    }
}

}  // namespace

DriverSettings& Settings() { return gSettings; }

int16_t DefaultPrefs() {
    DriverSettings& r = gSettings;
    // Every field and slot not set below, including all unused bytes, reads as 0.
    std::memset(&r, 0, sizeof r);
    // The name is stored as a PString: a length byte, then the characters with no terminator, so
    // the name must fit in 255 bytes.
    r.header.name[0] = static_cast<uint8_t>(std::strlen(kVesprenRecordName));
    std::memcpy(r.header.name + 1, kVesprenRecordName, r.header.name[0]);
    r.header.version = kVesprenPrefsVersion;
    r.pageSetMode = kPageSetsAll;
    r.pageSetCount = 0;
    r.rollBackAfterBatch = 1;
    r.value68 = 1;
    r.value77 = 1;
    r.value80 = 1;
    r.value89 = 1;

    // The presets must be filled before the copies below, which read slot 0 of each block.
    FillPpmlPresets(r);
    FillVpsPresets(r);
    FillPdfPresets(r);

    r.ppml = r.ppmlPresets[0].settings;
    PStrCopy(r.ppmlPresetName, r.ppmlPresets[0].name);
    r.vps = r.vpsPresets[0].settings;
    PStrCopy(r.vpsPresetName, r.vpsPresets[0].name);
    r.pdf = r.pdfPresets[0].settings;
    PStrCopy(r.pdfPresetName, r.pdfPresets[0].name);
    return 0;
}

}  // namespace vespren
