// What the whole-job benchmarks share: the demo's job (the postcard with a
// photo per record and its merged address text, the optimiser's run, job
// files of 250 records packed into zip containers and delivered to a folder),
// run on a fresh host with Vespren in the process and the family's memory
// service, the merge plug-in's stand-in and Plenwise loaded.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "common/hooks_active.h"
#include "common/registration.h"
#include "driver_run_state.h"
#include "host/session.h"
#include "job/driver_job.h"
#include "job/job_holdings.h"
#include "kvn/merge_control.h"
#include "plugin_resources.h"
#include "settings/driver_settings.h"
#include "support/postcard_job.h"
#include "support/temp_folder.h"
#include "support/test_host.h"

namespace wholejob {

// Host time given per idle round; the driver asks for a pass every 50 ms.
constexpr uint64_t kIdleSliceMs = 100;

// Records per job file, as in the demo.
constexpr int64_t kRecordsPerJobFile = 250;

// The demo's job in `folder`: the postcard's merge document, `records` rows
// of data with their photos and logo (examples/make_postcard_data.py), the
// job description; the job folder is "out", the delivery folder
// "delivered". The job description's path, or "" when the data could not be
// made.
inline std::string WriteJobFiles(const std::string& folder, int64_t records) {
    if (!vdptest::PreparePostcardJob(folder, static_cast<int>(records))) return {};
    const std::string examples = std::string(VDP_SOURCE_DIR) + "/examples";
    std::error_code error;
    std::filesystem::copy_file(examples + "/fonts/VesprenMarks.ps", folder + "/VesprenMarks.ps",
                               std::filesystem::copy_options::overwrite_existing, error);
    std::filesystem::create_directories(folder + "/delivered", error);
    const std::string job = folder + "/job.json";
    std::ofstream out(job, std::ios::binary);
    out << "{\"document\": \"postcard_merge.json\", \"data\": \"postcard_data.csv\", "
        << "\"records\": {\"first\": 1, \"last\": 0}, \"recordsPerPageSet\": 1, \"pageSetsPerBatch\": 100, "
        << "\"options\": {\"baseJobName\": \"Postcard\", \"pageSetsPerJob\": " << kRecordsPerJobFile
        << ", \"jobFolder\": \"out\"}, \"pictureFields\": {\"34\": \"Photo\"}, "
        << "\"fonts\": [{\"name\": \"VesprenMarks\", \"file\": \"VesprenMarks.ps\"}]}";
    return out.good() ? job : std::string();
}
inline std::string WriteJobFiles(const vdptest::TempFolder& folder, int64_t records) {
    return WriteJobFiles(folder.path(), records);
}

// One job on a fresh host, from loading to release.
class JobRun {
public:
    // Makes the host, registers the driver, loads the job and opens its document.
    bool Load(const std::string& jobFile, std::string* error) {
        vespren::Job() = vespren::DriverJob{};
        vespren::RunFlags() = vespren::DriverRunFlags{};
        SetHooksActive(false);
        host_ = std::make_unique<vdptest::TestHost>(vdptest::TestHostOptions{
            .plugIns = {vdptest::kMemoryPlugIn, "KVN Merge.so", vdptest::kPlenwisePlugIn},
            .inProcessPlugIns = {ThisPlugInObject(vespren::Resources())}});
        vespren::DefaultPrefs();
        (*host_)->RunIdle(10);  // registration
        // As the demo's settings: each job file packed into a zip container,
        // delivered to the folder beside the job description.
        vespren::VpsSettings& vps = vespren::Settings().vps;
        vps.createZipContainer = 1;
        vps.destinationIndex = vespren::kDestinationFolder;
        const std::string delivered = (std::filesystem::path(jobFile).parent_path() / "delivered").string();
        std::snprintf(vps.destinationFolder, sizeof vps.destinationFolder, "%s", delivered.c_str());
        merge_ = host::InterfacePtr<kvn::IKVNMergeControl>(host::GetExecutionContextSession(),
                                                          kvn::IID_IKVNMERGECONTROL);
        if (!merge_ || !merge_->LoadJob(jobFile, error)) return false;
        document_ = (*host_)->OpenDocument(merge_->JobDocumentPath());
        return true;
    }

    bool Start(std::string* error) { return merge_->StartJob(document_, error) == 0; }

    // Runs the host until the driver is idle and owed nothing; the virtual
    // milliseconds given, or -1 when `maxSlices` rounds were not enough.
    int64_t RunUntilIdle(int32_t maxSlices) {
        int64_t virtualMs = 0;
        for (int32_t i = 0; i < maxSlices; ++i) {
            (*host_)->RunIdle(kIdleSliceMs);
            virtualMs += static_cast<int64_t>(kIdleSliceMs);
            if (vespren::Job().jobState == 0 && merge_->PendingCompletions() == 0) return virtualMs;
        }
        return -1;
    }

    bool EndedNormally() const { return vespren::Job().jobState == 0 && merge_->JobEvents().empty(); }

    // The host's export work so far (its own time and its plug-in callbacks').
    const host::ExportCounters& ExportCounters() const { return (*host_)->GetExportCounters(); }

    ~JobRun() {
        vespren::ReleaseAbandonedJob(vespren::Job());
        merge_.reset();
        host_.reset();
    }

private:
    std::unique_ptr<vdptest::TestHost> host_;
    host::InterfacePtr<kvn::IKVNMergeControl> merge_;
    host::UIDRef document_;
};

}  // namespace wholejob
