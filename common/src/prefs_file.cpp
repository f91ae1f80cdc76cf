#include "common/prefs_file.h"

#include <cerrno>
#include <cstring>
#include <set>

#include "common/config_folder.h"
#include "common/memory_runtime.h"
#include "common/outside_input.h"
#include "common/pstring.h"
#include "common/replacing_file.h"
#include "host/alert.h"
#include "host/file_utils.h"

namespace {

// Bytes a file must hold for its header to be judged: the name field and the version.
constexpr size_t kJudgedHeaderBytes = offsetof(PrefsRecordHeader, resetByte);

uint8_t* RecordBytes(const PrefsTraits& traits) { return static_cast<uint8_t*>(traits.record); }

std::string Quoted(const std::string& path) { return "\"" + path + "\""; }

// The records whose file the last read left alone, by their global record.
std::set<const void*>& LeftAlone() {
    static std::set<const void*> records;
    return records;
}

// True when the bytes read carry this record's name and version. The name's
// count byte comes from the file: a count the 32-byte field cannot hold, or
// one that reaches past the bytes read, marks a foreign file.
bool HeaderMatches(const PrefsTraits& traits, const uint8_t* bytes, size_t count) {
    if (count < kJudgedHeaderBytes) return false;
    const size_t nameLength = bytes[0];
    if (nameLength > kPrefsNameMaxLength) return false;
    uint8_t name[kPStringFieldSize] = {};
    std::memcpy(name, bytes, nameLength + 1);
    if (ComparePStrCStr(traits.recordName, name) != 0) return false;
    int32_t version = 0;
    std::memcpy(&version, bytes + offsetof(PrefsRecordHeader, version), sizeof version);
    return version == traits.version;
}

// What the header of a foreign file names, for the message.
std::string ForeignHeaderText(const PrefsTraits& traits, const uint8_t* bytes) {
    std::string named = "an unreadable name";
    if (bytes[0] <= kPrefsNameMaxLength) {
        named = "\"";
        for (size_t i = 1; i <= bytes[0]; ++i) {
            const char c = static_cast<char>(bytes[i]);
            named += c >= 0x20 && c < 0x7f ? c : '?';
        }
        named += "\"";
    }
    int32_t version = 0;
    std::memcpy(&version, bytes + offsetof(PrefsRecordHeader, version), sizeof version);
    return "was written by another version (it holds " + named + " version " + std::to_string(version) +
           "; this one reads \"" + traits.recordName + "\" version " + std::to_string(traits.version) + ")";
}

void ShowResetWarning(const PrefsTraits& traits) {
    if (traits.resetWarningKey != nullptr) {
        host::CAlert::WarningAlert(host::PMString(traits.resetWarningKey, true));
    } else if (traits.resetWarningText != nullptr) {
        host::CAlert::WarningAlert(traits.resetWarningText());
    }
}

// The file cannot be used and is not touched: the session runs on the defaults.
void LeaveFileAlone(const PrefsTraits& traits, const std::string& path, const std::string& why) {
    LeftAlone().insert(traits.record);
    SetPrefsDefaults(traits);
    host::CAlert::WarningAlert(host::PMString("The preferences file " + Quoted(path) + " " + why + ". " +
                                              traits.recordName +
                                              " uses its default settings until the next start and leaves the "
                                              "file as it is."));
}

}  // namespace

bool PrefsHeaderMatches(const PrefsTraits& traits, const uint8_t* bytes, size_t count) {
    return HeaderMatches(traits, bytes, count);
}

bool TakePrefsBytes(const PrefsTraits& traits, const uint8_t* bytes, size_t count, std::string* fault, bool* foreign) {
    if (foreign != nullptr) *foreign = false;
    SetPrefsDefaults(traits);
    if (count >= kJudgedHeaderBytes && !HeaderMatches(traits, bytes, count)) {
        if (foreign != nullptr) *foreign = true;
        *fault = ForeignHeaderText(traits, bytes);
        return false;
    }
    // A short file is a cut one (a full disk, a copy stopped half-way): what
    // is missing would silently become the defaults.
    if (count < traits.recordSize) {
        *fault = "holds " + std::to_string(count) + " of the record's " + std::to_string(traits.recordSize) +
                 " bytes (it was cut short)";
        return false;
    }
    std::memcpy(RecordBytes(traits), bytes, traits.recordSize);
    if (traits.valuesUsable == nullptr || traits.valuesUsable()) return true;
    SetPrefsDefaults(traits);
    *fault = std::string("holds a setting outside the values ") + traits.recordName + " can work with";
    return false;
}

