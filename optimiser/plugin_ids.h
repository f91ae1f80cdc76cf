// Plenwise's numbers in the host's object model.
#pragma once

#include "host/ids.h"

namespace plenwise {

inline constexpr uint32_t kIDPrefix = 0x11B800;

// Implementations
inline constexpr uint32_t kPLNWStartupShutdownImpl = 0x11B802;
inline constexpr uint32_t kPLNWIdleTaskImpl = 0x11B803;
inline constexpr uint32_t kPLNWAppPrefsImpl = 0x11B804;
inline constexpr uint32_t kPLNWModuleImpl = 0x11B80B;
inline constexpr uint32_t kPLNWDrawHandlerImpl = 0x11B81B;

// Interfaces on the session and the workspace
inline constexpr host::PMIID IID_IPLNWIDLETASK{0x11B801};
inline constexpr host::PMIID IID_IPLNWMODULE{0x11B806};
inline constexpr host::PMIID IID_IPLNWAPPPREFS{0x11B804};

// Classes
inline constexpr host::ClassID kPLNWStartupShutdownBoss{0x11B820};
inline constexpr host::ClassID kPLNWDrawHandlerBoss{0x11B80B};

// --- Document classes (document_classes.cpp): document preferences, frame
// tags with their set-data command, and the document-watch trio.
inline constexpr uint32_t kPLNWDocPrefsImpl = 0x11B801;
inline constexpr uint32_t kPLNWDocWatchServiceProviderImpl = 0x11B805;
inline constexpr uint32_t kPLNWDocWatchResponderImpl = 0x11B806;
inline constexpr uint32_t kPLNWDocWatchObserverImpl = 0x11B807;
inline constexpr uint32_t kPLNWFrameTagDataImpl = 0x11B808;
inline constexpr uint32_t kPLNWFrameTagDataPersistImpl = 0x11B809;
inline constexpr uint32_t kPLNWFrameTagSetDataCmdImpl = 0x11B80A;
inline constexpr host::PMIID IID_IPLNWDOCPREFS{0x11B800};           // on the document
inline constexpr host::PMIID IID_IPLNWFRAMETAGDATA{0x11B805};       // on page items and the set-data command
inline constexpr host::PMIID IID_IPLNWDOCWATCHOBSERVER{0x11B804};   // the observer's attach interface
inline constexpr host::ClassID kPLNWFrameTagSetDataCmdBoss{0x11B806};
inline constexpr host::ClassID kPLNWDocWatchBoss{0x11B840};

}  // namespace plenwise
