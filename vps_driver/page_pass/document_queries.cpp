/*
 * Answers questions about the job's merge document, found through the database and UID in the
 * job's `documentRef`. Each query instantiates the document anew through QueryJobDocument and
 * holds it in an InterfacePtr. Whole-document sizes come from the workspace's page set-up, and a
 * single page's size from its layout bounds. Both are turned into 16.16 by PointsToFixed. The base
 * name prefers an automated job's stored name over the document file's name.
 */
#include "page_pass/document_queries.h"

#include <optional>

#include "common/export_settings.h"
#include "common/pstring.h"
#include "host/file_utils.h"
#include "host/host_ids.h"
#include "host/id_file.h"
#include "host/page_item_utils.h"
#include "host/script_args.h"
#include "host/page_list.h"
#include "host/session.h"
#include "job/driver_job.h"

namespace vespren {
namespace {

// A null database here makes every query below give its empty answer: 0 pages, false, or an empty
// name.
host::IDataBase* JobDatabase() { return static_cast<host::IDataBase*>(Job().documentRef.database); }

// The document's file: the one it is saved to, else the one it was read from.
const host::IDFile* JobDocumentFile() {
    host::IDataBase* database = JobDatabase();
    if (database == nullptr) return nullptr;
    const host::IDFile* file = database->GetSysFile();
    return file != nullptr ? file : database->GetReadOnlySysFile();
}

}  // namespace

host::IDocument* QueryJobDocument() {
    host::IDataBase* database = JobDatabase();
    if (database == nullptr) return nullptr;
    // The UID stored in `documentRef` is instantiated in the job's own database as an IDocument.
    return static_cast<host::IDocument*>(
        database->Instantiate(host::UID(Job().documentRef.uid), host::IID_IDOCUMENT));
}

int32_t GetDocumentPageCount() {
    host::InterfacePtr<host::IDocument> document(QueryJobDocument());
    if (!document) return 0;
    host::InterfacePtr<host::IPageList> pages(document.get(), host::IID_IPAGELIST);
    return pages ? pages->GetPageCount() : 0;
}

bool GetDocumentPageSizePoints(host::PMPoint& size) {
    host::InterfacePtr<host::IDocument> document(QueryJobDocument());
    if (!document) return false;
    // The size is the document-wide page set-up in its workspace, not any single page's bounds.
    const host::UIDRef workspace = document->GetDocWorkSpace();
    host::InterfacePtr<host::IPageSetupPrefs> setup(workspace, host::IID_IPAGESETUPPREFS);
    if (!setup) return false;
    size = setup->GetPageSize();
    return true;
}

bool GetDocumentPageSize(int32_t* width, int32_t* height) {
    host::PMPoint size;
    if (!GetDocumentPageSizePoints(size)) return false;
    // A side that does not fit 16.16 gives an empty optional; both are checked before either
    // output is written. For example, 612 points becomes 612 × 65536 = 40108032.
    const std::optional<int32_t> fixedWidth = PointsToFixed(size.x);
    const std::optional<int32_t> fixedHeight = PointsToFixed(size.y);
    if (!fixedWidth || !fixedHeight) return false;
    if (width != nullptr) *width = *fixedWidth;
    if (height != nullptr) *height = *fixedHeight;
    return true;
}

bool GetDocumentPageSizeAt(int32_t index, int32_t* width, int32_t* height) {
    host::InterfacePtr<host::IDocument> document(QueryJobDocument());
    host::InterfacePtr<host::IPageList> pages(document.get(), host::IID_IPAGELIST);
    host::InterfacePtr<host::ILayoutUtils> layout(
        static_cast<host::ILayoutUtils*>(host::UtilsBoss::QueryUtils(host::IID_ILAYOUTUTILS)));
    // The index is checked against the page count before GetNthPageUID is asked, so a negative or
    // too-large index gives false.
    if (!pages || !layout || index < 0 || index >= pages->GetPageCount()) return false;
    const host::PMRect box =
        layout->GetPageBounds(host::UIDRef(JobDatabase(), pages->GetNthPageUID(index)), host::PMMatrix{}, 1);
    const std::optional<int32_t> fixedWidth = PointsToFixed(box.Width());
    const std::optional<int32_t> fixedHeight = PointsToFixed(box.Height());
    // Unlike GetDocumentPageSize, this also rejects a zero or negative width or height.
    if (!fixedWidth || !fixedHeight || *fixedWidth <= 0 || *fixedHeight <= 0) return false;
    if (width != nullptr) *width = *fixedWidth;
    if (height != nullptr) *height = *fixedHeight;
    return true;
}

host::PMString GetJobBaseName() {
    const DriverJob& job = Job();
    const host::IDFile* file = JobDocumentFile();
    // Without a document file, even an automated job's stored name is not returned.
    if (file == nullptr) return host::PMString();
    // Only this job's own naming counts: `jobName` still holds the previous
    // job's name until the job start stores the new one.
    if (job.automated != 0 && job.baseJobName[0] != 0) return host::PMString(PStrView(job.baseJobName));
    host::PMString name = host::FileUtils::GetBaseFileName(*file);
    // The file's base name is marked non-translatable, so it is used exactly as it stands.
    name.SetTranslatable(false);
    return name;
}

}  // namespace vespren
