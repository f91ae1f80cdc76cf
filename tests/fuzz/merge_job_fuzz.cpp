// The merge stand-in's job description file.
#include "fuzz_support.h"
#include "job_description.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    kvn_merge::JobDescription job;
    std::string error;
    const bool ok = kvn_merge::ParseJobDescription(FuzzText(data, size), "/jobs", job, error);
    // A parse fails exactly when it leaves an error text, so an accepted job with an error, or a
    // refusal without one, is a finding.
    FUZZ_CHECK(ok == error.empty(), error);
    // Any accepted job names its document and data source and puts at least one record on each
    // page set.
    if (ok) FUZZ_CHECK(!job.document.empty() && !job.dataSource.empty() && job.recordsPerPageSet >= 1, "");
    return 0;
}
