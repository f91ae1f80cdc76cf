// The product family's script-launching plug-in, as a stand-in: message 1201
// runs a named script (an executable file) from the caller's folder or the
// launcher's own scripts folder, with the host's script arguments.
#include <array>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "common/module_records.h"
#include "host/host_runtime.h"
#include "host/id_file.h"
#include "host/plugin.h"
#include "host/script_args.h"
#include "kvn/module_interface.h"
#include "script_process.h"

namespace kvn {
namespace {

// The launcher's status when the script could not be found or started.
constexpr int32_t kScriptNotRun = -1;

// One launcher's settings and counters; while `canned` is set, a run answers with cannedStatus
// and, only when cannedHasText, with cannedText as its result, without starting any process.
struct LauncherState {
    const host::Host* owner = nullptr;
    bool canned = false;
    int32_t cannedStatus = 0;
    std::string cannedText;
    bool cannedHasText = false;
    std::string scriptsFolder;  // empty: <application folder>/Scripts
    int32_t runCount = 0;
    std::string lastScriptPath;
    std::chrono::milliseconds timeLimit = kScriptTimeLimit;
};

// Each host session starts with a launcher in its plain state, even when the
// library stayed loaded from an earlier one.
LauncherState& State() {
    static LauncherState state;
    // Comparing owner with the current host resets every other field to its default whenever the
    // host changes, so settings made through the control interface last only for the session that
    // made them.
    if (state.owner != host::Host::Current()) state = LauncherState{host::Host::Current()};
    return state;
}

std::string ScriptsFolder() {
    if (!State().scriptsFolder.empty()) return State().scriptsFolder;
    host::Host* h = host::Host::Current();
    return (std::filesystem::path(h != nullptr ? h->ApplicationFolder() : ".") / "Scripts").string();
}

// The host's script arguments as UTF-8 name and value pairs, read again on each run; an empty list
// when the script-arguments utility cannot be had.
std::vector<std::pair<std::string, std::string>> ScriptArguments() {
    std::vector<std::pair<std::string, std::string>> out;
    auto* utils = static_cast<host::IScriptArgs*>(host::UtilsBoss::QueryUtils(host::IID_ISCRIPTARGS));
    host::InterfacePtr<host::IScriptArgs> args(utils);
    if (!args) return out;
    for (const auto& [name, value] : args->GetAll()) out.emplace_back(name.GetUTF8String(), value.GetUTF8String());
    return out;
}

// Hands the text to the caller as malloc'd bytes, as the callers free it.
void StoreResult(ParamRecord& params, const std::string& text) {
    // pointers[1] receives the text and pointers[2], when given, its length; without pointers[1]
    // nothing is allocated.
    auto** resultText = static_cast<char**>(params.pointers[1]);
    auto* resultLength = static_cast<int32_t*>(params.pointers[2]);
    if (resultText == nullptr) return;
    char* copy = static_cast<char*>(std::malloc(text.size() + 1));
    // When memory is short neither the text nor the length is written.
    if (copy == nullptr) return;
    std::memcpy(copy, text.data(), text.size());
    // The copy ends in a NUL that the length leaves out: "ok" takes 3 bytes and reports length 2.
    copy[text.size()] = '\0';
    *resultText = copy;
    if (resultLength != nullptr) *resultLength = static_cast<int32_t>(text.size());
}

void RunScript(ParameterBlock& block) {
    ParamRecord& params = *block.params;
    // The name is length-prefixed: its first byte is the count of characters that follow, so the
    // bytes 3 'r' 'u' 'n' give "run"; pointers[3] is an optional folder.
    const auto* name = static_cast<const uint8_t*>(params.pointers[0]);
    const auto* folder = static_cast<const host::IDFile*>(params.pointers[3]);
    LauncherState& state = State();
    // Every call counts, whether it is canned, refused or fails.
    ++state.runCount;
    const std::string scriptName = name != nullptr ? std::string(reinterpret_cast<const char*>(name + 1), name[0]) : "";
    std::filesystem::path path(scriptName);
    // An absolute name is used as it is; a relative one is joined to the caller's folder, or to
    // the scripts folder when no folder is given.
    if (!path.is_absolute()) path = std::filesystem::path(folder != nullptr ? folder->GetPath() : ScriptsFolder()) / path;
    state.lastScriptPath = path.string();
    host::TraceEvent("script", "running " + state.lastScriptPath);

    // The canned reply comes before the empty-name check, so even a call without a name gets the
    // canned status.
    if (state.canned) {
        if (state.cannedHasText) StoreResult(params, state.cannedText);
        block.status = state.cannedStatus;
        return;
    }
    // Without a name the path would be just the folder, so nothing is started.
    if (scriptName.empty()) {
        block.status = kScriptNotRun;
        return;
    }
    const ScriptRun run = RunScriptProcess(path.string(), ScriptArguments(), state.timeLimit);
    if (!run.started) {
        block.status = kScriptNotRun;
        return;
    }
    // A run stopped at the time limit reports kScriptNotRun and passes none of its output on.
    if (run.timedOut) {
        host::TraceEvent("script", "stopped " + state.lastScriptPath + " after " +
                                       std::to_string(state.timeLimit.count()) + " ms");
        block.status = kScriptNotRun;
        return;
    }
    // Callers that log results want the output even of a failed run.
    if (!run.output.empty() || run.exitStatus == 0) StoreResult(params, run.output);
    // The script's exit status becomes the request's status unchanged; a failed run with no output
    // leaves the result pointers as they were.
    block.status = run.exitStatus;
}

class LauncherModule final : public host::CPMUnknown<IModule> {
public:
    using CPMUnknown::CPMUnknown;
    // A null block is ignored; any other opcode, or a request without its parameter record, gets
    // status -1.
    void Execute(ParameterBlock* block) override {
        if (block == nullptr) return;
        if (block->opcode != kLaunchScriptOpcode || block->params == nullptr) {
            block->status = -1;
            return;
        }
        RunScript(*block);
    }
};

class LauncherControl final : public host::CPMUnknown<IScriptLauncherControl> {
public:
    using CPMUnknown::CPMUnknown;
    // A null text sets a status-only reply, while an empty text is still stored as the result.
    void SetCannedReply(int32_t status, const char* text) override {
        State().canned = true;
        State().cannedStatus = status;
        State().cannedHasText = text != nullptr;
        State().cannedText = text != nullptr ? text : "";
    }
    // The canned status and text stay in place but are no longer used.
    void ClearCannedReply() override { State().canned = false; }
    void SetScriptsFolder(const std::string& folder) override { State().scriptsFolder = folder; }
    int32_t RunCount() const override { return State().runCount; }
    std::string LastScriptPath() const override { return State().lastScriptPath; }
    void SetTimeLimit(std::chrono::milliseconds limit) override { State().timeLimit = limit; }
};

constexpr uint32_t kModuleImpl = 0x12D801;
constexpr uint32_t kControlImpl = 0x12D802;

const host::RegistrationEntry kControlEntry = host::MakeRegistrationEntry<LauncherControl>(host::ImplementationID{kControlImpl}, nullptr);
// The module entry points to the control entry, so kRegistrations heads a chain of both
// implementations.
const host::RegistrationEntry kModuleEntry = host::MakeRegistrationEntry<LauncherModule>(host::ImplementationID{kModuleImpl}, &kControlEntry);
const host::RegistrationEntry* const kRegistrations = &kModuleEntry;

// Both interfaces are added to the session boss, so the control and the module share the one
// per-session State().
constexpr std::array kSessionAddIns{
    host::InterfaceBinding{IID_ISCRIPTLAUNCHER, host::ImplementationID{kModuleImpl}},
    host::InterfaceBinding{IID_ISCRIPTLAUNCHERCONTROL, host::ImplementationID{kControlImpl}},
};
constexpr std::array kAddIns{host::AddInDefinition{host::kSessionBoss, kSessionAddIns}};

}  // namespace
}  // namespace kvn

extern "C" __attribute__((visibility("default"))) host::IPlugIn* GetPlugIn() {
    // Built on the first call; each later call returns the same plug-in object.
    static const host::ResourceTable resources{"KVN Script Launcher", 0x12D800, {}, kvn::kAddIns, {}, {}};
    static host::PlugInObject plugIn(kvn::kRegistrations, resources);
    return &plugIn;
}
