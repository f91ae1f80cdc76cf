/*
 * Builds a host for tests on two temporary folders with a virtual clock, passes the withheld
 * session interfaces, classes and interfaces through, loads the named plug-in libraries from the
 * build in order, then adds in-process plug-ins and, unless told not to, starts it.
 */
#include "support/test_host.h"

namespace vdptest {

std::string BuildPlugInPath(const std::string& fileName) {
    return std::string(VDP_BUILD_DIR) + "/Plug-Ins/" + fileName;
}

TestHost::TestHost(TestHostOptions options) {
    host::HostOptions hostOptions;
    hostOptions.applicationFolder = app_.path();
    hostOptions.roamingFolder = roaming_.path();
    hostOptions.virtualClock = true;
    hostOptions.withheldSessionInterfaces = options.withheldSessionInterfaces;
    hostOptions.withheldClasses = options.withheldClasses;
    hostOptions.withheldInterfaces = options.withheldInterfaces;
    host_ = std::make_unique<host::Host>(std::move(hostOptions));
    for (const std::string& name : options.plugIns) host_->LoadPlugIn(BuildPlugInPath(name));
    for (host::IPlugIn* plugIn : options.inProcessPlugIns) host_->AddPlugInObject(plugIn);
    if (options.startup) host_->Startup();
}

// host_ is declared after both folders, so the host is shut down and destroyed before the folders
// go.
TestHost::~TestHost() { Shutdown(); }

void TestHost::Shutdown() { host_->Shutdown(); }

}  // namespace vdptest
