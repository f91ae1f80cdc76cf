// Spreads, master spreads and their pages.
//
// A spread lays its pages side by side in its own coordinates (points, y
// downwards): with the default layout page p of a spread spans
// (p x width, 0) to ((p + 1) x width, height). Items of a spread live on its
// spread layers in the same coordinates.
//
// Which page an item is on: the page whose rectangle holds the centre of the
// item's bounds in spread coordinates; when no page holds it, the page that
// the item overlaps most; an item that overlaps no page lies on the
// pasteboard and is on no page. An item that straddles two pages is thus on
// exactly one of them, never on both.
#pragma once

#include <cstdint>

#include "host/pm_string.h"
#include "host/pm_unknown.h"
#include "host/uid.h"

namespace host {

class ISpreadLayer;

// Visits the items of a spread walk; the answer says whether it took the item.
class ItemManipulator {
public:
    virtual ~ItemManipulator() = default;
    virtual int32_t Manipulate(const UIDRef& item) = 0;
};

// Chooses the spread layers a walk skips: 1 skips the layer, 0 walks it.
class LayerMask {
public:
    virtual ~LayerMask() = default;
    virtual int32_t IsMasked(const ISpreadLayer* layer) = 0;
};

class ISpread : public IPMUnknown {
public:
    virtual int32_t GetNumPages() const = 0;
    virtual UID GetNthPageUID(int32_t position) const = 0;
    // Position of the page on this spread, -1 when it is not one of its pages.
    virtual int32_t GetPageIndex(UID page) const = 0;
    // The items on the page at `position` (see the rule above), back to front
    // across the layers. `includePage` puts the page's own UID first;
    // `includePasteboard` adds the items that are on no page; with
    // `topLevelOnly` false the members of groups follow their group, depth
    // first. Plug-ins pass false, false, true.
    virtual void GetItemsOnPage(int32_t position, UIDList* items, bool includePage, bool includePasteboard,
                                bool topLevelOnly) const = 0;
    // Spread layers, in the order of the document's layer list.
    virtual int32_t GetNumLayers() const = 0;
    virtual UID GetNthLayerUID(int32_t index) const = 0;
    // The spread layer of the document layer at `docLayerIndex` of the layer list.
    virtual UID GetSpreadLayerUID(int32_t docLayerIndex) const = 0;
    // Walks the top-level items of every spread layer that the mask does not
    // skip, layers back to front and items back to front.
    virtual void WalkItems(ItemManipulator& manipulator, LayerMask& mask) const = 0;
    virtual bool IsMasterSpread() const = 0;
    // Master spreads have names ("A-Master"); ordinary spreads an empty one.
    virtual PMString GetName() const = 0;
};

class ISpreadList : public IPMUnknown {
public:
    virtual int32_t GetSpreadCount() const = 0;
    virtual UID GetNthSpreadUID(int32_t index) const = 0;
    virtual int32_t GetSpreadIndex(UID spread) const = 0;
};

class IMasterSpreadList : public IPMUnknown {
public:
    virtual int32_t GetMasterSpreadCount() const = 0;
    virtual UID GetNthMasterSpreadUID(int32_t index) const = 0;
    virtual int32_t GetMasterSpreadIndex(UID master) const = 0;
};

// The master applied to a page (interface 5127 of the page).
class IMasterPage : public IPMUnknown {
public:
    // kInvalidUID for a page without a master.
    virtual UID GetMasterSpreadUID() const = 0;
    // The page of the master spread that lies behind this page.
    virtual int32_t GetMasterPageIndex() const = 0;
};

}  // namespace host
