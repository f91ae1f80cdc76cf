#include "common/module_messages.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "common/plugin_identity.h"
#include "host/host_runtime.h"
#include "host/session.h"
#include "host/tick_clock.h"
#include "kvn/module_interface.h"

namespace {

int32_t gOwnMessageCode = 0;
uint64_t gAnswerTicks = 0;  // a job sends thousands of messages: the cheap clock times them

// Put together on the stack and handed over as it is: every record
// of a long job sends several messages and each is traced.
void TraceRoute(PluginCode code, int32_t opcode, const char* outcome) {
    const auto c = static_cast<uint32_t>(code);
    const std::string_view name = ThisPlugIn().name;
    const std::string_view said = outcome;
    char fixed[160];
    const size_t size = name.size() + said.size() + 40;
    std::string spill;
    char* const start = size <= sizeof fixed ? fixed : (spill.resize(size), spill.data());
    char* at = start;
    const auto put = [&](std::string_view part) { at = std::copy(part.begin(), part.end(), at); };
    put(name);
    put(" -> '");
    // The code's four characters end at a zero byte, as a C string would.
    const char quoted[] = {static_cast<char>(c >> 24), static_cast<char>(c >> 16), static_cast<char>(c >> 8),
                           static_cast<char>(c), '\'', '\0'};
    put(std::string_view(quoted));
    put(" opcode ");
    at = std::to_chars(at, at + 12, opcode).ptr;
    put(": ");
    put(said);
    host::TraceEvent("route", std::string_view(start, static_cast<size_t>(at - start)));
}

}  // namespace

int32_t CallPluginEntry(PluginCode code, ParameterBlock* block) {
    const RouteEntry* route = nullptr;
    for (const RouteEntry& r : ThisPlugIn().routes)
        if (r.code == code) route = &r;
    const int32_t opcode = block != nullptr ? block->opcode : 0;
    if (route == nullptr) {
        TraceRoute(code, opcode, "not a route of this plug-in");
        return -1;
    }
    host::ISession* session = host::GetExecutionContextSession();
    host::InterfacePtr<kvn::IModule> module(session, route->sessionInterface);
    if (!module) {
        TraceRoute(code, opcode, "target not loaded");
        return -1;
    }
    const uint64_t start = host::TickClock::Now();
    module->Execute(block);
    gAnswerTicks += host::TickClock::Now() - start;
    TraceRoute(code, opcode, "delivered");
    return 0;
}

uint64_t MessageAnswerNanoseconds() {
    // Each reading converts at the rate measured so far; callers subtract
    // readings, so the sum never goes back.
    static uint64_t reported = 0;
    reported = std::max(reported, host::TickClock::ToNanoseconds(gAnswerTicks));
    return reported;
}

int16_t ModuleMessage::SendForResult(PluginCode code) {
    CallPluginEntry(code, &block);
    if (block.status != 0) return kMessageNotDelivered;
    return static_cast<int16_t>(reply.result & 0xFFFF);
}

uint16_t LaunchScript(const uint8_t* scriptNamePString, const host::IDFile* folder, char** resultText,
                      int32_t* resultLength) {
    ModuleMessage message(kLaunchScriptOpcode);
    message.params.pointers[0] = const_cast<uint8_t*>(scriptNamePString);
    message.params.pointers[1] = resultText;
    message.params.pointers[2] = resultLength;
    message.params.pointers[3] = const_cast<host::IDFile*>(folder);
    CallPluginEntry(kScriptLauncherCode, &message.block);
    return static_cast<uint16_t>(message.block.status & 0xFFFF);
}

void SetOwnMessageCode() { gOwnMessageCode = kVesprenSenderCode; }
void ClearOwnMessageCode() { gOwnMessageCode = 0; }
int32_t OwnMessageCode() { return gOwnMessageCode; }
