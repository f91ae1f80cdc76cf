// The options the merge plug-in pushes before a job: PPML options (1215),
// VPS and PDF options (1245), naming and preset (1247, and 1249 with the
// image cache and resolution). Every argument is a pointer that may be null:
// a null argument leaves its field alone. Each message saves the settings.
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "common/export_settings.h"
#include "common/file_layer.h"
#include "common/prefs_file.h"
#include "common/pstring.h"
#include "report/points_text.h"
#include "common/text_conversion.h"
#include "job/driver_job.h"
#include "settings/driver_settings.h"
#include "host/file_utils.h"
#include "work_files/imposition_folders.h"
#include "messages/inbound_messages.h"

namespace vespren {
namespace {

// Below this a paper side counts as zero (points).
constexpr double kZeroSide = 1e-8;
// 1245's page-set count -1: a fixed count of 1,000.
constexpr int32_t kFixedCountRequest = -1;
// Bytes of a 1,024-byte path field that text may use: the rest is the terminator.
constexpr size_t kPathTextBytes = kPathFieldSize - 1;

// Indexed by ApplyPaper's selectionKey: 0 when the paper follows the document size, 1 for the
// document size with bleed, 2 for a custom size.
constexpr const char* kPaperSelectionKeys[] = {
    "0x10FD00kTGPDPPMLDialogSetupPanelPaperSelectionSizePopupItem1Key",
    "0x10FD00kTGPDPPMLDialogSetupPanelPaperSelectionSizePopupItem2Key",
    "0x10FD00kTGPDPPMLDialogSetupPanelPaperSelectionSizePopupItem18Key",
};
// Index 0 when 1215 names no reusable-objects folder and 1 when it names one. The same choice sets
// reusableDestinationIndex to 1 or 2.
constexpr const char* kReusableDestinationKeys[] = {
    "0x10FD00kTGPDPPMLDialogZipPanelReusableObjectsDestinationPopupItem1Key",
    "0x10FD00kTGPDPPMLDialogZipPanelReusableObjectsDestinationPopupItem2Key",
};
// Indexed by elementsFormat minus one, so only formats 1 and 2 have a key.
constexpr const char* kElementsFormatKeys[] = {
    "0x10FD00kTGPDPPMLDialogOutputPanelPPMLElementsFormatPopupItem1Key",
    "0x10FD00kTGPDPPMLDialogOutputPanelPPMLElementsFormatPopupItem2Key",
};
// Completed with the choice number and "Key": choice 3, for example, gives this text followed by
// "3Key". Only choices 1 to 3 are built.
constexpr const char* kElementsOpiKeyStart = "0x10FD00kTGPDPPMLDialogOutputPanelPPMLElementsOPIPopupItem";
// Built the same way as the OPI key, from optimiserChoice 1 to 3.
constexpr const char* kOptimiserChoiceKeyStart = "0x10FD00kTGPDPPMLDialogOptionsPanelPerformancePlenwisePopupItem";
// Indexed by the resolution choice minus one: choice 2 stores "[Medium Resolution]" as a PString.
constexpr const char* kResolutionNames[] = {"[Low Resolution]", "[Medium Resolution]", "[High Resolution]"};

// Turns a message table's byte offset into a pointer slot: offset 584 is slot 0 and each slot is 8
// bytes, so 632 is slot 6. A null params makes every argument read as absent, so a handler then
// changes nothing but still writes the settings.
template <class T>
const T* Arg(const ParamRecord* params, size_t offset) {
    if (params == nullptr) return nullptr;
    return static_cast<const T*>(params->pointers[(offset - 584) / 8]);
}

// Both bounds are inclusive: InRange(3, 1, 3) is true.
bool InRange(int32_t value, int32_t low, int32_t high) { return value >= low && value <= high; }

// A string key's translation into a 256-byte PString field.
void StoreTranslation(uint8_t* field, const std::string& key) {
    host::PMString text(key, true);
    text.Translate();
    // The field gets the translated text, not the key, converted with kTextFieldSize as the field
    // size.
    PMStringToPString(text, field, static_cast<int32_t>(kTextFieldSize));
}

// Copies `text` into a 1,024-byte field, cut on a character boundary so that
// the terminator always fits.
void StorePath(char* field, std::string_view text) {
    // Utf8CutLength gives a length of at most 1,023 bytes that does not split a UTF-8 character. A
    // 1,030-byte path keeps at most 1,023 bytes, and the terminator goes at that index.
    const size_t length = Utf8CutLength(text, kPathTextBytes);
    std::memcpy(field, text.data(), length);
    field[length] = '\0';
}

// A folder for the next job: the text with one directory separator at its
// end. A cut keeps room for the separator.
void StoreFolder(char* field, std::string_view folder) {
    const char separator = DirectorySeparator();
    // A folder that already ends in the separator is stored as it is, so it never gets a second
    // one.
    if (!folder.empty() && folder.back() == separator) {
        StorePath(field, folder);
        return;
    }
    // The limit is one byte lower than StorePath's. For a long folder the length is at most 1,022,
    // so the separator lands at index 1,022 at most and the terminator at 1,023, the field's last
    // byte.
    const size_t length = Utf8CutLength(folder, kPathTextBytes - 1);
    std::memcpy(field, folder.data(), length);
    field[length] = separator;
    field[length + 1] = '\0';
}

void StorePString(uint8_t* field, const uint8_t* text) { PStrCopy(field, text); }

// The page-set count of 1215, 1247 and 1249 (and 1245 with its -1): 0 means
// all page sets, a positive count "Specify". A count below 1 would leave the
// job planning empty ranges for ever, so any other value is ignored.
void ApplyPageSetsPerJob(const int32_t* count, bool allowFixedThousand) {
    // A null count leaves both the mode and the stored count as they were.
    if (count == nullptr) return;
    DriverSettings& s = Settings();
    if (*count == 0) {
        s.pageSetMode = kPageSetsAll;
    } else if (*count == kFixedCountRequest && allowFixedThousand) {
        s.pageSetMode = kPageSetsFixedThousand;
        s.pageSetCount = kFixedPageSetCount;
    } else if (*count > 0) {
        s.pageSetCount = *count;
        s.pageSetMode = kPageSetsSpecify;
    }
}

void ApplySubset(const char* subset) {
    // An empty or null subset text changes nothing; in particular it does not turn Subset back
    // into Specify.
    if (subset == nullptr || subset[0] == '\0') return;
    // Every handler calls this right after ApplyPageSetsPerJob, so a count just taken as Specify
    // becomes Subset when subset text comes with it. All and the fixed count stay as they are.
    if (Settings().pageSetMode == kPageSetsSpecify) Settings().pageSetMode = kPageSetsSubset;
}

void ApplyJobFolder(const char* folder) {
    // An empty folder keeps the job folder already stored.
    if (folder == nullptr || folder[0] == '\0') return;
    StoreFolder(Job().jobFolderPath, folder);
}

void ApplyBaseJobName(const uint8_t* name) {
    // There is no empty check here, so a length-0 PString is copied too, unlike thirdJobName in
    // HandleNamingOptions.
    if (name != nullptr) StorePString(Job().baseJobName, name);
}

void ApplyResolution(const int32_t* choice, uint8_t* field) {
    // A choice outside 1 to 3 leaves the stored name; the check is also what keeps the index into
    // kResolutionNames valid.
    if (choice == nullptr || !InRange(*choice, 1, 3)) return;
    PStrFromCStr(field, kResolutionNames[*choice - 1]);
}

template <class T>
void ApplyValue(const T* value, T& field) {
    if (value != nullptr) field = *value;
}

void ApplyPaper(PpmlSettings& ppml, const double* width, const double* height) {
    // Both sides are needed: with only one given, the paper stays as it was.
    if (width == nullptr || height == nullptr) return;
    int selectionKey = 0;
    // Either side under 1e-8 points selects the document size, and the bleed stored at that moment
    // picks with or without bleed. HandlePpmlOptions applies its bleed argument first, so a new
    // bleed counts here.
    if (std::fabs(*width) < kZeroSide || std::fabs(*height) < kZeroSide) {
        ppml.paperWidth = 0;
        ppml.paperHeight = 0;
        StorePointsText(ppml.paperWidthText, 0);
        StorePointsText(ppml.paperHeightText, 0);
        ppml.paperSelection = ppml.bleed != 0 ? kPaperDocumentSizeWithBleed : kPaperDocumentSize;
        selectionKey = ppml.bleed != 0 ? 1 : 0;
    } else {
        // A size the record cannot hold is not taken: the stored one stays.
        const std::optional<int32_t> fixedWidth = PointsToFixed(*width);
        const std::optional<int32_t> fixedHeight = PointsToFixed(*height);
        // Both conversions are checked before any field is written, so a failing height cannot
        // leave a new width beside the old height.
        if (!fixedWidth || !fixedHeight) return;
        ppml.paperWidth = *fixedWidth;
        ppml.paperHeight = *fixedHeight;
        StorePointsText(ppml.paperWidthText, *width);
        StorePointsText(ppml.paperHeightText, *height);
        ppml.paperSelection = kPaperCustomSize;
        selectionKey = 2;
    }
    // The selection text follows the same case as paperSelection, through selectionKey.
    StoreTranslation(ppml.paperSelectionText, kPaperSelectionKeys[selectionKey]);
}

// The imposition template: empty clears it; a rooted path is kept as given;
// anything else names a file in the "Imposition" folder.
void ApplyImpositionTemplate(PdfSettings& pdf, const char* path) {
    if (path == nullptr) return;
    const std::string_view text(path);
    // Only the first byte is set, which is enough for the field to read as empty text.
    if (text.empty()) {
        pdf.impositionTemplatePath[0] = '\0';
        return;
    }
    if (IsDriveLetterPath(text, nullptr) == 1) {
        StorePath(pdf.impositionTemplatePath, text);
        return;
    }
    // A relative name is joined to the Imposition folder and stored as the full UTF-8 path, cut by
    // StorePath like any other.
    host::IDFile file;
    GetImpositionFolder(&file);
    host::FileUtils::AppendPath(&file, host::PMString(text));
    StorePath(pdf.impositionTemplatePath, host::FileUtils::IDFileToPMString(file).GetUTF8String());
}

}  // namespace

// Reads argument offsets 584 to 744. Order matters in one place: bleed is applied before the
// paper, so ApplyPaper sees the new bleed. The result is always 0, even when every argument was
// absent or out of range.
int16_t HandlePpmlOptions(const ParamRecord* params) {
    DriverSettings& s = Settings();
    PpmlSettings& ppml = s.ppml;
    ApplyBaseJobName(Arg<uint8_t>(params, 584));
    ApplyPageSetsPerJob(Arg<int32_t>(params, 592), false);
    ApplySubset(Arg<char>(params, 600));
    if (const auto* bleed = Arg<double>(params, 624)) {
        if (const std::optional<int32_t> fixed = PointsToFixed(*bleed)) {
            ppml.bleed = *fixed;
            StorePointsText(ppml.bleedText, *bleed);
        }
    }
    ApplyPaper(ppml, Arg<double>(params, 608), Arg<double>(params, 616));
    ApplyValue(Arg<uint8_t>(params, 632), ppml.switch514);
    ApplyValue(Arg<uint8_t>(params, 640), ppml.switch515);
    ApplyValue(Arg<uint8_t>(params, 648), ppml.switchB3e);
    // An empty name sets nameIndex to 1 and keeps the stored name; a non-empty one is stored and
    // sets index 3.
    if (const auto* name = Arg<uint8_t>(params, 656)) {
        if (name[0] != 0) {
            StorePString(ppml.name, name);
            ppml.nameIndex = 3;
        } else {
            ppml.nameIndex = 1;
        }
    }
    ApplyJobFolder(Arg<char>(params, 664));
    if (const auto* folder = Arg<char>(params, 672)) {
        // An empty folder sets index 1 and the first key but keeps the folder text stored before.
        const bool set = folder[0] != '\0';
        if (set) StoreFolder(ppml.reusableFolder, folder);
        ppml.reusableDestinationIndex = set ? 2 : 1;
        StoreTranslation(ppml.reusableDestinationText, kReusableDestinationKeys[set ? 1 : 0]);
    }
    ApplyValue(Arg<uint8_t>(params, 680), ppml.switch1648);
    ApplyValue(Arg<uint8_t>(params, 688), ppml.switch1649);
    // A format outside 1 to 2 is ignored and leaves both the number and its text.
    if (const auto* format = Arg<int32_t>(params, 696); format != nullptr && InRange(*format, 1, 2)) {
        ppml.elementsFormat = *format;
        StoreTranslation(ppml.elementsFormatText, kElementsFormatKeys[*format - 1]);
    }
    if (const auto* opi = Arg<int32_t>(params, 704); opi != nullptr && InRange(*opi, 1, 3)) {
        ppml.elementsOpi = *opi;
        StoreTranslation(ppml.elementsOpiText, std::string(kElementsOpiKeyStart) + std::to_string(*opi) + "Key");
    }
    if (const auto* value = Arg<int32_t>(params, 712); value != nullptr && InRange(*value, 1, 2))
        ppml.value928 = *value;
    if (const auto* value = Arg<int32_t>(params, 720); value != nullptr && InRange(*value, 1, 3))
        ppml.value92c = *value;
    ApplyResolution(Arg<int32_t>(params, 728), ppml.resolutionName);
    ApplyValue(Arg<uint8_t>(params, 736), ppml.switchA31);
    if (const auto* choice = Arg<int32_t>(params, 744); choice != nullptr && InRange(*choice, 1, 3)) {
        ppml.optimiserChoice = *choice;
        StoreTranslation(ppml.optimiserChoiceText,
                         std::string(kOptimiserChoiceKeyStart) + std::to_string(*choice) + "Key");
    }
    // Settings are written on every call, whether or not any argument changed them.
    WritePrefs();
    return 0;
}

// Reads offsets 584 to 680. Here 592 may also be -1, which selects the fixed count
// kFixedPageSetCount.
int16_t HandleVpsOptions(const ParamRecord* params) {
    PdfSettings& pdf = Settings().pdf;
    ApplyBaseJobName(Arg<uint8_t>(params, 584));
    ApplyPageSetsPerJob(Arg<int32_t>(params, 592), true);
    ApplySubset(Arg<char>(params, 600));
    ApplyValue(Arg<uint8_t>(params, 608), pdf.switch103c);
    // pdf.value92c is taken as given, while 1215's ppml.value92c must lie in 1 to 3.
    if (const auto* value = Arg<int32_t>(params, 616)) pdf.value92c = *value;
    // The second name is copied even when empty, as 1247 and 1249 do with their argument at 616.
    if (const auto* name = Arg<uint8_t>(params, 624)) StorePString(Job().secondJobName, name);
    ApplyValue(Arg<uint8_t>(params, 632), pdf.switchA36);
    if (const auto* name = Arg<uint8_t>(params, 640)) {
        if (name[0] != 0) {
            StorePString(pdf.name, name);
            pdf.nameIndex = 3;
        } else {
            pdf.nameIndex = 1;
        }
    }
    ApplyJobFolder(Arg<char>(params, 648));
    ApplyValue(Arg<uint8_t>(params, 656), pdf.switch103d);
    ApplyValue(Arg<uint8_t>(params, 664), pdf.switch103f);
    // Only the second byte of flags1044 is set here.
    ApplyValue(Arg<uint8_t>(params, 672), pdf.flags1044[1]);
    ApplyImpositionTemplate(pdf, Arg<char>(params, 680));
    WritePrefs();
    return 0;
}

// 1247 and 1249 share offsets 584 to 632; only 1249 also reads 640 to 656.
int16_t HandleNamingOptions(const ParamRecord* params, bool withCacheAndResolution) {
    DriverSettings& s = Settings();
    ApplyBaseJobName(Arg<uint8_t>(params, 584));
    ApplyPageSetsPerJob(Arg<int32_t>(params, 592), false);
    ApplySubset(Arg<char>(params, 600));
    // The byte at 608 goes to a separate setting for each message, so 1247 and 1249 keep their own
    // values.
    ApplyValue(Arg<uint8_t>(params, 608), withCacheAndResolution ? s.naming1249Switch : s.naming1247Switch);
    if (const auto* name = Arg<uint8_t>(params, 616)) StorePString(Job().secondJobName, name);
    // An empty third name leaves the stored one, unlike the second name just above.
    if (const auto* name = Arg<uint8_t>(params, 624); name != nullptr && name[0] != 0)
        StorePString(Job().thirdJobName, name);
    ApplyJobFolder(Arg<char>(params, 632));
    if (withCacheAndResolution) {
        ApplyValue(Arg<uint8_t>(params, 640), s.imageCache);
        ApplyResolution(Arg<int32_t>(params, 648), s.resolutionName);
        if (const auto* value = Arg<int32_t>(params, 656); value != nullptr && InRange(*value, 1, 3))
            s.value80 = *value;
    }
    WritePrefs();
    return 0;
}

}  // namespace vespren
