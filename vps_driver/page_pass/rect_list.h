// The rectangle list the driver hands the optimiser with 574: the list itself
// is the family's shared layout; the driver owns it for the length of one
// question and frees whatever heap array the optimiser grew it into.
#pragma once

#include "common/rect_list.h"

namespace vespren {

class RectListOwner {
public:
    RectListOwner() { InitRectList(list_); }
    RectListOwner(const RectListOwner&) = delete;
    RectListOwner& operator=(const RectListOwner&) = delete;
    ~RectListOwner() { FreeRectList(list_); }

    ::RectList* get() { return &list_; }
    const ::RectList& operator*() const { return list_; }

private:
    ::RectList list_;
};

}  // namespace vespren
