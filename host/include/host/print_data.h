// The print data of one print or export, and the print-data helper strategy
// through which a plug-in claims print-data selectors (service 2566).
#pragma once

#include <cstdint>

#include "host/ids.h"
#include "host/pm_unknown.h"

namespace host {

inline constexpr PMIID IID_IPRINTDATAHELPERSTRATEGY{0x7060};
inline constexpr ServiceID kPrintDataHelperStrategyService{2566};

// The settings of one print or export as the host collects them. The host
// hands it to every strategy and print-setup hook of the output.
class IPrintData : public IPMUnknown {};

class IPrintDataHelperStrategy : public IPMUnknown {
public:
    // True when this strategy answers for `selector` of the print data.
    virtual bool IsHandled(const IPrintData* printData, int32_t selector) const = 0;
    // 1 lets the host ask the other strategies of the service as well.
    virtual int32_t AllowOtherStrategies() const = 0;
};

}  // namespace host
