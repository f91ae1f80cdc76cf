// Numbers of the host's own classes, interfaces and services.
//
// Where plug-ins call a host object by number, the number is the one they use;
// the rest (the session, workspace and application bosses) are the stand-in's
// own choice and never leave the host.
#pragma once

#include "host/ids.h"

namespace host {

// Interfaces
inline constexpr PMIID IID_IPMUNKNOWN{306};
inline constexpr PMIID IID_IDIALOGMGR{284};
inline constexpr PMIID IID_IPANELMGR{288};
inline constexpr PMIID IID_IPAGELIST{1324};
inline constexpr PMIID IID_ITIMER{0x11E};
inline constexpr PMIID IID_IDRWEVTDISPATCHER{0x161D};
inline constexpr PMIID IID_IDRWEVTHANDLER{0x161E};
inline constexpr PMIID IID_ISCRIPTARGS{0x7719};
inline constexpr PMIID IID_ISESSION{0x7001};
inline constexpr PMIID IID_IWORKSPACE{0x7002};
inline constexpr PMIID IID_IAPPLICATION{0x7003};
inline constexpr PMIID IID_ISTARTUPSHUTDOWN{0x7004};
inline constexpr PMIID IID_IK2SERVICEPROVIDER{0x7005};

// Classes
inline constexpr ClassID kTimerBoss{0x10D};
inline constexpr ClassID kSessionBoss{0x7101};
inline constexpr ClassID kWorkspaceBoss{0x7102};
inline constexpr ClassID kApplicationBoss{0x7103};
inline constexpr ClassID kUtilsBoss{0x7104};

// Services
inline constexpr ServiceID kStartupShutdownService{0x7201};

// Draw-event service that a handler's dispatcher is told about before it registers.
inline constexpr uint32_t kDrawEventServiceNumber = 0x1601;

// --- Documents, page items and commands --------------------------------------
// Numbers that plug-ins use are the ones they call; the 0x70xx/0x71xx numbers
// are the stand-in's own and never leave the host.

// Interfaces of documents and their objects
inline constexpr PMIID IID_ISUBJECT{281};
inline constexpr PMIID IID_IINLINEOBJECT{596};
inline constexpr PMIID IID_IANCHOROWNERUTILS{651};
inline constexpr PMIID IID_ILAYERLIST{769};
inline constexpr PMIID IID_ISPREADLAYER{771};
inline constexpr PMIID IID_ISPREADLIST{1281};
inline constexpr PMIID IID_ISPREAD{1282};
inline constexpr PMIID IID_IPAGESETUPPREFS{1301};
inline constexpr PMIID IID_IOWNERPAGEUTILS{2098};
inline constexpr PMIID IID_IDOCUMENTLIST{0xE01};  // also the protocol of its changes
inline constexpr PMIID IID_IDOCUMENT{3586};
inline constexpr PMIID IID_IDOCUMENTSIGNALDATA{3614};
inline constexpr PMIID IID_IMASTERSPREADLIST{5121};
inline constexpr PMIID IID_IMASTERPAGE{5127};
inline constexpr PMIID IID_IMASTERPAGEUTILS{5139};
inline constexpr PMIID IID_IGEOMETRY{5832};
inline constexpr PMIID IID_IDRAWABLEITEM{5834};
inline constexpr PMIID IID_IGRAPHICFRAMEDATA{5837};
inline constexpr PMIID IID_IPERSISTENTOBJECT{8705};
inline constexpr PMIID IID_IPLACEDCONTENT{9475};
inline constexpr PMIID IID_IHIERARCHY{11268};
inline constexpr PMIID IID_ITRANSFORMVALUES{11271};
inline constexpr PMIID IID_IITEMSTATE{11289};
inline constexpr PMIID IID_IBROADCASTUTILS{11311};
inline constexpr PMIID IID_IPAGEITEMTYPEUTILS{11320};
inline constexpr PMIID IID_ILAYOUTUTILS{11354};
inline constexpr PMIID IID_ILINK{35900};
inline constexpr PMIID IID_ILINKMANAGER{35905};
inline constexpr PMIID IID_ILINKUTILS{35927};
inline constexpr PMIID IID_ITEXTFRAMEOWNER{45825};
inline constexpr PMIID IID_ITEXTCOLUMN{51730};
inline constexpr PMIID IID_IFRAMEOBJECT{51731};
inline constexpr PMIID IID_IURIUTILS{90628};
inline constexpr PMIID IID_IOWNEDITEMSTRAND{533};
inline constexpr PMIID IID_IDOCUMENTLAYER{0x7010};
inline constexpr PMIID IID_ITEXTMODEL{0x7011};
inline constexpr PMIID IID_ILINKRESOURCE{0x7012};
inline constexpr PMIID IID_IGRAPHICSTYLE{0x7013};
inline constexpr PMIID IID_ISWATCHLIST{0x7014};
inline constexpr PMIID IID_ISIGNALMGR{0x7015};
inline constexpr PMIID IID_IRESPONDER{0x7016};
inline constexpr PMIID IID_ICOMMAND{0x7017};

// Data interfaces of commands
inline constexpr PMIID IID_INEWLAYERCMDDATA{772};
inline constexpr PMIID IID_ISPREADPAIRDATA{1295};
inline constexpr PMIID IID_INEWSPREADCMDDATA{1302};
inline constexpr PMIID IID_INEWSPREADMASTERDATA{1328};
inline constexpr PMIID IID_IAPPLYMASTERCMDDATA{1331};
inline constexpr PMIID IID_IBOOLDATA{4098};
inline constexpr PMIID IID_IPOINTERDATA{4099};
inline constexpr PMIID IID_IUIDDATA{4100};
inline constexpr PMIID IID_IGRAPHICATTRCMDDATA{0x7040};
inline constexpr PMIID IID_ICREATEFRAMECMDDATA{0x7041};
inline constexpr PMIID IID_IPLACEFILECMDDATA{0x7042};
inline constexpr PMIID IID_ICREATETEXTFRAMECMDDATA{0x7043};
inline constexpr PMIID IID_IREPLACESTORYTEXTCMDDATA{0x7044};

// Export preferences of the workspace and their commands' data
inline constexpr PMIID IID_IEPSEXPORTPREFS{2569};
inline constexpr PMIID IID_IEPSEXPORTPREFSCMDDATA{2571};
inline constexpr PMIID IID_IPDFEXPORTPREFS{9479};
inline constexpr PMIID IID_IFLATTENERSTYLELIST{67604};

// Page-item classes, by the numbers plug-ins test
inline constexpr ClassID kGroupItemBoss{1025};
inline constexpr ClassID kGuideItemBoss{1295};        // ruler guide: never printed, never collected
inline constexpr ClassID kPlacedContentBoss{9473};    // placed EPS, PDF or image inside a frame
inline constexpr ClassID kNoteItemBoss{13057};        // editorial note: never printed, never collected
inline constexpr ClassID kFrameItemBoss{25089};       // rectangle frame, empty or holding one content item
inline constexpr ClassID kTextFrameItemBoss{26123};   // text frame showing a story
inline constexpr ClassID kOwnedItemStrand{520};       // strand class of a story's owned items

// The document's own objects
inline constexpr ClassID kDocBoss{0x7110};
inline constexpr ClassID kDocWorkspaceBoss{0x7111};
inline constexpr ClassID kSpreadBoss{0x7112};
inline constexpr ClassID kMasterSpreadBoss{0x7113};
inline constexpr ClassID kPageBoss{0x7114};
inline constexpr ClassID kDocumentLayerBoss{0x7115};
inline constexpr ClassID kSpreadLayerBoss{0x7116};
inline constexpr ClassID kTextColumnBoss{0x7117};
inline constexpr ClassID kStoryBoss{0x7118};
inline constexpr ClassID kInlineBoss{0x7119};
inline constexpr ClassID kLinkBoss{0x711A};
inline constexpr ClassID kSwatchBoss{0x711B};
inline constexpr ClassID kDocumentListBoss{0x711C};
inline constexpr ClassID kSignalMgrBoss{0x711D};

// Command classes
inline constexpr ClassID kNewLayerCmdBoss{772};
inline constexpr ClassID kMoveToLayerCmdBoss{778};
inline constexpr ClassID kDeleteCmdBoss{1028};
inline constexpr ClassID kNewSpreadCmdBoss{1285};
inline constexpr ClassID kDeleteSpreadCmdBoss{1286};
inline constexpr ClassID kMoveSpreadItemsToMasterCmdBoss{1322};
inline constexpr ClassID kSetEPSExportPrefsCmdBoss{2576};
inline constexpr ClassID kDeleteItemsCmdBoss{3842};
inline constexpr ClassID kApplyMasterCmdBoss{5133};
inline constexpr ClassID kSetPDFExportPrefsCmdBoss{9479};
inline constexpr ClassID kSetItemStateCmdBoss{11297};
inline constexpr ClassID kSendBackwardCmdBoss{11382};
inline constexpr ClassID kApplyGraphicAttrCmdBoss{0x7120};
inline constexpr ClassID kCreateFrameCmdBoss{0x7121};
inline constexpr ClassID kPlaceFileCmdBoss{0x7122};
inline constexpr ClassID kOverrideMasterItemsCmdBoss{0x7123};
inline constexpr ClassID kCreateTextFrameCmdBoss{0x7124};
inline constexpr ClassID kDuplicateSpreadItemsCmdBoss{0x7125};
inline constexpr ClassID kReplaceStoryTextCmdBoss{0x7126};
// The item list names one spread; afterwards its copy at the document's end.
inline constexpr ClassID kDuplicateSpreadCmdBoss{0x7127};

// Document signals, in the order a document's life runs through them.
inline constexpr ServiceID kBeforeNewDocSignal{3594};
inline constexpr ServiceID kDuringNewDocSignal{3595};
inline constexpr ServiceID kAfterNewDocSignal{3596};
inline constexpr ServiceID kBeforeOpenDocSignal{3597};
inline constexpr ServiceID kDuringOpenDocSignal{3598};
inline constexpr ServiceID kAfterOpenDocSignal{3599};
inline constexpr ServiceID kBeforeSaveDocSignal{3600};
inline constexpr ServiceID kAfterSaveDocSignal{3601};
inline constexpr ServiceID kBeforeSaveAsDocSignal{3602};
inline constexpr ServiceID kAfterSaveAsDocSignal{3603};
inline constexpr ServiceID kBeforeSaveACopyDocSignal{3604};
inline constexpr ServiceID kAfterSaveACopyDocSignal{3605};
inline constexpr ServiceID kBeforeRevertDocSignal{3606};
inline constexpr ServiceID kAfterRevertDocSignal{3607};
inline constexpr ServiceID kBeforeCloseDocSignal{3608};
inline constexpr ServiceID kDuringCloseDocSignal{3609};
inline constexpr ServiceID kAfterCloseDocSignal{3610};

}  // namespace host
