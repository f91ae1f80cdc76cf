// Page list of a document (interface 1324): every page of the document's
// spreads, in spread order and, within a spread, page order.
#pragma once

#include <cstdint>

#include "host/pm_unknown.h"
#include "host/uid.h"

namespace host {

class IPageList : public IPMUnknown {
public:
    virtual int32_t GetPageCount() const = 0;
    // UID of page `index`; kInvalidUID outside 0 .. count - 1.
    virtual UID GetNthPageUID(int32_t index) const = 0;
    // Index of the page in the list, -1 for a UID that is no page of it.
    virtual int32_t GetPageIndex(UID page) const = 0;
};

}  // namespace host
