/*
 * The workspace's scripting-preferences implementation: it stores the user interaction level and
 * traces each change.
 */
#include "scripting_prefs.h"

#include <new>

#include "host/host_runtime.h"
#include "host/scripting_prefs.h"

namespace host {
namespace {

class ScriptingPrefsImpl final : public CPMUnknown<IScriptingPrefs> {
public:
    using CPMUnknown::CPMUnknown;
    void SetUserInteractionLevel(uint32_t level) override {
        level_ = level;
        // The level is traced as four characters, highest byte first: 0x41424344 prints 'ABCD'.
        char code[5] = {static_cast<char>(level >> 24), static_cast<char>(level >> 16), static_cast<char>(level >> 8),
                        static_cast<char>(level), '\0'};
        TraceEvent("scripting", std::string("user interaction level '") + code + "'");
    }
    uint32_t GetUserInteractionLevel() const override { return level_; }

private:
    // A server runs scripts without a user: they may not interact by default.
    uint32_t level_ = kNeverInteract;
};

}  // namespace

RegistrationEntry ScriptingPrefsRegistration() { return MakeRegistrationEntry<ScriptingPrefsImpl>(kScriptingPrefsImpl); }

}  // namespace host
