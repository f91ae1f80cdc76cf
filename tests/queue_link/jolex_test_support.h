// What the Jolex tests share: a started host on a virtual clock with Jolex's
// code running in the test itself (its state reset as a fresh library load
// would leave it), and readers for the files Jolex writes.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/temp_folder.h"
#include "support/test_host.h"

namespace jolextest {

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes);

// The messages of the activity log at `path`, in order.
std::vector<std::string> LogMessages(const std::string& path);

// Runs python3 with `code` and the arguments; answers its standard output.
// An independent reader for the XML and JSON Jolex writes.
std::string RunPython(const std::string& code, const std::vector<std::string>& args = {});

// A host with the memory service and the script launcher, Jolex's code in
// process, and the site's "Plug-Ins"/"Corvane"/"Config" in place, so that
// every Jolex file lives in <app>/Plug-Ins/Corvane.
class JolexTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    host::Host& Host() { return **host_; }
    std::string BaseFolder() const;
    std::string LogPath() const { return BaseFolder() + "/Logs/JolexWatchedFolderLog.txt"; }
    std::vector<std::string> Log() const { return LogMessages(LogPath()); }
    // Prefs set for an engine on 127.0.0.1 at `port`, everything else default.
    void UseEngine(uint16_t port);

    // Whether to load the script launcher (a test of its absence says no).
    virtual bool WithLauncher() const { return true; }

    std::unique_ptr<vdptest::TestHost> host_;
};

}  // namespace jolextest
