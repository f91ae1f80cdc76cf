// The host's classes of documents, page items, commands and signals, and
// what documents add to the workspace and the utility boss.
#include <array>

#include "host/host_ids.h"
#include "impl_ids.h"
#include "registrations.h"

namespace host {
namespace {

using namespace doc;
using B = InterfaceBinding;

// Bound in every list of an object that lives in a document. The document list, the signal manager
// and the command lists leave it out.
constexpr B kPersist{IID_IPERSISTENTOBJECT, kPersistentObjectImpl};

// The interfaces of kDocBoss: the document itself, its page, spread, master spread and layer
// lists, and its link manager.
constexpr std::array kDocInterfaces{
    B{IID_IDOCUMENT, kDocumentImpl},           B{IID_IPAGELIST, kPageListImpl},
    B{IID_ISPREADLIST, kSpreadListImpl},       B{IID_IMASTERSPREADLIST, kMasterSpreadListImpl},
    B{IID_ILAYERLIST, kLayerListImpl},         B{IID_ILINKMANAGER, kLinkManagerImpl},
    kPersist,
};
constexpr std::array kDocWorkspaceInterfaces{
    B{IID_IPAGESETUPPREFS, kPageSetupImpl}, B{IID_ISWATCHLIST, kSwatchListImpl}, kPersist};
// Used for both kSpreadBoss and kMasterSpreadBoss in kBosses, so ordinary and master spreads
// answer with the same implementations.
constexpr std::array kSpreadInterfaces{B{IID_ISPREAD, kSpreadImpl}, B{IID_IHIERARCHY, kHierarchyImpl}, kPersist};
constexpr std::array kPageInterfaces{B{IID_IMASTERPAGE, kMasterPageImpl}, B{IID_IHIERARCHY, kHierarchyImpl},
                                     B{IID_IGEOMETRY, kGeometryImpl}, kPersist};
constexpr std::array kDocumentLayerInterfaces{B{IID_IDOCUMENTLAYER, kDocumentLayerImpl}, kPersist};
constexpr std::array kSpreadLayerInterfaces{B{IID_ISPREADLAYER, kSpreadLayerImpl}, B{IID_IHIERARCHY, kHierarchyImpl},
                                            kPersist};

// Shared by the plain page item list and the text frame list, so both start with the same bindings
// in the same order. It is undefined right after its two uses.
#define VDP_PAGE_ITEM_INTERFACES                                                                               \
    B{IID_IHIERARCHY, kHierarchyImpl}, B{IID_IGEOMETRY, kGeometryImpl},                                         \
        B{IID_ITRANSFORMVALUES, kTransformValuesImpl}, B{IID_IDRAWABLEITEM, kDrawableImpl},                     \
        B{IID_IGRAPHICFRAMEDATA, kGraphicFrameDataImpl}, B{IID_IGRAPHICSTYLE, kGraphicStyleImpl},               \
        B{IID_IITEMSTATE, kItemStateImpl}, B{IID_ISUBJECT, kItemSubjectImpl}, kPersist

// Serves four bosses in kBosses: frame, group, guide and note items.
constexpr std::array kPageItemInterfaces{VDP_PAGE_ITEM_INTERFACES};
// The page item bindings plus ITextFrameOwner.
constexpr std::array kTextFrameInterfaces{VDP_PAGE_ITEM_INTERFACES, B{IID_ITEXTFRAMEOWNER, kTextFrameOwnerImpl}};
#undef VDP_PAGE_ITEM_INTERFACES

// Placed content shares the page item basics but has no graphic frame data, graphic style or item
// state. It adds IPlacedContent instead.
constexpr std::array kPlacedContentInterfaces{
    B{IID_IHIERARCHY, kHierarchyImpl},       B{IID_IGEOMETRY, kGeometryImpl},
    B{IID_ITRANSFORMVALUES, kTransformValuesImpl}, B{IID_IDRAWABLEITEM, kDrawableImpl},
    B{IID_IPLACEDCONTENT, kPlacedContentImpl}, B{IID_ISUBJECT, kItemSubjectImpl},
    kPersist,
};
// A text column is drawable and has geometry but no transform values. It also answers
// IFrameObject.
constexpr std::array kTextColumnInterfaces{
    B{IID_IHIERARCHY, kHierarchyImpl}, B{IID_IGEOMETRY, kGeometryImpl}, B{IID_IDRAWABLEITEM, kDrawableImpl},
    B{IID_ITEXTCOLUMN, kTextColumnImpl}, B{IID_IFRAMEOBJECT, kFrameObjectImpl}, kPersist,
};
constexpr std::array kInlineInterfaces{B{IID_IHIERARCHY, kHierarchyImpl}, B{IID_IGEOMETRY, kGeometryImpl},
                                       B{IID_IINLINEOBJECT, kInlineObjectImpl}, kPersist};
constexpr std::array kStoryInterfaces{B{IID_ITEXTMODEL, kTextModelImpl},
                                      B{IID_IOWNEDITEMSTRAND, kOwnedItemStrandImpl}, kPersist};
constexpr std::array kLinkInterfaces{B{IID_ILINK, kLinkImpl}, B{IID_ILINKRESOURCE, kLinkResourceImpl}, kPersist};
// A swatch answers nothing but the persistent object interface.
constexpr std::array kSwatchInterfaces{kPersist};
// The document list and signal manager hold no kPersist, unlike the object lists above.
constexpr std::array kDocumentListInterfaces{B{IID_IDOCUMENTLIST, kDocumentListImpl},
                                             B{IID_ISUBJECT, kDocumentListSubjectImpl}};
constexpr std::array kSignalMgrInterfaces{B{IID_ISIGNALMGR, kSignalMgrImpl},
                                          B{IID_IDOCUMENTSIGNALDATA, kDocumentSignalDataImpl}};

// Each command boss binds ICommand to its own implementation, and adds a data interface where the
// command takes parameters.
constexpr std::array kNewLayerCmd{B{IID_ICOMMAND, kNewLayerCmdImpl}, B{IID_INEWLAYERCMDDATA, kNewLayerCmdDataImpl}};
constexpr std::array kMoveToLayerCmd{B{IID_ICOMMAND, kMoveToLayerCmdImpl}, B{IID_IUIDDATA, kUIDDataImpl}};
// Bound for both kDeleteCmdBoss and kDeleteItemsCmdBoss, so the two classes run the same
// implementation.
constexpr std::array kDeleteCmd{B{IID_ICOMMAND, kDeleteCmdImpl}};
constexpr std::array kSendBackwardCmd{B{IID_ICOMMAND, kSendBackwardCmdImpl}};
constexpr std::array kApplyMasterCmd{B{IID_ICOMMAND, kApplyMasterCmdImpl},
                                     B{IID_IAPPLYMASTERCMDDATA, kApplyMasterCmdDataImpl}};
// The master data interface uses the generic kIntDataImpl rather than a command-specific one.
constexpr std::array kNewSpreadCmd{B{IID_ICOMMAND, kNewSpreadCmdImpl}, B{IID_INEWSPREADCMDDATA, kNewSpreadCmdDataImpl},
                                   B{IID_INEWSPREADMASTERDATA, kIntDataImpl}};
constexpr std::array kMoveSpreadItemsToMasterCmd{B{IID_ICOMMAND, kMoveSpreadItemsToMasterCmdImpl},
                                                 B{IID_ISPREADPAIRDATA, kSpreadPairDataImpl}};
constexpr std::array kDeleteSpreadCmd{B{IID_ICOMMAND, kDeleteSpreadCmdImpl}, B{IID_IPOINTERDATA, kPointerDataImpl}};
constexpr std::array kSetItemStateCmd{B{IID_ICOMMAND, kSetItemStateCmdImpl}, B{IID_IBOOLDATA, kBoolDataImpl}};
constexpr std::array kApplyGraphicAttrCmd{B{IID_ICOMMAND, kApplyGraphicAttrCmdImpl},
                                          B{IID_IGRAPHICATTRCMDDATA, kGraphicAttrCmdDataImpl}};
constexpr std::array kCreateFrameCmd{B{IID_ICOMMAND, kCreateFrameCmdImpl},
                                     B{IID_ICREATEFRAMECMDDATA, kCreateFrameCmdDataImpl}};
constexpr std::array kPlaceFileCmd{B{IID_ICOMMAND, kPlaceFileCmdImpl}, B{IID_IPLACEFILECMDDATA, kPlaceFileCmdDataImpl}};
constexpr std::array kCreateTextFrameCmd{B{IID_ICOMMAND, kCreateTextFrameCmdImpl},
                                         B{IID_ICREATETEXTFRAMECMDDATA, kCreateTextFrameCmdDataImpl}};
constexpr std::array kDuplicateSpreadItemsCmd{B{IID_ICOMMAND, kDuplicateSpreadItemsCmdImpl},
                                              B{IID_ISPREADPAIRDATA, kSpreadPairDataImpl}};
constexpr std::array kReplaceStoryTextCmd{B{IID_ICOMMAND, kReplaceStoryTextCmdImpl},
                                          B{IID_IREPLACESTORYTEXTCMDDATA, kReplaceStoryTextCmdDataImpl}};
constexpr std::array kOverrideMasterItemsCmd{B{IID_ICOMMAND, kOverrideMasterItemsCmdImpl}};
constexpr std::array kDuplicateSpreadCmd{B{IID_ICOMMAND, kDuplicateSpreadCmdImpl}};
// The data interface is served by kEPSExportPrefsImpl, the same implementation the workspace
// add-ins bind to IID_IEPSEXPORTPREFS.
constexpr std::array kSetEPSExportPrefsCmd{B{IID_ICOMMAND, kSetEPSExportPrefsCmdImpl},
                                           B{IID_IEPSEXPORTPREFSCMDDATA, kEPSExportPrefsImpl}};
// Binds IID_IPDFEXPORTPREFS itself to kPDFExportPrefsImpl, as the workspace add-in does.
constexpr std::array kSetPDFExportPrefsCmd{B{IID_ICOMMAND, kSetPDFExportPrefsCmdImpl},
                                           B{IID_IPDFEXPORTPREFS, kPDFExportPrefsImpl}};

// Pairs each class ID with its binding list. The lists differ in length and several bosses share
// one, such as spreads and master spreads, or the four page item kinds.
constexpr std::array kBosses{
    BossDefinition{kDocBoss, kDocInterfaces},
    BossDefinition{kDocWorkspaceBoss, kDocWorkspaceInterfaces},
    BossDefinition{kSpreadBoss, kSpreadInterfaces},
    BossDefinition{kMasterSpreadBoss, kSpreadInterfaces},
    BossDefinition{kPageBoss, kPageInterfaces},
    BossDefinition{kDocumentLayerBoss, kDocumentLayerInterfaces},
    BossDefinition{kSpreadLayerBoss, kSpreadLayerInterfaces},
    BossDefinition{kFrameItemBoss, kPageItemInterfaces},
    BossDefinition{kTextFrameItemBoss, kTextFrameInterfaces},
    BossDefinition{kGroupItemBoss, kPageItemInterfaces},
    BossDefinition{kGuideItemBoss, kPageItemInterfaces},
    BossDefinition{kNoteItemBoss, kPageItemInterfaces},
    BossDefinition{kPlacedContentBoss, kPlacedContentInterfaces},
    BossDefinition{kTextColumnBoss, kTextColumnInterfaces},
    BossDefinition{kInlineBoss, kInlineInterfaces},
    BossDefinition{kStoryBoss, kStoryInterfaces},
    BossDefinition{kLinkBoss, kLinkInterfaces},
    BossDefinition{kSwatchBoss, kSwatchInterfaces},
    BossDefinition{kDocumentListBoss, kDocumentListInterfaces},
    BossDefinition{kSignalMgrBoss, kSignalMgrInterfaces},
    BossDefinition{kNewLayerCmdBoss, kNewLayerCmd},
    BossDefinition{kMoveToLayerCmdBoss, kMoveToLayerCmd},
    BossDefinition{kDeleteCmdBoss, kDeleteCmd},
    BossDefinition{kDeleteItemsCmdBoss, kDeleteCmd},
    BossDefinition{kSendBackwardCmdBoss, kSendBackwardCmd},
    BossDefinition{kApplyMasterCmdBoss, kApplyMasterCmd},
    BossDefinition{kNewSpreadCmdBoss, kNewSpreadCmd},
    BossDefinition{kMoveSpreadItemsToMasterCmdBoss, kMoveSpreadItemsToMasterCmd},
    BossDefinition{kDeleteSpreadCmdBoss, kDeleteSpreadCmd},
    BossDefinition{kSetItemStateCmdBoss, kSetItemStateCmd},
    BossDefinition{kApplyGraphicAttrCmdBoss, kApplyGraphicAttrCmd},
    BossDefinition{kCreateFrameCmdBoss, kCreateFrameCmd},
    BossDefinition{kPlaceFileCmdBoss, kPlaceFileCmd},
    BossDefinition{kCreateTextFrameCmdBoss, kCreateTextFrameCmd},
    BossDefinition{kOverrideMasterItemsCmdBoss, kOverrideMasterItemsCmd},
    BossDefinition{kDuplicateSpreadItemsCmdBoss, kDuplicateSpreadItemsCmd},
    BossDefinition{kReplaceStoryTextCmdBoss, kReplaceStoryTextCmd},
    BossDefinition{kDuplicateSpreadCmdBoss, kDuplicateSpreadCmd},
    BossDefinition{kSetEPSExportPrefsCmdBoss, kSetEPSExportPrefsCmd},
    BossDefinition{kSetPDFExportPrefsCmdBoss, kSetPDFExportPrefsCmd},
};

// Add-ins extend bosses whose own bindings are not in this table: the workspace gets the export
// preferences and flattener styles, and the utility boss gets the helpers.
constexpr std::array kWorkspaceAddIns{
    B{IID_IEPSEXPORTPREFS, kEPSExportPrefsImpl},
    B{IID_IPDFEXPORTPREFS, kPDFExportPrefsImpl},
    B{IID_IFLATTENERSTYLELIST, kFlattenerStyleListImpl},
};
constexpr std::array kUtilsAddIns{
    B{IID_IPAGEITEMTYPEUTILS, kPageItemTypeUtilsImpl}, B{IID_IOWNERPAGEUTILS, kOwnerPageUtilsImpl},
    B{IID_ILAYOUTUTILS, kLayoutUtilsImpl},             B{IID_IANCHOROWNERUTILS, kAnchorOwnerUtilsImpl},
    B{IID_IMASTERPAGEUTILS, kMasterPageUtilsImpl},     B{IID_IBROADCASTUTILS, kBroadcastUtilsImpl},
    B{IID_ILINKUTILS, kLinkUtilsImpl},                 B{IID_IURIUTILS, kURIUtilsImpl},
};
constexpr std::array kAddIns{
    AddInDefinition{kWorkspaceBoss, kWorkspaceAddIns},
    AddInDefinition{kUtilsBoss, kUtilsAddIns},
};

}  // namespace

// Registers the implementation classes, area by area, that the binding tables name by ID. It is a
// separate step from the table that DocumentResources returns.
void RegisterDocumentClasses(IImplementationRegistry& registry) {
    RegisterDocumentImplementations(registry);
    RegisterSpreadImplementations(registry);
    RegisterItemImplementations(registry);
    RegisterTextImplementations(registry);
    RegisterLinkImplementations(registry);
    RegisterUtilityImplementations(registry);
    RegisterSignalImplementations(registry);
    RegisterExportPrefsImplementations(registry);
    RegisterCommandDataImplementations(registry);
    RegisterLayoutCommandImplementations(registry);
}

// Built once, on the first call, as a function-local static. Every caller then gets the same
// table, which holds the bosses and the add-ins above.
const ResourceTable& DocumentResources() {
    static const ResourceTable table{"host documents", 0, kBosses, kAddIns, {}, {}};
    return table;
}

}  // namespace host
