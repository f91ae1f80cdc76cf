#include "common/module_messages.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <span>
#include <string>
#include <string_view>

#include "common/plugin_identity.h"
#include "common/session_interfaces.h"
#include "host/host_runtime.h"
#include "host/session.h"
#include "host/tick_clock.h"
#include "kvn/module_interface.h"

namespace {

int32_t gOwnMessageCode = 0;
// Each route row's target, as kept while the plug-in runs.
std::array<KeptInterfaceSlot, 8> gRouteSlots{};
uint64_t gAnswerTicks = 0;  // a job sends thousands of messages: the cheap clock times them

// The start of a route's trace line, "<plug-in> -> '<code>' opcode ", is the
// same for every message sent by that code: each code's is put together once
// and kept, so a message only adds its opcode and outcome (a long job sends
// several messages for every record and each is traced).
constexpr size_t kPrefixRoom = 64;
struct LinePrefix {
    PluginCode code = 0;
    size_t length = 0;  // 0: a free place
    char text[kPrefixRoom];
};
LinePrefix gPrefixes[8];

char* PutPrefix(char* at, std::string_view name, PluginCode code) {
    const auto c = static_cast<uint32_t>(code);
    const auto put = [&](std::string_view part) { at = std::copy(part.begin(), part.end(), at); };
    put(name);
    put(" -> '");
    // The code's four characters end at a zero byte, as a C string would.
    const char quoted[] = {static_cast<char>(c >> 24), static_cast<char>(c >> 16), static_cast<char>(c >> 8),
                           static_cast<char>(c), '\'', '\0'};
    put(std::string_view(quoted));
    put(" opcode ");
    return at;
}

// The code's kept prefix; null when the plug-in's name is too long to keep
// one, or every place is taken.
const LinePrefix* PrefixOf(PluginCode code) {
    for (const LinePrefix& p : gPrefixes) {
        if (p.length == 0) break;
        if (p.code == code) return &p;
    }
    const std::string_view name = ThisPlugIn().name;
    if (name.size() + 24 > kPrefixRoom) return nullptr;
    for (LinePrefix& p : gPrefixes) {
        if (p.length != 0) continue;
        p.code = code;
        p.length = static_cast<size_t>(PutPrefix(p.text, name, code) - p.text);
        return &p;
    }
    return nullptr;
}

// What came of a message, as its trace line ends; kept in a fixed room for
// the same reason as the prefixes.
constexpr size_t kOutcomeRoom = 32;
struct Outcome {
    char text[kOutcomeRoom] = {};
    size_t length = 0;
};
constexpr Outcome MakeOutcome(std::string_view said) {
    Outcome o;
    for (const char c : said) o.text[o.length++] = c;
    return o;
}
constexpr Outcome kDelivered = MakeOutcome(": delivered");
constexpr Outcome kNotARoute = MakeOutcome(": not a route of this plug-in");
constexpr Outcome kNotLoaded = MakeOutcome(": target not loaded");

constexpr size_t kOpcodeRoom = 12;  // an int32 in decimal

void TraceRoute(PluginCode code, int32_t opcode, const Outcome& outcome) {
    char fixed[kPrefixRoom + kOpcodeRoom + kOutcomeRoom];
    std::string spill;
    char* at = fixed;
    if (const LinePrefix* prefix = PrefixOf(code)) {
        // The whole room is copied: a fixed size copies in a few moves.
        std::memcpy(at, prefix->text, kPrefixRoom);
        at += prefix->length;
    } else {
        const std::string_view name = ThisPlugIn().name;
        spill.resize(name.size() + kPrefixRoom + kOpcodeRoom + kOutcomeRoom);
        at = PutPrefix(spill.data(), name, code);
    }
    const char* const start = spill.empty() ? fixed : spill.data();
    at = std::to_chars(at, at + kOpcodeRoom, opcode).ptr;
    std::memcpy(at, outcome.text, kOutcomeRoom);
    at += outcome.length;
    host::TraceEvent("route", std::string_view(start, static_cast<size_t>(at - start)));
}

}  // namespace

int32_t CallPluginEntry(PluginCode code, ParameterBlock* block) {
    // The last row for the code counts.
    const std::span<const RouteEntry> routes = ThisPlugIn().routes;
    size_t row = routes.size();
    while (row > 0 && routes[row - 1].code != code) --row;
    const RouteEntry* route = row > 0 ? &routes[row - 1] : nullptr;
    const int32_t opcode = block != nullptr ? block->opcode : 0;
    if (route == nullptr) {
        TraceRoute(code, opcode, kNotARoute);
        return -1;
    }
    KeptInterfaceSlot* slot = row <= gRouteSlots.size() ? &gRouteSlots[row - 1] : nullptr;
    const SessionInterfacePtr<kvn::IModule> module(route->sessionInterface, slot);
    if (!module) {
        TraceRoute(code, opcode, kNotLoaded);
        return -1;
    }
    const uint64_t start = host::TickClock::Now();
    module->Execute(block);
    gAnswerTicks += host::TickClock::Now() - start;
    TraceRoute(code, opcode, kDelivered);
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