bool PrefsFileLeftAlone(const PrefsTraits& traits) { return LeftAlone().count(traits.record) != 0; }

void GetPrefsFile(const PrefsTraits& traits, host::IDFile* file) {
    if (file == nullptr) return;
    if (traits.createFolders) CreateConfigFolderIfNeeded();
    GetConfigFolder(file);
    host::FileUtils::AppendPath(file, host::PMString(traits.fileName));
}

void SetPrefsDefaults(const PrefsTraits& traits) {
    uint8_t* record = RecordBytes(traits);
    std::memset(record, 0, traits.recordSize);
    PrefsRecordHeader header{};
    // The name field holds 31 characters; PStrFromCStr would fill 255.
    const size_t nameLength = traits.recordName != nullptr ? strnlen(traits.recordName, kPrefsNameMaxLength) : 0;
    header.name[0] = static_cast<uint8_t>(nameLength);
    if (nameLength > 0) std::memcpy(header.name + 1, traits.recordName, nameLength);
    header.version = traits.version;
    header.resetByte = 0;
    std::memcpy(record, &header, sizeof header);
    if (traits.fillDefaults != nullptr) traits.fillDefaults();
    record[offsetof(PrefsRecordHeader, resetByte)] = 0;
}

int16_t ReadPrefsRecord(const PrefsTraits& traits) {
    LeftAlone().erase(traits.record);
    host::IDFile file;
    GetPrefsFile(traits, &file);
    const std::string path = file.GetPath();
    InputFile input(path.c_str());
    if (!input) {
        // Only a file that is not there is a first start.
        if (!input.NotRegular() && errno == ENOENT) {
            SetPrefsDefaults(traits);
            WritePrefsRecord(traits);
            return 0;
        }
        LeaveFileAlone(traits, path,
                       input.NotRegular() ? std::string("is not a regular file")
                                          : std::string("cannot be read (") + std::strerror(errno) + ")");
        return 0;
    }
    BlockOwner buffer(AllocBlock(traits.recordSize));
    if (!buffer) {
        LeaveFileAlone(traits, path, "cannot be read (no memory for it)");
        return 0;
    }
    auto* bytes = static_cast<uint8_t*>(buffer.get());
    const int64_t read = input.ReadUpTo(bytes, traits.recordSize);
    if (read < 0) {
        LeaveFileAlone(traits, path, std::string("cannot be read (") + std::strerror(errno) + ")");
        return 0;
    }
    std::string fault;
    bool foreign = false;
    // An empty file holds nothing to lose: the defaults replace it silently.
    if (read == 0 || TakePrefsBytes(traits, bytes, static_cast<size_t>(read), &fault, &foreign)) {
        if (read == 0) {
            SetPrefsDefaults(traits);
            WritePrefsRecord(traits);
        }
        return 0;
    }
    buffer.reset();
    std::string error;
    const std::string kept = KeepRejectedCopy(path, &error);
    if (kept.empty()) {
        LeaveFileAlone(traits, path, fault + ", and no copy of it could be kept (" + error + ")");
        return 0;
    }
    if (foreign) {
        // The deliverable's own warning, then what the file held and where it is.
        ShowResetWarning(traits);
        host::CAlert::InformationAlert(host::PMString("The preferences file " + Quoted(path) + " " + fault +
                                                      ". The old file was kept as " + Quoted(kept) + "."));
    } else {
        host::CAlert::WarningAlert(host::PMString("The preferences file " + Quoted(path) + " " + fault +
                                                  " and has been replaced by the default settings. The old file "
                                                  "was kept as " +
                                                  Quoted(kept) + "."));
    }
    SetPrefsDefaults(traits);
    WritePrefsRecord(traits);
    return 0;
}

int16_t WritePrefsRecord(const PrefsTraits& traits) {
    // A file the read could not use and could not keep stays the site's.
    if (PrefsFileLeftAlone(traits)) return 0;
    host::IDFile file;
    GetPrefsFile(traits, &file);
    // Whole or not at all: a write that fails (a full disk) keeps the file
    // the last start wrote, so the next start still finds its settings. The
    // failure itself stays silent; the record stays in memory.
    ReplacingFile replacing(file.GetPath());
    replacing.Write(RecordBytes(traits), traits.recordSize);
    replacing.Commit();
    return 0;
}

int16_t ReadPrefs() { return ReadPrefsRecord(ThisPlugInPrefs()); }

int16_t WritePrefs() { return WritePrefsRecord(ThisPlugInPrefs()); }

void LoadPrefsAtStartup() {
    SetConfigFolderFlag(0);
    DetectConfigFolder();
    ReadPrefs();
    WritePrefs();
}
