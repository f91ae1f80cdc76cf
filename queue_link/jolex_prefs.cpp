/*
 * Holds the one preferences record and the two lists beside it, and fills them with the defaults;
 * each list is a function static, made on its first call.
 */
#include "jolex_prefs.h"

#include <algorithm>
#include <cstring>

namespace {

// A placeholder of the form the engine expects: four digits, "-", seventeen digits.
constexpr const char* kDefaultOrderCode = "0114-00000000000000001";
static_assert(std::char_traits<char>::length(kDefaultOrderCode) == 22);

JolexPrefs gPrefs{};

}  // namespace

JolexPrefs& Prefs() { return gPrefs; }

std::vector<std::string>& CommunicationMethods() {
    static std::vector<std::string> methods;
    return methods;
}

std::map<std::string, std::string>& ScriptMappings() {
    static std::map<std::string, std::string> mappings;
    return mappings;
}

std::string PrefsName() {
    // Byte 0 is the length and the text follows without a terminator: after SetPrefsName("Jolex"),
    // name[0] is 5 and bytes 1 to 5 hold the letters.
    return std::string(reinterpret_cast<const char*>(gPrefs.name) + 1, gPrefs.name[0]);
}

void SetPrefsName(std::string_view name) {
    // Byte 0 holds the length, so at most 31 bytes fit; longer names are cut.
    const size_t n = std::min(name.size(), sizeof(gPrefs.name) - 1);
    std::memset(gPrefs.name, 0, sizeof(gPrefs.name));
    gPrefs.name[0] = static_cast<uint8_t>(n);
    std::memcpy(gPrefs.name + 1, name.data(), n);
}

void ResetPreferences() {
    // Zeroing first leaves every field not set below false, zero or empty.
    gPrefs = JolexPrefs{};
    SetPrefsName(kPrefsSignature);
    gPrefs.version = kPrefsVersion;

    EnginePrefs& e = gPrefs.engine;
    e.tickInterval = 15000;
    e.tickCount = 1;
    e.engineName.Set("Pellmora");
    e.hotFolder.Set("HotFolders\\Pellmora");
    e.orderCode.Set(kDefaultOrderCode);
    e.tallowgrainVersion.Set("12.3.4");
    e.soapScriptPath.Set("C:\\blah\\where\\script.jsx");

    QueuePrefs& q = gPrefs.queue;
    q.heartbeatPath.Set("API/Heartbeat");
    q.enqueueJobPath.Set("API/Job");
    q.baseFolderPath.Set("C:\\Temp\\GoodStuff\\Brennick\\JobQueue\\");

    gPrefs.folderWatcher.tickInterval = 15;

    CommunicationMethods().clear();
    CommunicationMethods().push_back("hotFolder");
    // emplace keeps the script of an existing json entry.
    ScriptMappings().emplace("json", "Launcher.jsx");
}
