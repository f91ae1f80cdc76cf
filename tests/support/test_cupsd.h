// A private CUPS server for one test suite: its own configuration, spool and
// logs in a temporary folder, listening on 127.0.0.1 at a free port, with one
// raw queue whose device is a "capture" backend writing each job's bytes to
// a file. The client side of libcups is pointed at it through CUPS_SERVER.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>

#include "support/temp_folder.h"

namespace vdptest {

class TestCupsd {
public:
    // The queue's name.
    static constexpr const char* kQueue = "Capture";

    // Empty when the server can run here, else why not (not root, no cupsd).
    static std::string WhyNot();

    TestCupsd() = default;
    ~TestCupsd();
    TestCupsd(const TestCupsd&) = delete;
    TestCupsd& operator=(const TestCupsd&) = delete;

    // Writes the configuration, starts cupsd and waits until it answers.
    // False with the reason.
    bool Start(std::string* error);
    // Stops the server (by its pid) and points the client back at its default.
    void Stop();

    // Waits until the job is completed (true) or stopped, cancelled or aborted
    // (false), or the deadline passed (false).
    bool WaitForJob(int jobId, int deadlineSeconds);
    // The id of the newest job on the queue, 0 without one.
    int NewestJob();
    // The documents the server holds complete for the job ("number-of-documents").
    int DocumentCount(int jobId);
    // The bytes the capture backend received for the job.
    std::string Captured(int jobId) const;
    // The server's error log, for failure messages.
    std::string Log() const;

private:
    TempFolder folder_;
    pid_t pid_ = -1;
    int port_ = 0;
};

}  // namespace vdptest
