// Vespren's numbers in the host's object model.
#pragma once

#include "host/ids.h"

namespace vespren {

inline constexpr uint32_t kIDPrefix = 0x10FD00;

// Implementations
inline constexpr uint32_t kTGPDStartupShutdownImpl = 0x10FD02;
inline constexpr uint32_t kTGPDIdleTaskImpl = 0x10FD03;
inline constexpr uint32_t kTGPDAppPrefsImpl = 0x10FD04;
inline constexpr uint32_t kTGPDModuleImpl = 0x10FD0B;
inline constexpr uint32_t kTGPDDrawHandlerImpl = 0x10FD1B;
// Print hooks
inline constexpr uint32_t kTGPDPrintDataHelperStrategyServiceImpl = 0x10FD16;
inline constexpr uint32_t kTGPDPrintDataHelperStrategyImpl = 0x10FD17;
inline constexpr uint32_t kTGPDPrintSetupServiceImpl = 0x10FD18;
inline constexpr uint32_t kTGPDPrintSetupProviderImpl = 0x10FD19;
inline constexpr uint32_t kTGPDPrintInsertPSProcProviderImpl = 0x10FD1A;
inline constexpr uint32_t kTGPDPrintInsertPSServiceImpl = 0x10FD1C;

// Interfaces on the session and the workspace
inline constexpr host::PMIID IID_ITGPDIDLETASK{0x10FD01};
inline constexpr host::PMIID IID_ITGPDMODULE{0x10FD00};
inline constexpr host::PMIID IID_ITGPDAPPPREFS{0x10FD04};

// Classes
inline constexpr host::ClassID kTGPDStartupShutdownBoss{0x10FD20};
inline constexpr host::ClassID kTGPDDrawHandlerBoss{0x10FD11};
// Print hooks: the bosses the host creates through services 2566 and 2561.
inline constexpr host::ClassID kTGPDPrintDataHelperStrategyBoss{0x10FD30};
inline constexpr host::ClassID kTGPDPrintSetupBoss{0x10FD31};
// PostScript insertion: the boss of the host's insertion service.
inline constexpr host::ClassID kTGPDPrintInsertPSBoss{0x10FD32};

// --- Document classes (document_classes.cpp): document preferences, frame
// tags with their set-data command, and the document-watch trio.
inline constexpr uint32_t kTGPDDocPrefsImpl = 0x10FD01;
inline constexpr uint32_t kTGPDDocWatchServiceProviderImpl = 0x10FD05;
inline constexpr uint32_t kTGPDDocWatchResponderImpl = 0x10FD06;
inline constexpr uint32_t kTGPDDocWatchObserverImpl = 0x10FD07;
inline constexpr uint32_t kTGPDFrameTagDataImpl = 0x10FD08;
inline constexpr uint32_t kTGPDFrameTagDataPersistImpl = 0x10FD09;
inline constexpr uint32_t kTGPDFrameTagSetDataCmdImpl = 0x10FD0A;
inline constexpr host::PMIID IID_ITGPDDOCPREFS{0x10FD02};           // on the document
inline constexpr host::PMIID IID_ITGPDFRAMETAGDATA{0x10FD05};       // on page items and the set-data command
inline constexpr host::PMIID IID_ITGPDDOCWATCHOBSERVER{0x10FD04};   // the observer's attach interface
inline constexpr host::ClassID kTGPDFrameTagSetDataCmdBoss{0x10FD06};
inline constexpr host::ClassID kTGPDDocWatchBoss{0x10FD40};

}  // namespace vespren
