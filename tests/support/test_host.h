// A host for tests: virtual clock, temporary application and roaming folders,
// and only the plug-ins a test names.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host/host_runtime.h"
#include "host/plugin.h"
#include "support/temp_folder.h"

namespace vdptest {

// Library file names in the build's Plug-Ins folder.
inline constexpr const char* kMemoryPlugIn = "KVN Memory.so";
inline constexpr const char* kLauncherPlugIn = "KVN Script Launcher.so";
inline constexpr const char* kVesprenPlugIn = "Vespren.so";
inline constexpr const char* kPlenwisePlugIn = "Plenwise.so";
inline constexpr const char* kJolexPlugIn = "Jolex.so";
inline constexpr const char* kFoldwrightPlugIn = "Foldwright.so";

std::string BuildPlugInPath(const std::string& fileName);

struct TestHostOptions {
    std::vector<std::string> plugIns;                  // file names; loaded in this order
    std::vector<host::IPlugIn*> inProcessPlugIns;      // added after the libraries
    std::vector<host::PMIID> withheldSessionInterfaces;
    std::vector<host::ClassID> withheldClasses;
    std::vector<std::pair<host::ClassID, host::PMIID>> withheldInterfaces;
    bool startup = true;                               // call Startup() in the constructor
};

class TestHost {
public:
    explicit TestHost(TestHostOptions options);
    // Shuts down (when started) before the folders go away.
    ~TestHost();

    host::Host& operator*() { return *host_; }
    host::Host* operator->() { return host_.get(); }

    // The test's application folder (plug-ins are loaded from the build, not from here).
    const std::string& AppFolder() const { return app_.path(); }
    const std::string& RoamingFolder() const { return roaming_.path(); }

    void Shutdown();

private:
    TempFolder app_;
    TempFolder roaming_;
    std::unique_ptr<host::Host> host_;
};

}  // namespace vdptest
