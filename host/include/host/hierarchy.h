// Hierarchy of the objects of a spread (interface 11268):
// spread > spread layers > page items > their children.
//
// Groups hold their members, frames their content, text frames the column
// that shows their story. An inline or anchored frame sits in an inline
// object that its story owns: the inline object names the column that shows
// the story as its parent, but columns do not list inline objects among their
// children; those are reached through the story (see text_model.h).
#pragma once

#include <cstdint>

#include "host/pm_unknown.h"
#include "host/uid.h"

namespace host {

class IHierarchy : public IPMUnknown {
public:
    virtual int32_t GetChildCount() const = 0;
    // kInvalidUID outside 0 .. count - 1.
    virtual UID GetChildUID(int32_t index) const = 0;
    // Counted hierarchy of child `index`, or null.
    virtual IHierarchy* QueryChild(int32_t index) const = 0;
    virtual UID GetParentUID() const = 0;
    // Counted, or null at the top (a spread, or an object outside spreads).
    virtual IHierarchy* QueryParent() const = 0;
    // The spread layer that holds the object (for an inline frame, the layer
    // of the text frame that shows its story); kInvalidUID when none.
    virtual UID GetLayerUID() const = 0;
    virtual UID GetSpreadUID() const = 0;
    // The object itself and its descendants, depth first, children in order,
    // that carry interface `filter`.
    virtual void GetDescendents(UIDList* list, PMIID filter) const = 0;
    // As above; `options` kDescendentsExcludeSelf leaves the object itself out.
    virtual void GetDescendents(UIDList* list, PMIID filter, int32_t options) const = 0;
    static constexpr int32_t kDescendentsExcludeSelf = 1;
};

}  // namespace host
