// Implementation IDs of the host's document classes (the stand-in's own).
#pragma once

#include "host/ids.h"

namespace host::doc {

// Document-wide lists, page setup, swatches and links occupy 0x7401 to 0x7408. Each constant here
// is a distinct value.
inline constexpr ImplementationID kDocumentImpl{0x7401};
inline constexpr ImplementationID kPageListImpl{0x7402};
inline constexpr ImplementationID kSpreadListImpl{0x7403};
inline constexpr ImplementationID kMasterSpreadListImpl{0x7404};
inline constexpr ImplementationID kLayerListImpl{0x7405};
inline constexpr ImplementationID kPageSetupImpl{0x7406};
inline constexpr ImplementationID kSwatchListImpl{0x7407};
inline constexpr ImplementationID kLinkManagerImpl{0x7408};
// Spread, master page and layer implementations occupy 0x7410 to 0x7413.
inline constexpr ImplementationID kSpreadImpl{0x7410};
inline constexpr ImplementationID kMasterPageImpl{0x7411};
inline constexpr ImplementationID kDocumentLayerImpl{0x7412};
inline constexpr ImplementationID kSpreadLayerImpl{0x7413};
// Page item interfaces start at 0x7420. After 0x7429 the numbering jumps to 0x7430, so 0x742A to
// 0x742F are not used in this list.
inline constexpr ImplementationID kHierarchyImpl{0x7420};
inline constexpr ImplementationID kGeometryImpl{0x7421};
inline constexpr ImplementationID kTransformValuesImpl{0x7422};
inline constexpr ImplementationID kDrawableImpl{0x7423};
inline constexpr ImplementationID kGraphicFrameDataImpl{0x7424};
inline constexpr ImplementationID kGraphicStyleImpl{0x7425};
inline constexpr ImplementationID kItemStateImpl{0x7426};
inline constexpr ImplementationID kPlacedContentImpl{0x7427};
inline constexpr ImplementationID kPersistentObjectImpl{0x7428};
inline constexpr ImplementationID kItemSubjectImpl{0x7429};
// Text column, text model, strand, inline and frame-owner implementations occupy 0x7430 to 0x7435.
inline constexpr ImplementationID kTextColumnImpl{0x7430};
inline constexpr ImplementationID kTextModelImpl{0x7431};
inline constexpr ImplementationID kOwnedItemStrandImpl{0x7432};
inline constexpr ImplementationID kInlineObjectImpl{0x7433};
inline constexpr ImplementationID kTextFrameOwnerImpl{0x7434};
inline constexpr ImplementationID kFrameObjectImpl{0x7435};
// Link implementations take 0x7440 and 0x7441.
inline constexpr ImplementationID kLinkImpl{0x7440};
inline constexpr ImplementationID kLinkResourceImpl{0x7441};
// Utility implementations occupy 0x7450 to 0x7457.
inline constexpr ImplementationID kPageItemTypeUtilsImpl{0x7450};
inline constexpr ImplementationID kOwnerPageUtilsImpl{0x7451};
inline constexpr ImplementationID kLayoutUtilsImpl{0x7452};
inline constexpr ImplementationID kAnchorOwnerUtilsImpl{0x7453};
inline constexpr ImplementationID kMasterPageUtilsImpl{0x7454};
inline constexpr ImplementationID kBroadcastUtilsImpl{0x7455};
inline constexpr ImplementationID kLinkUtilsImpl{0x7456};
inline constexpr ImplementationID kURIUtilsImpl{0x7457};
// The document list, its subject, the signal manager and signal data occupy 0x7460 to 0x7463.
inline constexpr ImplementationID kDocumentListImpl{0x7460};
inline constexpr ImplementationID kDocumentListSubjectImpl{0x7461};
inline constexpr ImplementationID kSignalMgrImpl{0x7462};
inline constexpr ImplementationID kDocumentSignalDataImpl{0x7463};
// Export preference implementations and their two set commands occupy 0x7470 to 0x7474. item and
// export registration pass these to registry.Add.
inline constexpr ImplementationID kEPSExportPrefsImpl{0x7470};
inline constexpr ImplementationID kPDFExportPrefsImpl{0x7471};
inline constexpr ImplementationID kFlattenerStyleListImpl{0x7472};
inline constexpr ImplementationID kSetEPSExportPrefsCmdImpl{0x7473};
inline constexpr ImplementationID kSetPDFExportPrefsCmdImpl{0x7474};
// Generic data holders and command data implementations occupy 0x7480 to 0x748C, with hex digits A
// to C used after 0x7489.
inline constexpr ImplementationID kBoolDataImpl{0x7480};
inline constexpr ImplementationID kUIDDataImpl{0x7481};
inline constexpr ImplementationID kIntDataImpl{0x7482};
inline constexpr ImplementationID kPointerDataImpl{0x7483};
inline constexpr ImplementationID kSpreadPairDataImpl{0x7484};
inline constexpr ImplementationID kNewLayerCmdDataImpl{0x7485};
inline constexpr ImplementationID kApplyMasterCmdDataImpl{0x7486};
inline constexpr ImplementationID kNewSpreadCmdDataImpl{0x7487};
inline constexpr ImplementationID kGraphicAttrCmdDataImpl{0x7488};
inline constexpr ImplementationID kCreateFrameCmdDataImpl{0x7489};
inline constexpr ImplementationID kPlaceFileCmdDataImpl{0x748A};
inline constexpr ImplementationID kCreateTextFrameCmdDataImpl{0x748B};
inline constexpr ImplementationID kReplaceStoryTextCmdDataImpl{0x748C};
// Command implementations run from 0x7490 through 0x749F.
inline constexpr ImplementationID kNewLayerCmdImpl{0x7490};
inline constexpr ImplementationID kMoveToLayerCmdImpl{0x7491};
inline constexpr ImplementationID kDeleteCmdImpl{0x7492};
inline constexpr ImplementationID kSendBackwardCmdImpl{0x7493};
inline constexpr ImplementationID kApplyMasterCmdImpl{0x7494};
inline constexpr ImplementationID kNewSpreadCmdImpl{0x7495};
inline constexpr ImplementationID kMoveSpreadItemsToMasterCmdImpl{0x7496};
inline constexpr ImplementationID kDeleteSpreadCmdImpl{0x7497};
inline constexpr ImplementationID kSetItemStateCmdImpl{0x7498};
inline constexpr ImplementationID kApplyGraphicAttrCmdImpl{0x7499};
inline constexpr ImplementationID kCreateFrameCmdImpl{0x749A};
inline constexpr ImplementationID kPlaceFileCmdImpl{0x749B};
inline constexpr ImplementationID kOverrideMasterItemsCmdImpl{0x749C};
inline constexpr ImplementationID kCreateTextFrameCmdImpl{0x749D};
inline constexpr ImplementationID kDuplicateSpreadItemsCmdImpl{0x749E};
inline constexpr ImplementationID kReplaceStoryTextCmdImpl{0x749F};
// The command block continues past 0x749F into 0x74A0.
inline constexpr ImplementationID kDuplicateSpreadCmdImpl{0x74A0};

}  // namespace host::doc
