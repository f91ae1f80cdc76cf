// Utility interfaces of the host's utility boss (UtilsBoss::QueryUtils) that
// answer questions about page items.
#pragma once

#include <cstdint>

#include "host/ids.h"
#include "host/pm_matrix.h"
#include "host/pm_rect.h"
#include "host/pm_unknown.h"
#include "host/uid.h"

namespace host {

class ICommand;
class IHierarchy;

// Interface 11320: what kind of page item an object is.
class IPageItemTypeUtils : public IPMUnknown {
public:
    // A text frame (class 26123).
    virtual bool IsTextFrame(const UIDRef& item) const = 0;
    // A frame (class 25089), empty or holding placed content.
    virtual bool IsGraphicFrame(const UIDRef& item) const = 0;
    // A group (class 1025).
    virtual bool IsGroup(const UIDRef& item) const = 0;
};

// Interface 2098: the page an item lies on (see spread.h for the rule). The
// item's topmost page item decides; kInvalidUID for an item on no page and
// for an inline frame (whose text frame decides; see IAnchorOwnerUtils).
class IOwnerPageUtils : public IPMUnknown {
public:
    virtual UID GetOwnerPageUID(const IHierarchy* item) const = 0;
};

// Interface 11354: page bounds.
class ILayoutUtils : public IPMUnknown {
public:
    // The page's rectangle after `m`: with `inSpreadCoordinates` 1 in the
    // coordinates of its spread, with 0 in the page's own (origin at its
    // top-left corner). The empty rectangle for an object that is no page.
    virtual PMRect GetPageBounds(const UIDRef& page, const PMMatrix& m, int32_t inSpreadCoordinates) const = 0;
};

// Interface 651: the item that holds an inline or anchored frame.
class IAnchorOwnerUtils : public IPMUnknown {
public:
    // 1 with the text frame that shows the frame's story; 0 (owner unchanged)
    // for an item that is not placed in text.
    virtual int32_t GetOwner(const UIDRef& item, UIDRef* owner) const = 0;
};

// Interface 5139: master items on document pages.
class IMasterPageUtils : public IPMUnknown {
public:
    // 0 when the master item shows on the page; non-zero when the page has
    // overridden it (it became a page item of its own) or it is no item of
    // the page's master.
    virtual int32_t IsMasterItemHidden(const UIDRef& masterItem, const UIDRef& page) const = 0;
    // A command (counted) that overrides every master item of the listed
    // pages: each becomes a page item of the page, and the master item no
    // longer shows there. `reserved` is 0; `kind` 14 means every item. Null
    // for an empty list or another kind.
    virtual ICommand* CreateOverrideMasterItemsCmd(const UIDList& pages, int32_t reserved, int32_t kind) const = 0;
    static constexpr int32_t kOverrideAllItems = 14;
};

// Interface 11311: tells the observers of a whole database about a change.
class IBroadcastUtils : public IPMUnknown {
public:
    virtual void Broadcast(IDataBase* db, ClassID changedBy, PMIID protocol, void* changer) const = 0;
};

}  // namespace host
