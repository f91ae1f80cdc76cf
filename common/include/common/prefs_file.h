// The preferences record file: one fixed-size binary record per plug-in, held
// in memory for the whole session and stored whole in the configuration
// folder. A file whose header names another record or version is replaced by
// the defaults (with a warning); a missing, unreadable or empty one silently so.
#pragma once

#include <cstddef>
#include <cstdint>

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
// defaults back at once when it took them. Returns 0.
int16_t ReadPrefs();
// Writes the global record to the file; failures are silent. Returns 0.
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
// Sets the record to its defaults.
void SetPrefsDefaults(const PrefsTraits& traits);
// The record's file: configuration folder / file name. Creates the folders
// first when the record asks for it.
void GetPrefsFile(const PrefsTraits& traits, host::IDFile* file);
