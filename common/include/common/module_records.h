// The records of one module message. Plug-ins built separately exchange them,
// so every offset below is binding.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// One message: the sender owns it for the length of the call.
struct ParameterBlock {
    int32_t status;  // preset by the sender (-1); written by the receiver, never by the router
    int32_t opcode;
    struct ReplyRecord* reply;
    struct ParamRecord* params;
};

// The receiver's answer.
struct ReplyRecord {
    int32_t result;       // senders read its low 16 bits
    uint8_t data[356];    // laid out per opcode
    int32_t senderCode;   // the sender's own code, or 0
    uint8_t reserved[4];
};

// The arguments.
struct ParamRecord {
    uint8_t bytes[20];
    int16_t shorts[40];
    int32_t longs[40];
    uint8_t reserved[324];
    void* pointers[40];
    uint8_t strings[6][256];  // PStrings
};

static_assert(sizeof(void*) == 8, "the message records are laid out for 64-bit pointers");
static_assert(sizeof(ParameterBlock) == 24);
static_assert(offsetof(ParameterBlock, status) == 0);
static_assert(offsetof(ParameterBlock, opcode) == 4);
static_assert(offsetof(ParameterBlock, reply) == 8);
static_assert(offsetof(ParameterBlock, params) == 16);
static_assert(sizeof(ReplyRecord) == 368);
static_assert(offsetof(ReplyRecord, result) == 0);
static_assert(offsetof(ReplyRecord, data) == 4);
static_assert(offsetof(ReplyRecord, senderCode) == 360);
static_assert(offsetof(ReplyRecord, reserved) == 364);
static_assert(sizeof(ParamRecord) == 2440);
static_assert(offsetof(ParamRecord, bytes) == 0);
static_assert(offsetof(ParamRecord, shorts) == 20);
static_assert(offsetof(ParamRecord, longs) == 100);
static_assert(offsetof(ParamRecord, reserved) == 260);
static_assert(offsetof(ParamRecord, pointers) == 584);
static_assert(offsetof(ParamRecord, strings) == 904);

// One message's records on the sender's stack: every record zero, status
// preset to -1, the records linked to the block. Lives for the length of the call.
struct MessageRecords {
    ParameterBlock block;
    ReplyRecord reply;
    ParamRecord params;

    explicit MessageRecords(int32_t opcode) {
        // The records lie end to end: one clear of them all costs less than
        // one per record, and a job sends several messages for every record.
        std::memset(static_cast<void*>(this), 0, sizeof(MessageRecords));
        block.status = -1;
        block.opcode = opcode;
        block.reply = &reply;
        block.params = &params;
    }
    MessageRecords(const MessageRecords&) = delete;
    MessageRecords& operator=(const MessageRecords&) = delete;
};
static_assert(offsetof(MessageRecords, reply) == sizeof(ParameterBlock));
static_assert(offsetof(MessageRecords, params) == sizeof(ParameterBlock) + sizeof(ReplyRecord));
static_assert(sizeof(MessageRecords) == sizeof(ParameterBlock) + sizeof(ReplyRecord) + sizeof(ParamRecord));

// A four-character code, first character in the most significant byte.
using PluginCode = int32_t;

constexpr PluginCode MakePluginCode(const char (&c)[5]) {
    return static_cast<PluginCode>((static_cast<uint32_t>(static_cast<uint8_t>(c[0])) << 24) |
                                   (static_cast<uint32_t>(static_cast<uint8_t>(c[1])) << 16) |
                                   (static_cast<uint32_t>(static_cast<uint8_t>(c[2])) << 8) |
                                   static_cast<uint32_t>(static_cast<uint8_t>(c[3])));
}

inline constexpr PluginCode kJolexCode = MakePluginCode("AqmH");
inline constexpr PluginCode kPlenwiseCode = MakePluginCode("AqmE");
inline constexpr PluginCode kFoldwrightCode = MakePluginCode("AqmR");
inline constexpr PluginCode kMergeCode = MakePluginCode("AqmM");
inline constexpr PluginCode kScriptLauncherCode = MakePluginCode("AQMS");
inline constexpr PluginCode kLinkCode = MakePluginCode("Aqm6");
// Vespren's own code in the records it sends.
inline constexpr PluginCode kVesprenSenderCode = MakePluginCode("AQMh");
static_assert(kJolexCode == 0x41716D48);
static_assert(kVesprenSenderCode == 0x41514D68);

// Answer of a record-answer sender whose message was not delivered.
inline constexpr int16_t kMessageNotDelivered = -1708;
// Opcode of the script launcher's run-script message.
inline constexpr int32_t kLaunchScriptOpcode = 1201;
