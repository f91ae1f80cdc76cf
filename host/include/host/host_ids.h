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

}  // namespace host
