// The common code's tests run it as a plug-in of their own, with the routes of
// a plug-in that may reach every code of the family.
#include <array>

#include "common/plugin_identity.h"

namespace {

constexpr std::array kRoutes{
    RouteEntry{kJolexCode, host::PMIID{0x1A7300}},     RouteEntry{kPlenwiseCode, host::PMIID{0x11B806}},
    RouteEntry{kFoldwrightCode, host::PMIID{0x1E6400}}, RouteEntry{kMergeCode, host::PMIID{0x1B9B08}},
    RouteEntry{kScriptLauncherCode, host::PMIID{0x12D800}},
};
constexpr std::array<int32_t, 0> kNoDrawEvents{};

constexpr PluginIdentity kIdentity{
    "CommonTests", "TEST", 0x7E5700, host::PMIID{}, "", host::ClassID{}, kNoDrawEvents, kRoutes,
};

}  // namespace

const PluginIdentity& ThisPlugIn() { return kIdentity; }
void DeliverableStartup() {}
void DeliverableShutdownFirst() {}
void DeliverableShutdownLast() {}
uint32_t DeliverableIdleRun() { return 500; }
void DispatchModuleMessage(ParameterBlock* block) { block->status = -1; }

// --- Message table and preferences record of the test plug-in ---------------
// (strings, templates and preferences-file tests)
#include <cstring>

#include "common/message_table.h"
#include "common/prefs_file.h"

namespace {

constexpr std::array<const char*, 3> kTestMessageKeys{
    "0x7E5700kTESTMsgStr1Key", "0x7E5700kTESTMsgStr2Key", "0x7E5700kTESTMsgStr3Key"};

uint8_t g_testRecord[64];

// Marks the bytes behind the header, so a test can tell defaults from zeros.
void FillTestDefaults() { std::memcpy(g_testRecord + 40, "DFLT", 4); }

const PrefsTraits kTestPrefs{
    .fileName = "KVN Common Tests.prf",
    .recordName = "CommonTests",
    .version = 7,
    .recordSize = sizeof g_testRecord,
    .createFolders = true,
    .resetWarningKey = "0x7E5700kTESTPrefsResetKey",
    .resetWarningText = nullptr,
    .record = g_testRecord,
    .fillDefaults = FillTestDefaults,
};

}  // namespace

std::span<const char* const> MessageTableKeys() { return kTestMessageKeys; }
const PrefsTraits& ThisPlugInPrefs() { return kTestPrefs; }
