/*
 * Announces the driver to the merge plug-in in two calls through CallPluginEntry. The first is a
 * version check (401) whose status is preset, so that a block nobody answered can be told apart.
 * The second is an add-driver call (305) carrying a packed 232-byte record with the value, the
 * extra, a length-prefixed name and the sender code. Each failure is shown to the user as an OK
 * message naming the driver and is returned as a code. DriverNameText is separate: it translates
 * the name key into a caller's buffer.
 */
#include "driver_registration.h"

#include <cstddef>
#include <cstring>
#include <string>

#include "common/module_messages.h"
#include "common/pstring.h"
#include "common/text_conversion.h"
#include "messages/driver_message.h"
#include "host/pm_string.h"

namespace vespren {
namespace {

constexpr int32_t kVersionCheckOpcode = 401;
constexpr int32_t kAddDriverOpcode = 305;
// 401's status preset: a block that comes back with it was not answered.
constexpr int32_t kUnansweredStatus = -2;
// The oldest merge plug-in that takes this driver: 5.12.
constexpr uint32_t kOldestMajor = 5;
constexpr uint32_t kOldestMinor = 12;
// Where 401's answer lands in the ParamRecord's int32 area (P 180 and P 184).
constexpr size_t kMajorVersionSlot = (180 - 100) / 4;
// The int32 area starts at P 100, so P 180 is slot (180-100)/4 = 20 and P 184 is slot 21.
constexpr size_t kMinorVersionSlot = (184 - 100) / 4;

constexpr const char* kDriverNameKey = "0x10FD00kTGPDVPSDriverNameStringKey";

// 305's record, in the ReplyRecord's place: 232 bytes, zero but for these.
#pragma pack(push, 1)
struct AddDriverRecord {
    // Only its low 16 bits are read as the result.
    int32_t result;       // written by the merge plug-in
    uint8_t unused4[8];
    int32_t value;        // 11003
    int32_t extra;        // 0
    uint8_t unused20[8];
    // Byte 0 holds the length and the bytes follow it, so 132 bytes hold at most 131 name bytes.
    uint8_t name[132];    // PString; at most 131 bytes, so it ends before the sender code
    int32_t senderCode;   // 'AQMh'
    uint8_t unused164[68];
};
#pragma pack(pop)
// pack(1) leaves no padding, and these asserts pin every offset the merge plug-in reads, so any
// change to a field's size fails to compile.
static_assert(sizeof(AddDriverRecord) == 232);
static_assert(offsetof(AddDriverRecord, value) == 12);
static_assert(offsetof(AddDriverRecord, extra) == 16);
static_assert(offsetof(AddDriverRecord, name) == 28);
static_assert(offsetof(AddDriverRecord, senderCode) == 160);
constexpr size_t kNameMaxBytes = sizeof(AddDriverRecord::name) - 1;

void Report(const std::string& text) {
    uint8_t message[kPStringFieldSize];
    // The conversion is bounded by the message buffer's size.
    PMStringToPString(host::PMString(text), message, static_cast<int32_t>(sizeof message));
    ShowDriverMessage(message, kOkButtonSet);
}

int16_t ReportNotRunning(const char* name) {
    Report(std::string("Error adding the ") + name + " driver. Tallowgrain Pro may not be running.");
    return kMessageNotDelivered;
}

int16_t ReportTooOld(const char* name) {
    Report(std::string("This version of the ") + name + " driver works only with Tallowgrain Pro " + "5.12 and above.");
    return kMergePlugInTooOld;
}

bool NewEnough(uint32_t major, uint32_t minor) {
    // 5.11 fails, 5.12 and 5.40 pass, and 6.0 passes whatever its minor number.
    return major > kOldestMajor || (major == kOldestMajor && minor >= kOldestMinor);
}

}  // namespace

int16_t RegisterDriver(const char* name, int32_t value, int32_t extra) {
    // A null name becomes empty, so the string joins and the memcpy below stay defined.
    if (name == nullptr) name = "";

    ParamRecord versionParams{};
    ParameterBlock versionCheck{kUnansweredStatus, kVersionCheckOpcode, nullptr, &versionParams};
    CallPluginEntry(kMergeCode, &versionCheck);
    // The status still holding its preset of -2 means nothing answered, which is reported as the
    // merge plug-in not running.
    if (versionCheck.status == kUnansweredStatus) return ReportNotRunning(name);
    const auto major = static_cast<uint32_t>(versionParams.longs[kMajorVersionSlot]);
    const auto minor = static_cast<uint32_t>(versionParams.longs[kMinorVersionSlot]);
    if (!NewEnough(major, minor)) return ReportTooOld(name);

    alignas(8) AddDriverRecord record{};
    record.value = value;
    record.extra = extra;
    // The copy is bounded to 131 bytes, so the length fits byte 0 and the text ends before
    // senderCode.
    const size_t nameBytes = Utf8CutLength(name, kNameMaxBytes);
    record.name[0] = static_cast<uint8_t>(nameBytes);
    std::memcpy(record.name + 1, name, nameBytes);
    record.senderCode = OwnMessageCode();
    // The status is preset to -1 here; any non-zero status after the call counts as not running.
    ParameterBlock addDriver{-1, kAddDriverOpcode, reinterpret_cast<ReplyRecord*>(&record), nullptr};
    CallPluginEntry(kMergeCode, &addDriver);
    if (addDriver.status != 0) return ReportNotRunning(name);

    // A result of 0xFFFFFBE6 keeps 0xFBE6, which as int16 is -1050 and so is reported as too old.
    const auto result = static_cast<int16_t>(record.result & 0xFFFF);
    if (result == 0) return 0;
    if (result == kMergePlugInTooOld) return ReportTooOld(name);
    if (result == kMessageNotDelivered) return ReportNotRunning(name);
    Report(std::string("Error adding the ") + name + " driver. Tallowgrain Pro reported error code: " +
           std::to_string(result));
    return result;
}

char* DriverNameText(char* buffer, int32_t size) {
    // The key is translated before it is converted, and the conversion is bounded by `size`.
    host::PMString name(kDriverNameKey, true);
    name.Translate();
    PMStringToCString(name, buffer, size);
    return buffer;
}

}  // namespace vespren
