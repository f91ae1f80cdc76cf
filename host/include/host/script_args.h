// The host's script arguments (utility interface 0x7719), read by scripts that
// the script launcher runs.
#pragma once

#include <utility>
#include <vector>

#include "host/pm_string.h"
#include "host/pm_unknown.h"

namespace host {

class IScriptArgs : public IPMUnknown {
public:
    virtual void Clear() = 0;
    virtual void Set(const PMString& name, const PMString& value) = 0;
    virtual std::vector<std::pair<PMString, PMString>> GetAll() const = 0;
};

// Utility interfaces of the host's utility boss.
struct UtilsBoss {
    // Returns a counted reference, or null.
    static IPMUnknown* QueryUtils(PMIID iid);
};

}  // namespace host
