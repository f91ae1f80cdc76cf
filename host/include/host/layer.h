// Layers. A document has a list of layers (interface 769); every spread has
// one spread layer (771) per document layer, which holds that spread's items
// of the layer in a back-to-front child list.
//
// The layer list runs back to front: layer 0 lies behind every other layer,
// and a new layer is added in front of all.
#pragma once

#include <cstdint>

#include "host/pm_string.h"
#include "host/pm_unknown.h"
#include "host/uid.h"

namespace host {

class IDocumentLayer : public IPMUnknown {
public:
    virtual PMString GetName() const = 0;
    virtual bool IsVisible() const = 0;
    virtual bool IsLocked() const = 0;
    virtual bool IsPrintable() const = 0;
    // A guide layer holds guides only; its items never print.
    virtual bool IsGuideLayer() const = 0;
    virtual void SetVisible(bool visible) = 0;
    virtual void SetLocked(bool locked) = 0;
};

class ILayerList : public IPMUnknown {
public:
    virtual int32_t GetCount() const = 0;
    virtual UID GetNthLayerUID(int32_t index) const = 0;
    // Counted; null outside 0 .. count - 1.
    virtual IDocumentLayer* QueryLayer(int32_t index) const = 0;
    // Index of the first layer of that name, -1 when none.
    virtual int32_t FindByName(const PMString& name) const = 0;
    // Index of a layer by UID, -1 when it is none of the document's.
    virtual int32_t GetLayerIndex(UID layer) const = 0;
};

// A document layer on one spread. Its states are those of its document layer.
class ISpreadLayer : public IPMUnknown {
public:
    virtual bool IsGuideLayer() const = 0;
    virtual bool IsVisible() const = 0;
    virtual bool IsPrintable() const = 0;
    virtual bool IsLocked() const = 0;
    virtual UID GetDocLayerUID() const = 0;
    // Counted.
    virtual IDocumentLayer* QueryDocLayer() const = 0;
    virtual UID GetSpreadUID() const = 0;
};

}  // namespace host
