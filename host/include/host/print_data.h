// The print data of one print or export, and the print-data helper strategy
// through which a plug-in claims print-data selectors (service 2566).
#pragma once

#include <cstdint>

#include "host/ids.h"
#include "host/pm_string.h"
#include "host/pm_unknown.h"

namespace host {

inline constexpr PMIID IID_IPRINTDATAHELPERSTRATEGY{0x7060};
inline constexpr PMIID IID_IPRINTDATA{0x7063};
inline constexpr ServiceID kPrintDataHelperStrategyService{2566};

// Selectors a strategy may claim are 0 .. kPrintDataSelectorCount - 1.
inline constexpr int32_t kPrintDataSelectorCount = 128;

// The settings of one print or export as the host collects them. The host
// hands it to every strategy and print-setup hook of the output.
//
// The output options are set by a print-setup provider's SetOutputOptions
// hook in the order below. Of them only the file name changes what the
// output does: the other values are kept (and traced) so that a test can see
// what a provider set, but this host has no printer, spooler or dialogue
// that they could steer.
class IPrintData : public IPMUnknown {
public:
    // Takes the output options of `from`, or, for null, the ones the output
    // started with (the export command's own file). `value` is the copy
    // mode: kept, no effect.
    virtual void CopyOutputOptions(const IPrintData* from, int32_t value) = 0;
    // Whether the output bypasses the printer driver's own options: kept.
    virtual void SetOutputFlag(bool on) = 0;
    // The output mode (1 = to a file): kept.
    virtual void SetOutputMode(int32_t mode) = 0;
    // The file the output is written to, as a full path.
    virtual void SetOutputFileName(const PMString& path) = 0;
    // Whether the output file is kept open for appending: kept.
    virtual void SetLastSetting(int32_t value) = 0;

    virtual PMString GetOutputFileName() const = 0;
    virtual bool GetOutputFlag() const = 0;
    virtual int32_t GetOutputMode() const = 0;
    virtual int32_t GetLastSetting() const = 0;
    // True when a print-data helper strategy claimed the selector for this output.
    virtual bool IsSelectorClaimed(int32_t selector) const = 0;
};

class IPrintDataHelperStrategy : public IPMUnknown {
public:
    // True when this strategy answers for `selector` of the print data.
    virtual bool IsHandled(const IPrintData* printData, int32_t selector) const = 0;
    // 1 lets the host ask the other strategies of the service as well.
    virtual int32_t AllowOtherStrategies() const = 0;
};

}  // namespace host
