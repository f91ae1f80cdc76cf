// PostScript insertion providers: the host calls each at fixed points of the
// PostScript it writes for an EPS export, and the provider may add text there.
//
// Points (kind / flag):
//   0/0 before %%EndComments
//   1/0 after %%BeginProlog, 1/1 before %%EndProlog
//   2/0 after %%BeginSetup, 2/1 before %%EndSetup
//   per page: 4/0 after %%BeginPageSetup, 4/1 before %%EndPageSetup,
//             5/0 at the start of the page's content, 6/0 at its end,
//             7/1 after %%PageTrailer, 7/0 at the end of the page trailer
//   3/1 after %%Trailer, 3/0 before %%EOF
// The trailers get flag 1 at their start, as providers pair a trailer's
// Begin marker with a non-zero flag.
//
// Every provider is called at every point, in registration order, whatever
// its handled byte says: one provider cannot stop the others. Each insertion
// starts on a line of its own and ends with a line end even when the
// provider wrote none, so it can never comment out the host's next line.
// A PDF export calls no insertion provider.
#pragma once

#include <cstdint>

#include "host/ids.h"
#include "host/pm_string.h"
#include "host/pm_unknown.h"

namespace host {

inline constexpr PMIID IID_IPRINTINSERTPSPROCPROVIDER{0x7062};
inline constexpr ServiceID kPrintInsertPSProcService{0x7202};

enum PSInsertionKind : int32_t {
    kPSDocumentHeader = 0,
    kPSDocumentProlog = 1,
    kPSDocumentSetup = 2,
    kPSDocumentTrailer = 3,
    kPSPageSetup = 4,
    kPSPageContentStart = 5,
    kPSPageContentEnd = 6,
    kPSPageTrailer = 7,
};

// Where a provider writes its PostScript.
class IPostScriptWriter {
public:
    virtual void Write(const void* bytes, int32_t count) = 0;

protected:
    ~IPostScriptWriter() = default;
};

class IPrintInsertPSProcProvider : public IPMUnknown {
public:
    virtual void Reserved1() = 0;
    // Sets `name` to the provider's name.
    virtual void GetName(PMString* name) = 0;
    virtual void Reserved2() = 0;
    // `handled` points to a byte the provider may set; the host ignores it.
    virtual void InsertPostScript(uint8_t* handled, int32_t kind, int32_t flag, IPostScriptWriter* writer) = 0;
};

}  // namespace host
