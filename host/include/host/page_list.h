// Page list of a document (interface 1324).
#pragma once

#include <cstdint>

#include "host/pm_unknown.h"

namespace host {

class IPageList : public IPMUnknown {
public:
    virtual int32_t GetPageCount() const = 0;
};

}  // namespace host
