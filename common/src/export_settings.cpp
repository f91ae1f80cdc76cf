/*
 * Turns an export's options into a workspace export-preferences command, PDF or EPS, run through
 * the host's command utilities. Each path copies the workspace's current preferences into the
 * command's data, overrides bleeds, font embedding and omission choices, and executes it. The EPS
 * path also sets a page range and a flattener style found by name. JobExportOptions holds the
 * job-wide options that the single-page ApplyExportOptions reads, while ApplyPageExportPrefs takes
 * every value as an argument.
 */
#include "common/export_settings.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <string>

#include "common/text_conversion.h"
#include "host/cmd_utils.h"
#include "host/export_prefs.h"
#include "host/host_ids.h"
#include "host/session.h"

namespace {

// Bleeds this close to 0 count as none.
constexpr double kZeroBleedTolerance = 1e-8;

bool AllZero(double a, double b, double c, double d) {
    // Chooses between the two bleed-usage values below: 0, 5e-9, 0, 0 counts as all zero, while
    // any side at 1e-7 does not.
    return std::fabs(a) <= kZeroBleedTolerance && std::fabs(b) <= kZeroBleedTolerance &&
           std::fabs(c) <= kZeroBleedTolerance && std::fabs(d) <= kZeroBleedTolerance;
}

host::InterfacePtr<host::IPMUnknown> QueryWorkspace() {
    host::ISession* session = host::GetExecutionContextSession();
    return host::InterfacePtr<host::IPMUnknown>(session != nullptr ? session->QueryWorkspace() : nullptr);
}

// "+1+3" for the pages 0 and 2. Set before every export of a page: a page
// or a few are written in place, without building a string.
host::PMString PageRangeText(std::span<const int32_t> pages) {
    constexpr size_t kEntryRoom = 12;  // '+' and an int32_t's number plus one
    char fixed[8 * kEntryRoom];
    std::string spill;
    char* text = fixed;
    // Up to eight pages fit the stack buffer; nine or more move to a heap string sized at 12
    // characters per page.
    if (pages.size() > sizeof(fixed) / kEntryRoom) {
        spill.resize(pages.size() * kEntryRoom);
        text = spill.data();
    }
    char* at = text;
    for (int32_t page : pages) {
        *at++ = '+';
        // Each number gets at most 11 characters after its '+', which the widest page + 1 fits;
        // page 4 is written as 5, so {4} gives "+5".
        at = std::to_chars(at, at + kEntryRoom - 1, int64_t{page} + 1).ptr;
    }
    return host::PMString(std::string_view(text, static_cast<size_t>(at - text)), false);
}

void ApplyPDF(const host::IPMUnknown* workspace, bool secondFlag, double top, double left, double bottom,
              double right, int16_t flagA, int16_t flagB) {
    host::InterfacePtr<host::IPDFExportPrefs> current(workspace, host::IID_IPDFEXPORTPREFS);
    host::InterfacePtr<host::ICommand> command(host::CmdUtils::CreateCommand(host::kSetPDFExportPrefsCmdBoss));
    host::InterfacePtr<host::IPDFExportPrefs> data(command.get(), host::IID_IPDFEXPORTPREFS);
    // If any piece is missing, nothing is applied and no error is reported.
    if (!current || !command || !data) return;
    // Starting from a copy keeps every preference not set below as the workspace has it.
    data->CopyPrefs(current.get());
    data->SetFontEmbedding(secondFlag ? 1 : 2);
    data->SetBleedTop(top);
    data->SetBleedBottom(bottom);
    data->SetBleedInside(left);
    data->SetBleedOutside(right);
    data->SetUseBleeds(AllZero(top, left, bottom, right) ? 2 : 1);
    data->SetIncludeSlug(2);
    data->SetOmitEPS(flagB != 0 ? 1 : 2);
    data->SetOmitPDF(flagA != 0 ? 1 : 2);
    // Bitmaps take the first value when either flag is set.
    data->SetOmitBitmaps(flagA != 0 || flagB != 0 ? 1 : 2);
    host::CmdUtils::ExecuteCommand(command.get());
}

host::UID FindFlattenerPresetIn(const host::IPMUnknown* workspace, const uint8_t* name) {
    host::InterfacePtr<host::IFlattenerStyleList> styles(workspace, host::IID_IFLATTENERSTYLELIST);
    if (!styles) return host::kInvalidUID;
    host::PMString text;
    PStringToPMString(text, name);
    text.SetTranslatable(false);
    const int32_t index = styles->FindByName(text);
    // No style of that name gives kInvalidUID, which SetFlattenerStyle later receives as it is.
    if (index == -1) return host::kInvalidUID;
    const host::UIDRef ref = styles->GetNthStyleRef(index);
    return ref != host::kInvalidUIDRef ? ref.GetUID() : host::kInvalidUID;
}

void ApplyEPS(const host::IPMUnknown* workspace, std::span<const int32_t> pages, bool secondFlag, double top,
              double left, double bottom, double right, int16_t flagA, int16_t flagB, int32_t epsSetting1,
              int32_t epsSetting2, FlattenerPresetLookup& flattener) {
    host::InterfacePtr<host::IEPSExportPrefs> current(workspace, host::IID_IEPSEXPORTPREFS);
    host::InterfacePtr<host::ICommand> command(host::CmdUtils::CreateCommand(host::kSetEPSExportPrefsCmdBoss));
    host::InterfacePtr<host::IEPSExportPrefs> data(command.get(), host::IID_IEPSEXPORTPREFSCMDDATA);
    if (!current || !command || !data) return;
    data->CopyPrefs(current.get());
    data->SetPageRangeFormat(4);
    data->SetColorSpace(16);
    data->SetFontEmbedding(secondFlag ? 27 : 29);
    data->SetBleedTop(top);
    data->SetBleedBottom(bottom);
    data->SetBleedInside(left);
    data->SetBleedOutside(right);
    data->SetBleedUsage(AllZero(top, left, bottom, right) ? 31 : 30);
    data->SetDataFormat(45);
    data->SetOmitEPS(flagB != 0 ? 46 : 47);
    data->SetOmitPDF(flagA != 0 ? 48 : 49);
    data->SetOmitBitmaps(flagA != 0 || flagB != 0 ? 25 : 26);
    data->SetPostScriptLevel(epsSetting1 == 1 ? 20 : 19);
    data->SetPreviewFormat(epsSetting2 == 1 ? 14 : epsSetting2 == 2 ? 12 : 13);
    // Looked up against the same workspace the preferences come from, reusing the lookup's cached
    // answer while it still holds.
    data->SetFlattenerStyle(flattener.Find(workspace));
    data->SetPageRange(PageRangeText(pages));
    host::CmdUtils::ExecuteCommand(command.get());
}

}  // namespace

