// Whole jobs through the merge plug-in's stand-in: a CSV data source and a
// job description in a temporary folder, the example postcard as the merge
// document, Plenwise loaded so that the default settings' optimiser call is
// answered, and the host's idle loop run until the driver is idle again.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include "driver_fixture.h"
#include "job/driver_job.h"
#include "settings/driver_settings.h"
#include "support/temp_folder.h"

namespace vesprentest {

class JobRunTest : public DriverTest {
protected:
    std::vector<std::string> MorePlugIns() const override { return {vdptest::kPlenwisePlugIn}; }

    void SetUp() override {
        DriverTest::SetUp();
        vespren::DefaultPrefs();
        // The driver registers at its first idle run; the tests look at what
        // comes after.
        Host().RunIdle(10);
        Merge().ClearRecords();
    }

    // A data source of `records` rows and a job description over it; `more`
    // is added to the description's members (",\"key\": value" each).
    std::string WriteJob(int32_t records, const std::string& more = "") {
        std::ofstream csv(folder_ / "data.csv", std::ios::binary);
        csv << "Name,City\n";
        for (int32_t i = 1; i <= records; ++i) csv << "Person " << i << ",Town " << i << "\n";
        csv.close();
        // The job's own copy of the postcard: job files and the optimiser's
        // run files are written beside the document, and tests run side by side.
        std::filesystem::copy_file(std::string(VDP_SOURCE_DIR) + "/examples/postcard.json", folder_ / "postcard.json",
                                   std::filesystem::copy_options::overwrite_existing);
        const std::string path = folder_ / "job.json";
        std::ofstream job(path, std::ios::binary);
        job << "{\"document\": \"postcard.json\", \"data\": \"data.csv\"" << more << "}";
        return path;
    }

    // Loads the job, opens its document and starts the job (1247, 306).
    void StartMergeJob(const std::string& jobFile) {
        std::string error;
        ASSERT_TRUE(Merge().LoadJob(jobFile, &error)) << error;
        document_ = Host().OpenDocument(Merge().JobDocumentPath());
        ASSERT_FALSE(document_.IsNil());
        ASSERT_EQ(Merge().StartJob(document_, &error), 0) << error;
    }

    // Runs the host until the driver is idle and nothing is owed to it.
    void RunUntilIdle() {
        for (int32_t i = 0; i < 1000; ++i) {
            Host().RunIdle(100);
            if (vespren::Job().jobState == 0 && Merge().PendingCompletions() == 0) return;
        }
        FAIL() << "the job did not end; state " << vespren::Job().jobState;
    }

    // Job files (".vps") in the job's base folder.
    static int32_t JobFilesOnDisk() {
        const char* folder = vespren::Job().baseFolder;
        if (folder == nullptr || !std::filesystem::is_directory(folder)) return 0;
        int32_t n = 0;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            n += entry.path().extension() == ".vps" ? 1 : 0;
        return n;
    }

    int32_t CountOf(int32_t opcode) const {
        int32_t n = 0;
        for (int32_t o : ReceivedOpcodes()) n += o == opcode ? 1 : 0;
        return n;
    }

    vdptest::TempFolder folder_;
    host::UIDRef document_;
};

}  // namespace vesprentest
