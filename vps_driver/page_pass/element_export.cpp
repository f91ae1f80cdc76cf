/*
 * Makes one element file per call and enters it in the job's element table. ExportToNewFile names
 * a new file of the picture or run kind, gathers the chosen items into a reused list and has
 * RunHostExport write the page with only those items drawn. ExportElement and ExportElementInto
 * wrap it: on failure they mark the job for cancelling and add a line to the job's error report,
 * then record the path either way. ReadyFileServesAsElement and CopyItemFileAsElement let an
 * existing file stand in for an export, copied by the host instead.
 */
#include "page_pass/element_export.h"

#include <string>
#include <string_view>
#include <vector>

#include "common/file_layer.h"
#include "common/hooks_active.h"
#include "common/page_item_helpers.h"
#include "common/path_block.h"
#include "common/pstring.h"
#include "host/file_utils.h"
#include "job/driver_job.h"
#include "job/job_tables.h"
#include "report/report_lists.h"
#include "work_files/element_names.h"

namespace vespren {
namespace {

// A null path is reported under an empty file name rather than skipped.
void NoteFailedElement(const char* path) {
    char name[kPStringFieldSize];
    GetPathFileName(name, sizeof name, path != nullptr ? path : "");
    std::string line = "Element file ";
    line.append(name).append(" could not be written; the job was stopped.");
    AppendReportLine(Job().errorList, line);
}

// Bit 1 is ORed in, so any bits the caller already set survive; the report line is written even
// when `cancel` is null.
void Fail(const char* path, uint8_t* cancel) {
    if (cancel != nullptr) *cancel |= 1;
    NoteFailedElement(path);
}

// Exports the items into a new element file of the kind, whose path goes to
// `path`. False when the export failed.
bool ExportToNewFile(int32_t pageIndex, const host::UIDList& items, int32_t first, int32_t last, bool picture,
                     PathOwner& path) {
    // The path is named before the export runs, so a failed export still has a name to report and
    // enter.
    MakeElementFileName(path.holder(), picture ? kPictureElement : kRunElement);
    // A null path becomes an empty view, so both conversions below always get a valid string.
    const std::string_view utf8 = path.c_str() != nullptr ? path.c_str() : "";
    host::PMString text;
    UTF8PathToPMString(&text, utf8.data());
    // An ASCII path comes back from the host's string as it went in.
    const host::IDFile file =
        IsAsciiText(utf8) ? host::IDFile(std::string(utf8)) : host::FileUtils::PMStringToSysFile(text);

    // The one-page list lives in this frame; the hook state points at it only while RunHostExport
    // runs.
    const int32_t pages[1] = {pageIndex};
    const PageIndexList pageList{pages, 1};
    // Exports never nest: the list works in room kept from the last export.
    static std::vector<host::UID> elementRoom;
    BorrowedUIDList borrowedElement(items.GetDataBase(), elementRoom);
    host::UIDList& element = borrowedElement.list();
    // Only what lands in `element` is drawn: the draw hook suppresses every other item on the
    // page.
    CollectDescendantsOnce(items, first, last, element);
    const DriverJob& job = Job();
    int16_t result = 0;
    ExportHookState& state = HookState();
    // `text` is local, so the pointer is cleared right after the export; a hook reading it later
    // would reach a dead frame.
    state.outputFileName = &text;
    RunHostExport(host::UIDRef(static_cast<host::IDataBase*>(job.documentRef.database),
                               host::UID(job.documentRef.uid)),
                  &pageList, &element, job.pdfElements != 0, file, &result);
    state.outputFileName = nullptr;
    // RunHostExport only ORs bits into `result`, so 0 here means no step reported failure.
    return result == 0;
}

}  // namespace

constinit ExportHookState gHookState;

bool ExportElement(int32_t pageIndex, const host::UIDList& items, int32_t first, int32_t last, bool picture,
                   int32_t pageEntry, int32_t* elementIndex, uint8_t* cancel) {
    // With an empty range nothing is exported or entered, and the caller's `elementIndex` is left
    // untouched.
    if (last < first) return false;
    PathOwner path;
    if (!ExportToNewFile(pageIndex, items, first, last, picture, path)) Fail(path.c_str(), cancel);
    // The entry is added even when the export failed; the failure is carried by `cancel` and the
    // report line, and the call still returns true.
    AddElementEntryTaking(pageEntry, path.holder(), -1, elementIndex, 0, 0);
    return true;
}

bool ExportElementInto(int32_t pageIndex, const host::UIDList& items, int32_t itemIndex, int32_t elementIndex,
                       uint8_t* cancel) {
    // An index outside the element table is rejected before any file is made.
    if (elementIndex < 0 || elementIndex >= Elements().Count()) return false;
    PathOwner path;
    // Exports the single item `itemIndex`, always as a picture element.
    const bool made = ExportToNewFile(pageIndex, items, itemIndex, itemIndex, true, path);
    if (!made) Fail(path.c_str(), cancel);
    // The entry's path is replaced even after a failed export, while the return value reports the
    // failure.
    SetPath(&Elements().entries[static_cast<size_t>(elementIndex)].elementPath, path.c_str());
    return made;
}

bool ReadyFileServesAsElement(const char* path) {
    if (Job().pdfElements == 0) return true;
    static constexpr std::string_view kPdfSignature = "%PDF-";
    char head[kPdfSignature.size()] = {};
    auto count = static_cast<int32_t>(sizeof head);
    int16_t descriptor = -1;
    // The open's result code is passed on to the read, and the file qualifies only if the code is
    // still kFileOk afterwards and the first five bytes are "%PDF-".
    FileResultCode code = FileOpen(path, kOpenReadOnly, &descriptor, nullptr, kFileOk);
    code = FileRead(descriptor, head, &count, nullptr, code);
    // The file is closed only if the open handed back a descriptor.
    if (descriptor >= 0) FileClose(descriptor);
    return code == kFileOk && std::string_view(head, sizeof head) == kPdfSignature;
}

void CopyItemFileAsElement(const char* sourcePath, int32_t pageEntry, int32_t* elementIndex, uint8_t* cancel) {
    PathOwner path;
    MakeElementFileName(path.holder(), kPictureElement);
    // The host's copy: a whole-file copy needs none of the driver's large
    // copy buffer, whose size follows the machine's free memory.
    if (path.c_str() == nullptr || sourcePath == nullptr ||
        !host::FileUtils::CopyFileW(host::IDFile(sourcePath), host::IDFile(path.c_str())))
        Fail(path.c_str(), cancel);
    // As with an export, the entry is added even when the copy failed.
    AddElementEntryTaking(pageEntry, path.holder(), -1, elementIndex, 0, 0);
}

}  // namespace vespren
