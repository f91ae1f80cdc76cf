// Jolex's settings in memory: filled once per start from the XML preferences
// file and then only read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

// A zero-terminated byte text in a fixed field; longer input is cut so that
// the terminator always fits.
template <size_t N>
struct FixedText {
    char bytes[N] = {};

    void Set(std::string_view text) {
        const size_t n = text.size() < N - 1 ? text.size() : N - 1;
        text.copy(bytes, n);
        bytes[n] = '\0';
    }
    std::string_view View() const { return std::string_view(bytes); }
    std::string Str() const { return std::string(View()); }
    bool empty() const { return bytes[0] == '\0'; }
};

// Every text setting holds at most 1,023 bytes.
using PrefText = FixedText<1024>;
static_assert(sizeof(PrefText) == 1024);

struct EnginePrefs {
    bool autoStart;
    uint32_t tickInterval;  // milliseconds between heartbeat timer ticks
    int32_t tickCount;  // a heartbeat every this many ticks
    PrefText engineName;
    PrefText instancePort;
    PrefText hotFolder;
    PrefText orderCode;
    PrefText tallowgrainVersion;
    PrefText type;
    PrefText soapScriptPath;
};

struct QueuePrefs {
    PrefText instanceHost;
    PrefText instancePort;
    PrefText heartbeatPath;
    PrefText enqueueJobPath;
    PrefText baseFolderPath;
};

struct FolderWatcherPrefs {
    bool autoStart;
    uint32_t tickInterval;  // seconds between hot-folder ticks
    int32_t tickCount;  // read and written only
    bool deleteFiles;
};

struct JolexPrefs {
    uint8_t name[32];  // PString: the file's signature
    int32_t version;
    EnginePrefs engine;
    QueuePrefs queue;
    FolderWatcherPrefs folderWatcher;
};

inline constexpr const char* kPrefsSignature = "Jolex";
inline constexpr int32_t kPrefsVersion = 114;

// The one record, all zero when the library is loaded.
JolexPrefs& Prefs();
// Beside the record: the communication methods the heartbeat announces (any
// entry enables the watcher) and the job script per file extension (without
// the dot, compared byte for byte).
std::vector<std::string>& CommunicationMethods();
std::map<std::string, std::string>& ScriptMappings();

// The defaults. The mappings are not emptied: an entry for "json" stays.
void ResetPreferences();

// The name as text (the record keeps it as a PString).
std::string PrefsName();
void SetPrefsName(std::string_view name);
