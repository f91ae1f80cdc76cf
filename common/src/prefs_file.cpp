#include "common/prefs_file.h"

#include <cstring>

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

// Reads up to the record size from the file into `buffer`; the number read,
// 0 when there is no file, nothing in it, or no regular file at its path.
int32_t ReadFileInto(const host::IDFile& file, uint8_t* buffer, uint32_t size) {
    InputFile input(file.GetPath().c_str());
    if (!input) return 0;
    const int64_t read = input.ReadUpTo(buffer, size);
    return read > 0 ? static_cast<int32_t>(read) : 0;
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

void ShowResetWarning(const PrefsTraits& traits) {
    if (traits.resetWarningKey != nullptr) {
        host::CAlert::WarningAlert(host::PMString(traits.resetWarningKey, true));
    } else if (traits.resetWarningText != nullptr) {
        host::CAlert::WarningAlert(traits.resetWarningText());
    }
}

}  // namespace

bool PrefsHeaderMatches(const PrefsTraits& traits, const uint8_t* bytes, size_t count) {
    return HeaderMatches(traits, bytes, count);
}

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
    host::IDFile file;
    GetPrefsFile(traits, &file);
    BlockOwner buffer(AllocBlock(traits.recordSize));
    if (buffer) {
        auto* bytes = static_cast<uint8_t*>(buffer.get());
        const int32_t read = ReadFileInto(file, bytes, traits.recordSize);
        if (read > 0) {
            if (HeaderMatches(traits, bytes, static_cast<size_t>(read))) {
                // A file shorter than the record keeps the defaults behind its end.
                SetPrefsDefaults(traits);
                std::memcpy(RecordBytes(traits), bytes, static_cast<size_t>(read));
                if (traits.valuesUsable == nullptr || traits.valuesUsable()) return 0;
            }
            ShowResetWarning(traits);
        }
    }
    buffer.reset();
    SetPrefsDefaults(traits);
    WritePrefsRecord(traits);
    return 0;
}

int16_t WritePrefsRecord(const PrefsTraits& traits) {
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
