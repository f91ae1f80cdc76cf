#include "common/module_messages.h"

#include <cstdio>
#include <string>

#include "common/plugin_identity.h"
#include "host/host_runtime.h"
#include "host/session.h"
#include "kvn/module_interface.h"

namespace {

int32_t gOwnMessageCode = 0;

std::string CodeText(PluginCode code) {
    const auto c = static_cast<uint32_t>(code);
    const char text[] = {'\'', static_cast<char>(c >> 24), static_cast<char>(c >> 16), static_cast<char>(c >> 8),
                         static_cast<char>(c), '\'', '\0'};
    return text;
}

void TraceRoute(PluginCode code, int32_t opcode, const char* outcome) {
    host::TraceEvent("route", std::string(ThisPlugIn().name) + " -> " + CodeText(code) + " opcode " +
                                  std::to_string(opcode) + ": " + outcome);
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
    module->Execute(block);
    TraceRoute(code, opcode, "delivered");
    return 0;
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
