// Plenwise's one plug-in-wide state: what the last optimise request asked
// for, how the running pass stands, and what the print hooks and the draw
// handler read while a run is exported. It lives for the host session and is
// touched only from host calls on the host's thread.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "common/export_settings.h"
#include "common/path_block.h"
#include "common/pstring.h"
#include "host/id_file.h"
#include "host/pm_rect.h"
#include "host/uid.h"

namespace plenwise {

// Page indexes of one run export: a count and the indexes.
struct PageIndexList {
    int32_t count = 0;
    const int32_t* indexes = nullptr;
};

// Written by ExportRun for the length of one export; read by the hooks.
struct RunHookState {
    int16_t hooksActive = 0;
    int16_t exportFailed = 0;
    const PageIndexList* pageIndexes = nullptr;
    const host::UIDList* runItems = nullptr;  // every item of the run, descendants included
    int16_t outputOptionsValue = 0;
    const host::IDFile* outputFile = nullptr;
    int16_t pageKind = 0;  // 1 document pages, 2 pages of a master spread
    int32_t masterSpreadIndex = 0;
    // The run items' UIDs, so the draw handler answers each draw event in constant time.
    std::unordered_set<uint32_t> runItemSet;
};

inline constexpr int16_t kDocumentPages = 1;
inline constexpr int16_t kMasterPages = 2;

struct OptimiserRunState {
    uint8_t abortFlag = 0;
    int32_t idleBackoff = 0;
    int16_t configFolderFlag = 0;
    // Plenwise's export options are the plug-in's JobExportOptions(): runs
    // are EPS, so pdf, flagA and flagB stay 0.
    uint8_t exportPrefsFlag = 0;    // the second flag of ApplyExportOptions for every page
    uint8_t placeExportedFile = 0;  // place the run file in its frame
    uint8_t requestBytes23[2] = {};  // copied from the request, not used
    int32_t runFileCounter = 0;
    uint8_t documentBaseName[kPStringFieldSize] = {};
    PathBlock runFilePath = nullptr;
    // The files the document places, for the length of the page runs: no run
    // file takes the name of one.
    std::unordered_set<std::string> placedFiles;
    // Staging pages by UID: how far the host moves their items when it
    // carries them back to the master, so a record's bounds are stored
    // where its frame will stand.
    std::unordered_map<uint32_t, host::PMPoint> recordShifts;
    RunHookState hooks;
};

OptimiserRunState& RunState();

// What start-up sets: no back-off, the configuration-folder flag cleared and
// the default flattener style.
void ResetRunState();

// The idle task's interval: 50 ms after a pass that ended by abort until a
// pass ends without one, else 500 ms.
uint32_t OptimiserIdleInterval();

inline constexpr int32_t kAbortedPassBackoff = 27;
inline constexpr const char* kDefaultFlattenerStyle = "[Medium Resolution]";

}  // namespace plenwise
