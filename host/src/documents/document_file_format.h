// What the document file's reader and writer share: the format's name and
// version and the names of the item classes.
#pragma once

#include "host/host_ids.h"

namespace host::doc {

inline constexpr const char* kFormatName = "vdphost document";
inline constexpr int kFormatVersion = 1;

struct ItemClassName {
    ClassID cls;
    const char* name;
};
inline constexpr ItemClassName kItemClasses[] = {
    {kFrameItemBoss, "frame"}, {kTextFrameItemBoss, "text"}, {kGroupItemBoss, "group"},
    {kGuideItemBoss, "guide"}, {kNoteItemBoss, "note"},
};

}  // namespace host::doc
