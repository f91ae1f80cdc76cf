// Data interfaces that commands carry for their arguments.
#pragma once

#include <cstdint>
#include <string>

#include "host/id_file.h"
#include "host/pm_rect.h"
#include "host/pm_string.h"
#include "host/pm_unknown.h"
#include "host/uid.h"

namespace host {

// Interface 4098.
class IBoolData : public IPMUnknown {
public:
    virtual void Set(bool value) = 0;
    virtual bool Get() const = 0;
};

// Interface 4100 (and 1328 for a number).
class IUIDData : public IPMUnknown {
public:
    virtual void Set(const UIDRef& ref) = 0;
    virtual UIDRef GetRef() const = 0;
};

class IIntData : public IPMUnknown {
public:
    virtual void Set(int32_t value) = 0;
    virtual int32_t Get() const = 0;
};

// Interface 4099: an interface pointer argument (not counted by the data).
class IPointerData : public IPMUnknown {
public:
    virtual void Set(IPMUnknown* object) = 0;
    virtual IPMUnknown* Get() const = 0;
};

// Interface 1295: two references, e.g. the spread whose items go and the
// master spread that receives them.
class ISpreadPairData : public IPMUnknown {
public:
    virtual void Set(const UIDRef& first, const UIDRef& second) = 0;
    virtual UIDRef GetFirst() const = 0;
    virtual UIDRef GetSecond() const = 0;
};

// Interface 772 of the new-layer command 772.
class INewLayerCmdData : public IPMUnknown {
public:
    virtual void Set(const UIDRef& document, const PMString* name, bool visible, bool locked, bool guidesVisible,
                     bool guidesLocked, bool ignoreWrapWhenHidden, bool printable, bool showInExport) = 0;
};

// Interface 1331 of apply-master 5133; UIDRef::gNull removes the master.
class IApplyMasterCmdData : public IPMUnknown {
public:
    virtual void Set(const UIDRef& masterSpread, bool keepOverrides) = 0;
};

// Interface 1302 of new-spread 1285.
class INewSpreadCmdData : public IPMUnknown {
public:
    // `position` -1 adds the spreads after the last one.
    virtual void Set(const UIDRef& document, int32_t spreadCount, int32_t position, bool asMaster,
                     int32_t pagesPerSpread, int32_t reserved1, int32_t reserved2, int32_t reserved3, double pageWidth,
                     double pageHeight) = 0;
};

// Fill, stroke and weight for apply-graphic-attributes; unset parts stay.
class IGraphicAttrCmdData : public IPMUnknown {
public:
    virtual void SetFillSwatch(UID swatch) = 0;
    virtual void SetStrokeSwatch(UID swatch) = 0;
    virtual void SetStrokeWeight(double points) = 0;
};

// Create-frame: an empty rectangle frame on a spread layer, the rectangle in
// spread coordinates. The command's item list then names the new frame.
class ICreateFrameCmdData : public IPMUnknown {
public:
    virtual void Set(const UIDRef& spreadLayer, const PMRect& bounds) = 0;
};

// Create-text-frame: a text frame on a spread layer, the rectangle in spread
// coordinates, showing a new story of `text` (UTF-16, "\r" between
// paragraphs, without the end-of-story character). The text may not hold
// anchor characters: the command makes no inline frames. The command's item
// list then names the new frame.
class ICreateTextFrameCmdData : public IPMUnknown {
public:
    virtual void Set(const UIDRef& spreadLayer, const PMRect& bounds, const std::u16string& text) = 0;
};

// Place-file: a new frame on a spread layer holding the file as placed
// content, linked to the file, the rectangle in spread coordinates. Given an
// empty rectangle frame in place of the spread layer, the file goes into
// that frame, the rectangle in the frame's inner space. The command's item
// list then names the frame.
class IPlaceFileCmdData : public IPMUnknown {
public:
    virtual void Set(const IDFile& file, const UIDRef& spreadLayer, const PMRect& bounds, int32_t contentIndex) = 0;
};

// Replace-story-text: the new text (UTF-16, without the end-of-story
// character) of the stories that the text columns of the item list show.
// The inline frames stay, in their order: the text must hold one anchor
// character for each of them.
class IReplaceStoryTextCmdData : public IPMUnknown {
public:
    virtual void Set(const std::u16string& text) = 0;
};

}  // namespace host