ExportOptions& JobExportOptions() {
    // One instance per process, built on first call; every caller reads and writes the same
    // options.
    static ExportOptions options;
    return options;
}

host::UID FlattenerPresetLookup::Find(const host::IPMUnknown* workspace) {
    // name_ is read as a length-prefixed string whose first byte counts the bytes after it, so a
    // name of length 5 compares 6 bytes; a null name counts as length 0.
    const size_t length = name_ != nullptr ? static_cast<size_t>(name_[0]) + 1 : 0;
    // The cached preset is reused only for the same workspace and the same length and bytes; a
    // failed lookup (kInvalidUID) is cached too.
    if (!known_ || workspace != workspace_ || length != foundLength_ ||
        (length != 0 && std::memcmp(foundFor_, name_, length) != 0)) {
        preset_ = FindFlattenerPresetIn(workspace, name_);
        workspace_ = workspace;
        // The bytes are copied, not the pointer, so a caller that rewrites the same buffer still
        // gets a new search.
        if (length != 0) std::memcpy(foundFor_, name_, length);
        foundLength_ = length;
        known_ = true;
    }
    return preset_;
}

namespace {

void ApplyPrefs(std::span<const int32_t> pages, bool pdf, bool secondFlag, double bleedTop, double bleedLeft,
                double bleedBottom, double bleedRight, int16_t flagA, int16_t flagB, int32_t epsSetting1,
                int32_t epsSetting2, FlattenerPresetLookup& flattener) {
    host::InterfacePtr<host::IPMUnknown> workspace = QueryWorkspace();
    if (!workspace) return;
    // The PDF path uses neither the pages, the two EPS settings nor the flattener.
    if (pdf)
        ApplyPDF(workspace.get(), secondFlag, bleedTop, bleedLeft, bleedBottom, bleedRight, flagA, flagB);
    else
        ApplyEPS(workspace.get(), pages, secondFlag, bleedTop, bleedLeft, bleedBottom, bleedRight, flagA, flagB,
                 epsSetting1, epsSetting2, flattener);
}

}  // namespace

void ApplyPageExportPrefs(std::span<const int32_t> pages, bool pdf, bool secondFlag, double bleedTop, double bleedLeft,
                          double bleedBottom, double bleedRight, int16_t flagA, int16_t flagB, int32_t epsSetting1,
                          int32_t epsSetting2, const uint8_t* flattenerStyle) {
    // A fresh lookup for this one call, so its cache never outlives it.
    FlattenerPresetLookup flattener(flattenerStyle);
    ApplyPrefs(pages, pdf, secondFlag, bleedTop, bleedLeft, bleedBottom, bleedRight, flagA, flagB, epsSetting1,
               epsSetting2, flattener);
}

void ApplyExportOptions(int32_t page, bool secondFlag) {
    FlattenerPresetLookup flattener(JobExportOptions().flattenerStyle);
    // Also builds its lookup per call; a caller exporting many pages can pass its own to the
    // overload below to keep one cache.
    ApplyExportOptions(page, secondFlag, flattener);
}

void ApplyExportOptions(int32_t page, bool secondFlag, FlattenerPresetLookup& flattener) {
    const ExportOptions& o = JobExportOptions();
    const int32_t pages[1] = {page};
    flattener.Rename(o.flattenerStyle);
    ApplyPrefs(pages, o.pdf, secondFlag, FixedToPoints(o.bleedTop), FixedToPoints(o.bleedLeft),
               FixedToPoints(o.bleedBottom), FixedToPoints(o.bleedRight), o.flagA, o.flagB, o.epsSetting1,
               o.epsSetting2, flattener);
}

host::UID FindFlattenerPreset(const uint8_t* name) {
    host::InterfacePtr<host::IPMUnknown> workspace = QueryWorkspace();
    return FindFlattenerPresetIn(workspace.get(), name);
}
