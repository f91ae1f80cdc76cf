// Session preferences that a print-time optimiser changes around its work,
// and the commands that set them.
#pragma once

#include <cstdint>

#include "host/ids.h"
#include "host/pm_unknown.h"

namespace host {

// Workspace IIntData: the PostScript memory allowance of an export in
// kilobytes (default 4096). Kept: the stand-in's output does not depend on
// it. Command 2673 sets it from its own IIntData 2620.
inline constexpr PMIID IID_IPSMEMORYPREFS{2620};
inline constexpr ClassID kSetPSMemoryPrefsCmdBoss{2673};
inline constexpr int32_t kDefaultPSMemoryKB = 4096;

// Workspace IInt16Data: whether deleting an item that others depend on asks
// the user first (1, the default) or goes on silently (0). A server never
// asks, so the value is kept and traced only. Command 784 sets it from its
// IInt16Data 788.
inline constexpr PMIID IID_IDELETECONFIRMPREFS{787};
inline constexpr ClassID kSetDeleteConfirmPrefsCmdBoss{784};
inline constexpr PMIID IID_IDELETECONFIRMCMDDATA{788};

class IInt16Data : public IPMUnknown {
public:
    virtual void Set(int16_t value) = 0;
    virtual int16_t Get() const = 0;
};

}  // namespace host
