#include "job/job_stubs.h"

#include <cmath>
#include <cstring>

#include "common/memory_runtime.h"
#include "common/path_block.h"
#include "common/pstring.h"
#include "job/driver_job.h"
#include "host/file_utils.h"
#include "host/page_list.h"
#include "host/host_ids.h"
#include "host/id_file.h"
#include "host/session.h"
#include "messages/outbound_messages.h"

namespace vespren {
namespace {

int64_t gPagePassPages = 0;

host::IDataBase* JobDatabase() { return static_cast<host::IDataBase*>(Job().documentRef.database); }

// The document's file: the one it is saved to, else the one it was read from.
const host::IDFile* JobDocumentFile() {
    host::IDataBase* database = JobDatabase();
    if (database == nullptr) return nullptr;
    const host::IDFile* file = database->GetSysFile();
    return file != nullptr ? file : database->GetReadOnlySysFile();
}

int32_t ToFixed(double points) { return static_cast<int32_t>(std::floor(points * 65536.0 + 0.5)); }

}  // namespace

host::IDocument* QueryJobDocument() {
    host::IDataBase* database = JobDatabase();
    if (database == nullptr) return nullptr;
    return static_cast<host::IDocument*>(
        database->Instantiate(host::UID(Job().documentRef.uid), host::IID_IDOCUMENT));
}

int32_t GetDocumentPageCount() {
    host::InterfacePtr<host::IDocument> document(QueryJobDocument());
    if (!document) return 0;
    host::InterfacePtr<host::IPageList> pages(document.get(), host::IID_IPAGELIST);
    return pages ? pages->GetPageCount() : 0;
}

bool GetDocumentPageSize(int32_t* width, int32_t* height) {
    host::InterfacePtr<host::IDocument> document(QueryJobDocument());
    if (!document) return false;
    const host::UIDRef workspace = document->GetDocWorkSpace();
    host::InterfacePtr<host::IPageSetupPrefs> setup(workspace, host::IID_IPAGESETUPPREFS);
    if (!setup) return false;
    const host::PMPoint size = setup->GetPageSize();
    if (width != nullptr) *width = ToFixed(size.x);
    if (height != nullptr) *height = ToFixed(size.y);
    return true;
}

host::PMString GetJobBaseName() {
    const DriverJob& job = Job();
    const host::IDFile* file = JobDocumentFile();
    if (file == nullptr) return host::PMString();
    // Only this job's own naming counts: `jobName` still holds the previous
    // job's name until the job start stores the new one.
    if (job.automated != 0 && job.baseJobName[0] != 0) return host::PMString(PStrView(job.baseJobName));
    host::PMString name = host::FileUtils::GetBaseFileName(*file);
    name.SetTranslatable(false);
    return name;
}

void SaveExportPrefs() {}
void RestoreExportPrefs() {}

bool RunPagePass() {
    DriverJob& job = Job();
    if (job.passPages == nullptr) return job.cancelRequested == 0;
    const int32_t count = static_cast<int32_t>(BlockSize(job.passPages) / sizeof(int32_t));
    for (int32_t i = 0; i < count && job.cancelRequested == 0; ++i) {
        int32_t entry = 0;
        std::memcpy(&entry, static_cast<const uint8_t*>(job.passPages) + static_cast<size_t>(i) * sizeof entry,
                    sizeof entry);
        int32_t values[4] = {};
        SendPageInfo(entry, values);
        ++gPagePassPages;
    }
    return job.cancelRequested == 0;
}

int64_t PagePassPageCount() { return gPagePassPages; }

}  // namespace vespren
