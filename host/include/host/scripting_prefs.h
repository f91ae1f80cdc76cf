// The workspace's scripting preferences (interface 0x7708): how far scripts
// may interact with a user.
#pragma once

#include <cstdint>

#include "host/pm_unknown.h"

namespace host {

inline constexpr PMIID IID_ISCRIPTINGPREFS{0x7708};

// User-interaction levels, four-character codes.
inline constexpr uint32_t kInteractWithAll = 0x65496E41;    // 'eInA'
inline constexpr uint32_t kInteractWithAlerts = 0x65496E61;  // 'eIna'
inline constexpr uint32_t kNeverInteract = 0x65496E4E;       // 'eInN'

class IScriptingPrefs : public IPMUnknown {
public:
    virtual void SetUserInteractionLevel(uint32_t level) = 0;
    virtual uint32_t GetUserInteractionLevel() const = 0;
};

}  // namespace host
