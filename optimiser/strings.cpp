// Plenwise's string table: the English texts behind its string keys.
#include <array>

#include "plugin_resources.h"

namespace plenwise {
namespace {

// Each entry pairs a string key with its English text; a key used elsewhere, such as the one in
// the start-up alert, finds its text here.
constexpr host::StringEntry kStrings[] = {
    {"0x11b800kPLNWIdleTaskKey", "Plenwise idle task"},
    {"0x11b800kPLNWServerRunning", "Plenwise is running on this server."},
    {"0x11b800kPLNWPrefsResetMessageKey",
     "The Plenwise preferences file was written by another version and has been replaced by the default settings."},
    // Numbered messages (message_table.cpp).
    {"0x11b800kPLNWMsgStr1Key",
     "Plenwise could not create its layer \"_Tallowgrain_\": a layer of that name already exists in the document."},
    {"0x11b800kPLNWMsgStr2Key", "Plenwise could not export a run of static page items to an EPS file."},
    {"0x11b800kPLNWMsgStr3Key", "Plenwise could not place an exported run file in its replacement frame."},
    {"0x11b800kPLNWMsgStr4Key", "Plenwise could not relink a placed graphic into the temporary files folder."},
};

}  // namespace

// The span views the static array, so it stays valid for the whole program and nothing is copied.
std::span<const host::StringEntry> StringTable() { return kStrings; }

}  // namespace plenwise
