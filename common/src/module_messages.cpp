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
uint64_t gAnswerTicks = 0;  // a job sends thousands of messages: the cheap clock times them, when asked

// What came of a message, as its trace line ends; kept in a fixed room, as
// the prefixes are.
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

// What this plug-in keeps of each code it sends to (a long job sends several
// messages for every record, each routed and traced): the code's route row,
// its target as kept while the plug-in runs, and the start of its trace line,
// "<plug-in> -> '<code>' opcode ", the same for every message of the code.
constexpr size_t kPrefixRoom = 64;
struct CodeEntry {
    PluginCode code = 0;
    const RouteEntry* route = nullptr;  // null: not a route of this plug-in
    KeptInterfaceSlot target;
    size_t prefixLength = 0;  // 0: a free place
    char prefix[kPrefixRoom];
};
std::array<CodeEntry, 8> gCodes{};

const RouteEntry* RouteOf(PluginCode code) {
    // The last row for the code counts.
    const std::span<const RouteEntry> routes = ThisPlugIn().routes;
    for (size_t row = routes.size(); row > 0; --row)
        if (routes[row - 1].code == code) return &routes[row - 1];
    return nullptr;
}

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

// The code's entry, made on its first message; null when the plug-in's name
// is too long to keep a prefix for, or every place is taken.
CodeEntry* EntryOf(PluginCode code) {
    for (CodeEntry& e : gCodes) {
        if (e.prefixLength != 0) {
            if (e.code == code) return &e;
            continue;
        }
        const std::string_view name = ThisPlugIn().name;
        if (name.size() + 24 > kPrefixRoom) return nullptr;
        e.code = code;
        e.route = RouteOf(code);
        e.prefixLength = static_cast<size_t>(PutPrefix(e.prefix, name, code) - e.prefix);
        return &e;
    }
    return nullptr;
}

// Writes the line's opcode and outcome after `at`; the line's end.
char* PutEnding(char* at, int32_t opcode, const Outcome& outcome) {
    at = std::to_chars(at, at + kOpcodeRoom, opcode).ptr;
    // The whole room is copied: a fixed size copies in a few moves.
    std::memcpy(at, outcome.text, kOutcomeRoom);
    return at + outcome.length;
}

void TraceRoute(const CodeEntry* entry, PluginCode code, int32_t opcode, const Outcome& outcome) {
    if (entry != nullptr) {
        char line[kPrefixRoom + kOpcodeRoom + kOutcomeRoom];
        std::memcpy(line, entry->prefix, entry->prefixLength);
        const char* const end = PutEnding(line + entry->prefixLength, opcode, outcome);
        host::TraceEvent("route", std::string_view(line, static_cast<size_t>(end - line)));
        return;
    }
    const std::string_view name = ThisPlugIn().name;
    std::string line(name.size() + kPrefixRoom + kOpcodeRoom + kOutcomeRoom, '\0');
    const char* const end = PutEnding(PutPrefix(line.data(), name, code), opcode, outcome);
    host::TraceEvent("route", std::string_view(line.data(), static_cast<size_t>(end - line.data())));
}

}  // namespace

int32_t CallPluginEntry(PluginCode code, ParameterBlock* block) {
    CodeEntry* const entry = EntryOf(code);
    const RouteEntry* const route = entry != nullptr ? entry->route : RouteOf(code);
    const int32_t opcode = block != nullptr ? block->opcode : 0;
    if (route == nullptr) {
        TraceRoute(entry, code, opcode, kNotARoute);
        return -1;
    }
    const SessionInterfacePtr<kvn::IModule> module(route->sessionInterface,
                                                   entry != nullptr ? &entry->target : nullptr);
    if (!module) {
        TraceRoute(entry, code, opcode, kNotLoaded);
        return -1;
    }
    const bool timed = host::SpanTimingOn();
    const uint64_t start = timed ? host::TickClock::Now() : 0;
    module->Execute(block);
    if (timed) gAnswerTicks += host::TickClock::Now() - start;
    TraceRoute(entry, code, opcode, kDelivered);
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
