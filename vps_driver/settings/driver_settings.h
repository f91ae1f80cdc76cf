// The driver's settings record: 834,900 bytes, held for the whole host
// session and stored whole as the preferences file. A few job options, then
// three settings blocks (PPML, VPS, PDF), each as the current settings, the
// name of the preset they came from and 50 preset slots. Jobs read only the
// current VPS block; the PPML and PDF blocks are kept for the options the
// merge plug-in pushes (messages 1215 and 1245).
//
// The file format is binding: every field sits at its offset below, checked
// by the static_asserts. Numbers are little-endian; "16.16" fields hold points
// times 65,536; text fields are PStrings in 256 bytes; folder and path fields
// are zero-terminated UTF-8 in 1,024 bytes. Bytes the layout does not name are
// zero and never read.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/prefs_file.h"

namespace vespren {

inline constexpr size_t kTextFieldSize = 256;
inline constexpr size_t kPathFieldSize = 1024;
inline constexpr int kPresetSlotCount = 50;

// One as 16.16 fixed point.
inline constexpr int32_t kFixedOne = 0x10000;
// The bleed of the "with bleed" presets: 9 points.
inline constexpr int32_t kPresetBleed = 9 * kFixedOne;

// Page-set modes (header field pageSetMode).
enum PageSetMode : int32_t {
    kPageSetsAll = 1,
    kPageSetsSpecify = 2,
    kPageSetsSubset = 3,
    kPageSetsAdjustAutomatically = 4,
    kPageSetsFixedThousand = 5,  // set only by message 1245's -1
};
inline constexpr int32_t kFixedPageSetCount = 1000;

// Paper selections of the PPML and VPS blocks.
inline constexpr int32_t kPaperDocumentSize = 1;
inline constexpr int32_t kPaperDocumentSizeWithBleed = 2;
inline constexpr int32_t kPaperCustomSize = 18;

// VPS destinations (destinationIndex).
inline constexpr int32_t kDestinationFolder = 2;
inline constexpr int32_t kDestinationPrinter = 3;

// Element type indexes: elements referenced by file name beside the job file,
// or copied into it (their files then wait in the work folder).
inline constexpr int32_t kExternalElements = 1;
inline constexpr int32_t kInlineElements = 2;

#pragma pack(push, 1)

// The settings a job reads (the current block and each VPS preset's data).
struct VpsSettings {
    int32_t paperSelection;                  // kPaperDocumentSize or kPaperDocumentSizeWithBleed; others keep the size
    uint8_t paperSelectionText[kTextFieldSize];
    int32_t paperHeight;                     // 16.16
    uint8_t paperHeightText[kTextFieldSize];  // number + " pts"
    int32_t paperWidth;                      // 16.16
    uint8_t paperWidthText[kTextFieldSize];
    int32_t unitScale;                       // 16.16 one; not read
    uint8_t unused310[256];
    int32_t bleed;                           // 16.16; paper size, the four export bleeds, 571, 504
    uint8_t bleedText[kTextFieldSize];
    int32_t duplexIndex;
    uint8_t duplexText[kTextFieldSize];
    uint8_t downloadFonts;                   // "Download Fonts": 572 font collection, 571
    uint8_t fontsPerMerge;                   // 572 after each merge instead of once
    uint8_t downloadPpd;                     // "Download PPD"; job-file header only
    uint8_t unused61b;
    int32_t elementTypeIndex;                // kInlineElements: files in the work folder
    uint8_t elementTypeText[kTextFieldSize];
    int32_t elementOpiIndex;                 // 2 or 3, and 3, give the export options' two OPI flags
    uint8_t elementOpiText[kTextFieldSize];
    int32_t elementFormatIndex;              // 2 = PDF elements, otherwise EPS
    uint8_t elementFormatText[kTextFieldSize];
    int32_t lineFeedType;                    // job file: 2 CR LF, 3 LF, other CR
    uint8_t lineFeedText[kTextFieldSize];
    int32_t exportValue1;                    // export options; 571 as int16
    int32_t exportValue2;
    uint8_t flattenerPresetName[kTextFieldSize];
    uint8_t enablePlenwise;                  // "Enable Plenwise": 571 is sent only when on
    uint8_t printOptimization;               // "Print Optimization": gates the switches below
    uint8_t unusedB36[2];
    int32_t optimiserMode;                   // 1-based; 571 receives it minus 1
    uint8_t unusedB3c[256];
    uint8_t optimiserOption;                 // 571's option byte
    uint8_t unusedC3d;
    uint8_t keepRunsOpen;
    uint8_t reuseMovedPictures;              // also passed with 504
    uint8_t printOptimizationSwitch1;        // 504
    uint8_t printOptimizationSwitch2;        // 573
    uint8_t createZipContainer;              // "Create Zip File Container"
    uint8_t unusedC43;
    int32_t destinationIndex;                // kDestinationFolder, kDestinationPrinter, else the job folder
    uint8_t destinationText[kTextFieldSize];
    uint8_t printerName[kTextFieldSize];
    char destinationFolder[kPathFieldSize];
};
static_assert(sizeof(VpsSettings) == 4680);
static_assert(offsetof(VpsSettings, paperSelectionText) == 0x004);
static_assert(offsetof(VpsSettings, paperHeight) == 0x104);
static_assert(offsetof(VpsSettings, paperHeightText) == 0x108);
static_assert(offsetof(VpsSettings, paperWidth) == 0x208);
static_assert(offsetof(VpsSettings, paperWidthText) == 0x20c);
static_assert(offsetof(VpsSettings, unitScale) == 0x30c);
static_assert(offsetof(VpsSettings, bleed) == 0x410);
static_assert(offsetof(VpsSettings, bleedText) == 0x414);
static_assert(offsetof(VpsSettings, duplexIndex) == 0x514);
static_assert(offsetof(VpsSettings, duplexText) == 0x518);
static_assert(offsetof(VpsSettings, downloadFonts) == 0x618);
static_assert(offsetof(VpsSettings, fontsPerMerge) == 0x619);
static_assert(offsetof(VpsSettings, downloadPpd) == 0x61a);
static_assert(offsetof(VpsSettings, elementTypeIndex) == 0x61c);
static_assert(offsetof(VpsSettings, elementTypeText) == 0x620);
static_assert(offsetof(VpsSettings, elementOpiIndex) == 0x720);
static_assert(offsetof(VpsSettings, elementOpiText) == 0x724);
static_assert(offsetof(VpsSettings, elementFormatIndex) == 0x824);
static_assert(offsetof(VpsSettings, elementFormatText) == 0x828);
static_assert(offsetof(VpsSettings, lineFeedType) == 0x928);
static_assert(offsetof(VpsSettings, lineFeedText) == 0x92c);
static_assert(offsetof(VpsSettings, exportValue1) == 0xa2c);
static_assert(offsetof(VpsSettings, exportValue2) == 0xa30);
static_assert(offsetof(VpsSettings, flattenerPresetName) == 0xa34);
static_assert(offsetof(VpsSettings, enablePlenwise) == 0xb34);
static_assert(offsetof(VpsSettings, printOptimization) == 0xb35);
static_assert(offsetof(VpsSettings, optimiserMode) == 0xb38);
static_assert(offsetof(VpsSettings, optimiserOption) == 0xc3c);
static_assert(offsetof(VpsSettings, keepRunsOpen) == 0xc3e);
static_assert(offsetof(VpsSettings, reuseMovedPictures) == 0xc3f);
static_assert(offsetof(VpsSettings, printOptimizationSwitch1) == 0xc40);
static_assert(offsetof(VpsSettings, printOptimizationSwitch2) == 0xc41);
static_assert(offsetof(VpsSettings, createZipContainer) == 0xc42);
static_assert(offsetof(VpsSettings, destinationIndex) == 0xc44);
static_assert(offsetof(VpsSettings, destinationText) == 0xc48);
static_assert(offsetof(VpsSettings, printerName) == 0xd48);
static_assert(offsetof(VpsSettings, destinationFolder) == 0xe48);

// The PPML options of message 1215; nothing else of the driver reads them.
struct PpmlSettings {
    int32_t paperSelection;                  // 1, 2 (with bleed) or kPaperCustomSize
    uint8_t paperSelectionText[kTextFieldSize];
    int32_t paperHeight;                     // 16.16
    uint8_t paperHeightText[kTextFieldSize];
    int32_t paperWidth;                      // 16.16
    uint8_t paperWidthText[kTextFieldSize];
    int32_t unitScale;                       // 16.16 one
    uint8_t unused310[256];
    int32_t bleed;                           // 16.16
    uint8_t bleedText[kTextFieldSize];
    uint8_t switch514;                       // 1215 P 632
    uint8_t switch515;                       // 1215 P 640
    uint8_t flag516;
    uint8_t unused517;
    int32_t elementsFormat;                  // 1 or 2
    uint8_t elementsFormatText[kTextFieldSize];
    int32_t elementsOpi;                     // 1 to 3
    uint8_t elementsOpiText[kTextFieldSize];
    int32_t value720;
    uint8_t unused724[256];
    int32_t value824;
    uint8_t unused828[256];
    int32_t value928;                        // 1215 P 712 (1, 2)
    int32_t value92c;                        // 1215 P 720 (1 to 3)
    uint8_t resolutionName[kTextFieldSize];  // 1215 P 728
    uint8_t flagA30;
    uint8_t switchA31;                       // 1215 P 736
    uint8_t unusedA32[2];
    int32_t optimiserChoice;                 // 1 to 3
    uint8_t optimiserChoiceText[kTextFieldSize];
    uint8_t flagsB38[4];
    uint8_t flagB3c;
    uint8_t flagB3d;
    uint8_t switchB3e;                       // 1215 P 648
    uint8_t unusedB3f;
    int32_t nameIndex;                       // 3 when a name is set, else 1
    uint8_t unusedB44[256];
    uint8_t name[kTextFieldSize];            // 1215 P 656
    uint8_t unusedD44[1024];
    int32_t reusableDestinationIndex;        // 2 when a folder is set, else 1
    uint8_t reusableDestinationText[kTextFieldSize];
    char reusableFolder[kPathFieldSize];     // ends with a separator
    uint8_t switch1648;                      // 1215 P 680
    uint8_t switch1649;                      // 1215 P 688
    uint8_t flag164a;
    uint8_t unused164b;
};
static_assert(sizeof(PpmlSettings) == 5708);
static_assert(offsetof(PpmlSettings, paperHeight) == 0x104);
static_assert(offsetof(PpmlSettings, paperWidth) == 0x208);
static_assert(offsetof(PpmlSettings, paperWidthText) == 0x20c);
static_assert(offsetof(PpmlSettings, unitScale) == 0x30c);
static_assert(offsetof(PpmlSettings, bleed) == 0x410);
static_assert(offsetof(PpmlSettings, bleedText) == 0x414);
static_assert(offsetof(PpmlSettings, switch514) == 0x514);
static_assert(offsetof(PpmlSettings, flag516) == 0x516);
static_assert(offsetof(PpmlSettings, elementsFormat) == 0x518);
static_assert(offsetof(PpmlSettings, elementsFormatText) == 0x51c);
static_assert(offsetof(PpmlSettings, elementsOpi) == 0x61c);
static_assert(offsetof(PpmlSettings, elementsOpiText) == 0x620);
static_assert(offsetof(PpmlSettings, value720) == 0x720);
static_assert(offsetof(PpmlSettings, value824) == 0x824);
static_assert(offsetof(PpmlSettings, value928) == 0x928);
static_assert(offsetof(PpmlSettings, value92c) == 0x92c);
static_assert(offsetof(PpmlSettings, resolutionName) == 0x930);
static_assert(offsetof(PpmlSettings, flagA30) == 0xa30);
static_assert(offsetof(PpmlSettings, switchA31) == 0xa31);
static_assert(offsetof(PpmlSettings, optimiserChoice) == 0xa34);
static_assert(offsetof(PpmlSettings, optimiserChoiceText) == 0xa38);
static_assert(offsetof(PpmlSettings, flagsB38) == 0xb38);
static_assert(offsetof(PpmlSettings, flagB3c) == 0xb3c);
static_assert(offsetof(PpmlSettings, switchB3e) == 0xb3e);
static_assert(offsetof(PpmlSettings, nameIndex) == 0xb40);
static_assert(offsetof(PpmlSettings, name) == 0xc44);
static_assert(offsetof(PpmlSettings, reusableDestinationIndex) == 0x1144);
static_assert(offsetof(PpmlSettings, reusableDestinationText) == 0x1148);
static_assert(offsetof(PpmlSettings, reusableFolder) == 0x1248);
static_assert(offsetof(PpmlSettings, switch1648) == 0x1648);
static_assert(offsetof(PpmlSettings, flag164a) == 0x164a);

// The PDF options of message 1245, with the imposition template.
struct PdfSettings {
    int32_t value000;
    uint8_t unused004[0x308];
    int32_t unitScale;                       // 16.16 one
    uint8_t unused310[0x205];
    uint8_t flag515;
    uint8_t flag516;
    uint8_t unused517;
    int32_t value518;
    uint8_t unused51c[0x100];
    int32_t value61c;
    uint8_t unused620[0x100];
    int32_t value720;
    uint8_t unused724[0x100];
    int32_t value824;
    uint8_t unused828[0x100];
    int16_t value928;
    uint8_t unused92a[2];
    int32_t value92c;                        // 1245 P 616
    uint8_t unused930[0x106];
    uint8_t switchA36;                       // 1245 P 632
    uint8_t unusedA37;
    int32_t nameIndex;                       // 3 when a name is set, else 1
    uint8_t unusedA3c[0x100];
    uint8_t name[kTextFieldSize];            // 1245 P 640
    uint8_t unusedC3c[0x400];
    uint8_t switch103c;                      // 1245 P 608
    uint8_t switch103d;                      // 1245 P 656
    uint8_t flag103e;                        // set by no message
    uint8_t switch103f;                      // 1245 P 664
    int32_t value1040;
    uint8_t flags1044[4];                    // [1] = 1245 P 672
    uint8_t flag1048;
    char impositionTemplatePath[kPathFieldSize];  // 1245 P 680
    uint8_t impositionSwitch;                // the template is used only while this is on
    uint8_t unused144a[2];
};
static_assert(sizeof(PdfSettings) == 5196);
static_assert(offsetof(PdfSettings, unitScale) == 0x30c);
static_assert(offsetof(PdfSettings, flag515) == 0x515);
static_assert(offsetof(PdfSettings, value518) == 0x518);
static_assert(offsetof(PdfSettings, value61c) == 0x61c);
static_assert(offsetof(PdfSettings, value720) == 0x720);
static_assert(offsetof(PdfSettings, value824) == 0x824);
static_assert(offsetof(PdfSettings, value928) == 0x928);
static_assert(offsetof(PdfSettings, value92c) == 0x92c);
static_assert(offsetof(PdfSettings, switchA36) == 0xa36);
static_assert(offsetof(PdfSettings, nameIndex) == 0xa38);
static_assert(offsetof(PdfSettings, name) == 0xb3c);
static_assert(offsetof(PdfSettings, switch103c) == 0x103c);
static_assert(offsetof(PdfSettings, switch103f) == 0x103f);
static_assert(offsetof(PdfSettings, value1040) == 0x1040);
static_assert(offsetof(PdfSettings, flags1044) == 0x1044);
static_assert(offsetof(PdfSettings, flag1048) == 0x1048);
static_assert(offsetof(PdfSettings, impositionTemplatePath) == 0x1049);
static_assert(offsetof(PdfSettings, impositionSwitch) == 0x1449);

// A preset slot: two flags (both 1 in every default preset, 0 when empty),
// the preset's name and a copy of the block's settings.
template <class Block>
struct PresetSlot {
    uint8_t flag0;
    uint8_t flag1;
    uint8_t name[kTextFieldSize];
    uint8_t spare[2];
    Block settings;
};
static_assert(sizeof(PresetSlot<PpmlSettings>) == 5968);
static_assert(sizeof(PresetSlot<VpsSettings>) == 4940);
static_assert(sizeof(PresetSlot<PdfSettings>) == 5456);
static_assert(offsetof(PresetSlot<VpsSettings>, settings) == 260);

struct DriverSettings {
    PrefsRecordHeader header;                // "Vespren", version 180
    uint8_t unused37[11];
    int16_t value48;                         // not read
    uint8_t value50;                         // not read
    uint8_t unused51;
    int32_t pageSetMode;                     // PageSetMode
    int32_t pageSetCount;                    // page sets per job for modes 2, 3 and 5
    uint8_t rollBackAfterBatch;              // 1: roll the merge back and keep the document open; 0: close and reopen
    uint8_t unused61[3];
    uint8_t naming1247Switch;                // 1247 P 608; not read
    uint8_t unused65[3];
    int32_t value68;                         // not read
    uint8_t unused72[4];
    uint8_t naming1249Switch;                // 1249 P 608; not read
    uint8_t value77;                         // not read
    uint8_t unused78[2];
    int32_t value80;                         // 1249 P 656 (1 to 3); not read
    uint8_t unused84[4];
    uint8_t imageCache;                      // PostScript insertion adds its image-cache block when on
    uint8_t value89;                         // not read
    uint8_t resolutionName[kTextFieldSize];  // 1249 P 648; not read
    uint8_t unused346[2];
    PpmlSettings ppml;
    uint8_t ppmlPresetName[kTextFieldSize];
    PresetSlot<PpmlSettings> ppmlPresets[kPresetSlotCount];
    VpsSettings vps;
    uint8_t vpsPresetName[kTextFieldSize];
    PresetSlot<VpsSettings> vpsPresets[kPresetSlotCount];
    PdfSettings pdf;
    uint8_t pdfPresetName[kTextFieldSize];
    PresetSlot<PdfSettings> pdfPresets[kPresetSlotCount];
};

#pragma pack(pop)

static_assert(sizeof(DriverSettings) == 834'900);
static_assert(offsetof(DriverSettings, value48) == 48);
static_assert(offsetof(DriverSettings, value50) == 50);
static_assert(offsetof(DriverSettings, pageSetMode) == 0x34);
static_assert(offsetof(DriverSettings, pageSetCount) == 0x38);
static_assert(offsetof(DriverSettings, rollBackAfterBatch) == 0x3c);
static_assert(offsetof(DriverSettings, naming1247Switch) == 0x40);
static_assert(offsetof(DriverSettings, value68) == 0x44);
static_assert(offsetof(DriverSettings, naming1249Switch) == 0x4c);
static_assert(offsetof(DriverSettings, value77) == 0x4d);
static_assert(offsetof(DriverSettings, value80) == 0x50);
static_assert(offsetof(DriverSettings, imageCache) == 0x58);
static_assert(offsetof(DriverSettings, value89) == 0x59);
static_assert(offsetof(DriverSettings, resolutionName) == 0x5a);
static_assert(offsetof(DriverSettings, ppml) == 348);
static_assert(offsetof(DriverSettings, ppmlPresetName) == 6056);
static_assert(offsetof(DriverSettings, ppmlPresets) == 6312);
static_assert(offsetof(DriverSettings, vps) == 304'712);
static_assert(offsetof(DriverSettings, vpsPresetName) == 309'392);
static_assert(offsetof(DriverSettings, vpsPresets) == 309'648);
static_assert(offsetof(DriverSettings, pdf) == 556'648);
static_assert(offsetof(DriverSettings, pdfPresetName) == 561'844);
static_assert(offsetof(DriverSettings, pdfPresets) == 562'100);

// The record of this host session.
DriverSettings& Settings();

// Fills the whole record with its defaults; returns 0.
int16_t DefaultPrefs();

}  // namespace vespren
