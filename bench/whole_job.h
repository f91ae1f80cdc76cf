// What the whole-job benchmarks share: the example postcard merged with
// generated records, run on a fresh host with Vespren in the process and the
// family's memory service, the merge plug-in's stand-in and Plenwise loaded.
#pragma once

#include <cstdint>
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
#include "support/temp_folder.h"
#include "support/test_host.h"

namespace wholejob {

// Host time given per idle round; the driver asks for a pass every 50 ms.
constexpr uint64_t kIdleSliceMs = 100;

// A data source of `records` rows and a job description over the job's own
// copy of the postcard (job files and run files are written beside it).
inline std::string WriteJobFiles(const vdptest::TempFolder& folder, int64_t records) {
    std::filesystem::copy_file(std::string(VDP_SOURCE_DIR) + "/examples/postcard.json", folder / "postcard.json",
                               std::filesystem::copy_options::overwrite_existing);
    std::ofstream csv(folder / "data.csv", std::ios::binary);
    csv << "Name,City\n";
    for (int64_t i = 1; i <= records; ++i) csv << "Person " << i << ",Town " << i << "\n";
    csv.close();
    const std::string job = folder / "job.json";
    std::ofstream out(job, std::ios::binary);
    out << "{\"document\": \"postcard.json\", \"data\": \"data.csv\", "
        << "\"pageSetsPerBatch\": 100, \"options\": {\"pageSetsPerJob\": 500}}";
    return job;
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
