// Stacking order of page items.
//
// Items stack by layer first (a layer further on in the layer list lies in
// front), then by their place in the hierarchy: an item lies in front of the
// items before it in its parent's child list and of everything those hold; a
// group lies behind its own members. Inline frames stack with the text frame
// that shows their story, in text order. Items of master spreads lie behind
// those of ordinary spreads; spreads stack in list order.
#pragma once

#include "host/uid.h"

namespace host {

class Arranger {
public:
    // Sorts `list` in place; the list must outlive the arranger.
    explicit Arranger(UIDList* list) : list_(list) {}
    // Back-most item first. Items the host cannot place keep their order at the end.
    void SortItemsBackToFront();
    // True when `a` lies behind `b`. Items of different databases never do.
    static bool IsLessThan(const UIDRef& a, const UIDRef& b);

private:
    UIDList* list_;
};

}  // namespace host
