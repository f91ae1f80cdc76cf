// Sending module messages to other plug-ins by four-character code, and the
// one message every sender of scripts uses.
#pragma once

#include <cstdint>

#include "common/module_records.h"
#include "host/id_file.h"

// Hands the block to the target's module interface: 0 when delivered, -1 when
// the code is not one of this plug-in's routes or the target is not loaded.
int32_t CallPluginEntry(PluginCode code, ParameterBlock* block);

// Time this plug-in has waited for the targets of its messages to answer,
// in nanoseconds, since it was loaded (the benchmarks read it).
uint64_t MessageAnswerNanoseconds();

// A message under construction (see MessageRecords) that sends itself.
struct ModuleMessage : MessageRecords {
    using MessageRecords::MessageRecords;

    // Sends and answers as a record-answer sender: -1708 when the block came
    // back undelivered (status not 0), else the low 16 bits of the result.
    int16_t SendForResult(PluginCode code);
};

// Runs a script through the script-launching plug-in. The launcher stores a
// malloc'd result text (the caller frees it) and its byte length on success.
// Returns the launcher's status, low 16 bits: 0 success, 0xFFFF when no
// launcher took the message (then the outs are as the caller left them).
uint16_t LaunchScript(const uint8_t* scriptNamePString, const host::IDFile* folder, char** resultText,
                      int32_t* resultLength);

// The sender code Vespren copies into its messages: 'AQMh' while it runs.
void SetOwnMessageCode();
void ClearOwnMessageCode();
int32_t OwnMessageCode();
