// Stories and the frames that show them.
//
// A text frame (class 26123) holds one text column; the column shows a story
// (its text model). The story's text ends with an end-of-story character
// that is counted in its length. Inline frames are owned by the story: each
// sits in an inline object at the position of a U+FFFC anchor character, and
// the story's owned-item strand lists those objects in text order.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/ids.h"
#include "host/pm_unknown.h"
#include "host/uid.h"

namespace host {

class IHierarchy;

inline constexpr char16_t kEndOfStoryChar = u'\r';
inline constexpr char16_t kAnchorChar = u'\uFFFC';

class ITextModel : public IPMUnknown {
public:
    // UTF-16 code units, the end-of-story character included.
    virtual int32_t TotalLength() const = 0;
    // Up to `count` code units from `start`.
    virtual std::u16string GetText(int32_t start, int32_t count) const = 0;
    // A strand of the story (counted): class 520 with interface 533 gives the
    // owned-item strand. Null for another strand.
    virtual IPMUnknown* QueryStrand(ClassID strand, PMIID iid) const = 0;
};

struct OwnedItem {
    UID uid;
    int32_t textIndex = 0;
    ClassID cls;
};

// Interface 533 of strand 520.
class IOwnedItemStrand : public IPMUnknown {
public:
    // Appends the owned items whose anchors lie in [start, start + length), in text order.
    virtual void CollectOwnedItems(int32_t start, int32_t length, std::vector<OwnedItem>* items) const = 0;
};

// Interface 51730 of a text column.
class ITextColumn : public IPMUnknown {
public:
    // Counted.
    virtual ITextModel* QueryTextModel() const = 0;
};

// Interface 596 of an inline object; its hierarchy's first child is the frame.
class IInlineObject : public IPMUnknown {
public:
    virtual UID GetStoryUID() const = 0;
    virtual int32_t GetTextIndex() const = 0;
};

// Interface 45825 of a text frame: the frame object (its column).
class ITextFrameOwner : public IPMUnknown {
public:
    // Counted interface of the column's boss, or null.
    virtual IPMUnknown* QueryFrameObject() const = 0;
};

// Interface 51731 of a text column.
class IFrameObject : public IPMUnknown {
public:
    // Counted.
    virtual IHierarchy* QueryHierarchy() const = 0;
};

}  // namespace host
