// Service through which the host starts and stops each plug-in.
#pragma once

#include "host/pm_unknown.h"

namespace host {

class IStartupShutdownService : public IPMUnknown {
public:
    virtual void Startup() = 0;
    virtual void Shutdown() = 0;
};

// Service providers name the service their boss offers.
class PMString;
class IK2ServiceProvider : public IPMUnknown {
public:
    virtual void GetName(PMString* name) = 0;
    virtual ServiceID GetDefaultServiceID() = 0;
};

}  // namespace host
