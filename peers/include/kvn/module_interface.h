// Shape of every module interface of the product family: one operation that
// takes a parameter block. Each plug-in offers it on the session under its own
// interface number.
#pragma once

#include "host/pm_unknown.h"

struct ParameterBlock;

namespace kvn {

class IModule : public host::IPMUnknown {
public:
    virtual void Execute(ParameterBlock* block) = 0;
};

// The script launcher's session interface and its test control.
inline constexpr host::PMIID IID_ISCRIPTLAUNCHER{0x12D800};
inline constexpr host::PMIID IID_ISCRIPTLAUNCHERCONTROL{0x12D8F0};

}  // namespace kvn

#include <chrono>
#include <cstdint>
#include <string>

namespace kvn {

// Test control of the script launcher stand-in.
class IScriptLauncherControl : public host::IPMUnknown {
public:
    // Every run answers `status` and `text` (no text when null) without running anything.
    virtual void SetCannedReply(int32_t status, const char* text) = 0;
    virtual void ClearCannedReply() = 0;
    // Folder searched for scripts when the caller gives none.
    virtual void SetScriptsFolder(const std::string& folder) = 0;
    virtual int32_t RunCount() const = 0;
    virtual std::string LastScriptPath() const = 0;
    // How long a script may run before its process group is stopped and the
    // run fails as not run (two minutes at first).
    virtual void SetTimeLimit(std::chrono::milliseconds limit) = 0;
};

}  // namespace kvn
