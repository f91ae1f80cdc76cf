// Utilities and document interfaces a plug-in calls around bulk changes of a
// document. The stand-in traces each call; what it answers is stated below.
#pragma once

#include <cstdint>

#include "host/ids.h"
#include "host/pm_unknown.h"
#include "host/uid.h"

namespace host {

class IDataBase;

// Utility boss: frame-content utilities.
inline constexpr PMIID IID_IFRAMECONTENTUTILS{14132};
// Utility boss: lists of items that a print-time optimiser must keep.
inline constexpr PMIID IID_IKEEPLISTUTILS{67607};
// Document: recomposition after master items were detached.
inline constexpr PMIID IID_IDOCRECOMPOSE{595};
// Document: link clean-up after items were deleted.
inline constexpr PMIID IID_IDOCLINKCLEANUP{44804};

class IFrameContentUtils : public IPMUnknown {
public:
    // Non-zero when the item may take part in an automatic rearrangement:
    // it exists, draws on a page (interface 5834) and is not locked.
    virtual int32_t CanRearrange(const UIDRef& item) const = 0;
    // Fits the content of each frame of the list to its frame. The stand-in
    // always maps placed content onto its frame, so the call changes nothing;
    // the three values are reserved (0). Returns 0.
    virtual int32_t FitContentToFrames(const UIDList& frames, int32_t reserved1, int32_t reserved2,
                                       int32_t reserved3) = 0;
};

class IKeepListUtils : public IPMUnknown {
public:
    // Fills `items` (on `db`) with the items of the database an optimiser in
    // mode 4 must keep: in the stand-in, the locked groups, in UID order.
    virtual void GetKeepList(IDataBase* db, UIDList* items) const = 0;
};

class IDocRecompose : public IPMUnknown {
public:
    virtual void Recompose() = 0;
};

class IDocLinkCleanup : public IPMUnknown {
public:
    virtual void PurgeUnusedLinks() = 0;
};

}  // namespace host
