// Interfaces of page items besides hierarchy and geometry.
#pragma once

#include <cstdint>

#include "host/pm_unknown.h"
#include "host/uid.h"

namespace host {

class IDataBase;

// Carried by every object that draws on a page (interface 5834): frames,
// text frames and their columns, groups, placed content. Descendant lists are
// filtered on it.
class IDrawableItem : public IPMUnknown {
public:
    // Guides and notes draw on screen only.
    virtual bool IsNonPrinting() const = 0;
};

// What a frame holds (interface 5837).
class IGraphicFrameData : public IPMUnknown {
public:
    // 1 for a graphic frame (empty or holding placed content), 0 otherwise.
    virtual int32_t IsGraphicFrame() const = 0;
    // The text column of a text frame; kInvalidUID for every other item.
    virtual UID GetTextContentUID() const = 0;
    virtual bool HasContent() const = 0;
};

// Fill, stroke and stroke weight of a frame.
class IGraphicStyle : public IPMUnknown {
public:
    virtual UID GetFillSwatch() const = 0;
    virtual UID GetStrokeSwatch() const = 0;
    virtual double GetStrokeWeight() const = 0;
};

// The item's lock state (interface 11289): a locked item cannot be selected
// or moved by a user. Command 11297 with boolean data 4098 sets it.
class IItemState : public IPMUnknown {
public:
    // Non-zero while the item is locked; both arguments are reserved (0).
    virtual int32_t GetState(int32_t reserved1, int32_t reserved2) const = 0;
};

// Placed content (interface 9475 of class 9473).
class IPlacedContent : public IPMUnknown {
public:
    // The page or index within the placed file (a PDF's page number, 1 for a
    // single image or EPS).
    virtual int32_t GetContentIndex() const = 0;
    // The link to the placed file; kInvalidUID when the content has none.
    virtual UID GetLinkUID() const = 0;
};

// Any persistent object of a database (interface 8705).
class IPersistentObject : public IPMUnknown {
public:
    virtual UID GetUID() const = 0;
    virtual IDataBase* GetObjectDataBase() const = 0;
};

}  // namespace host
