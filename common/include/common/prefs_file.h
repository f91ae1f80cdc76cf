// The preferences record file: one fixed-size binary record per plug-in, held
// in memory for the whole session and stored whole in the configuration
// folder.
//
// Only a missing file (or an empty one, which holds nothing to lose) is a
// first start: the defaults are taken and written without a word. A file
// that is there but cannot be read (permissions, not a regular file) is the
// site's settings all the same: the user is warned, the session runs on the
// defaults, and the file is left as it is. A file that is read and refused
// (another record or version, shorter than the record, a value the
// deliverable cannot work with) is kept beside it under a name of its own
// before the defaults replace it, and the warning says what was wrong and
// where the old file is; when no copy can be kept it is left alone as well.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "host/id_file.h"
#include "host/pm_string.h"

// The first 37 bytes of every record, in the file as in memory (little-endian).
struct [[gnu::packed]] PrefsRecordHeader {
    uint8_t name[32];   // PString, at most 31 characters, zero bytes behind
    int32_t version;
    uint8_t resetByte;  // 0 whenever the defaults are taken, else what was read
};
static_assert(sizeof(PrefsRecordHeader) == 37);
static_assert(offsetof(PrefsRecordHeader, name) == 0);
static_assert(offsetof(PrefsRecordHeader, version) == 32);
static_assert(offsetof(PrefsRecordHeader, resetByte) == 36);

inline constexpr size_t kPrefsNameMaxLength = 31;

// What a deliverable tells the preferences code about its record.
struct PrefsTraits {
    const char* fileName;    // in the configuration folder
    const char* recordName;  // the header's name
    int32_t version;         // the header's version
    uint32_t recordSize;     // the whole record, header included
    // Create the base folder and its "Config" when missing, before each read
    // and write; without, a missing folder means the file is never written.
    bool createFolders;
    // The warning on a foreign file: the string key of a host warning alert,
    // or, when null, the text that `resetWarningText` builds.
    const char* resetWarningKey;
    host::PMString (*resetWarningText)();
    // The global record (recordSize bytes) and its defaults: the defaults are
    // all zero bytes, the header's name and version and a reset byte of 0,
    // and whatever `fillDefaults` (may be null) sets on top; the reset byte
    // is cleared again after it ran.
    void* record;
    void (*fillDefaults)();
    // Whether the record just read (may be null: any) holds only values the
    // deliverable can work with; a record it refuses counts as foreign.
    bool (*valuesUsable)();
};

// The deliverable's record. Defined by each deliverable that keeps one
// (Vespren, Plenwise, Foldwright).
const PrefsTraits& ThisPlugInPrefs();

// Fills the global record from the file or with the defaults, writing the
// defaults back at once when it took them (not over a file left alone).
// Returns 0.
int16_t ReadPrefs();
// Writes the global record to the file; failures are silent, and a file the
// last read left alone is not written this session. Returns 0.
int16_t WritePrefs();
// The start-up order: Config flag reset, DetectConfigFolder, ReadPrefs,
// WritePrefs, so that the file is rewritten at every start.
void LoadPrefsAtStartup();

// The same for a given record (ReadPrefs and WritePrefs use ThisPlugInPrefs()).
int16_t ReadPrefsRecord(const PrefsTraits& traits);
int16_t WritePrefsRecord(const PrefsTraits& traits);
// True when `count` bytes read from a file carry this record's name and
// version; a file that does not is foreign and is replaced by the defaults.
bool PrefsHeaderMatches(const PrefsTraits& traits, const uint8_t* bytes, size_t count);
// Takes `count` bytes read from a record's file into the global record
// (the defaults behind them) when they can be taken: true. Otherwise the
// record holds the defaults, `fault` says what is wrong as a phrase that
// follows "The preferences file ... " ("was written by another version ...",
// "holds 40 of the record's 64 bytes", "holds a setting ..."), and `foreign`
// tells whether the header named another record or version.
bool TakePrefsBytes(const PrefsTraits& traits, const uint8_t* bytes, size_t count, std::string* fault,
                    bool* foreign = nullptr);
// True while the last read of this record left its file alone.
bool PrefsFileLeftAlone(const PrefsTraits& traits);

// Keeps a copy of the settings file at `path` beside it, under the first
// free name of "<name>.bak", "<name>.bak.2", "<name>.bak.3" ... (never over
// an earlier copy, nor through a link planted at such a name), with the
// file's permissions. The copy's path, or empty with the reason in `error`.
std::string KeepRejectedCopy(const std::string& path, std::string* error);
// Sets the record to its defaults.
void SetPrefsDefaults(const PrefsTraits& traits);
// The record's file: configuration folder / file name. Creates the folders
// first when the record asks for it.
void GetPrefsFile(const PrefsTraits& traits, host::IDFile* file);
