// Service through which the host starts and stops each plug-in.
#pragma once

#include <cstdint>
#include <vector>

#include "host/pm_unknown.h"
#include "host/service_provider.h"  // IK2ServiceProvider, which service bosses also carry

namespace host {

class IStartupShutdownService : public IPMUnknown {
public:
    virtual void Startup() = 0;
    virtual void Shutdown() = 0;
};

}  // namespace host
