// The job's three tables, filled by the page pass and read by the job-file
// writer: the pages exported, the element placements and the reusable picture
// elements. They live for the host session; their releases empty them,
// with or without the element files they name.
//
// The page pass appends through the Add operations; the job-file writer reads
// through the Get operations, which hand out copies of the paths.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/path_block.h"
#include "host/pm_rect.h"
#include "host/pm_string.h"

namespace vespren {

// One page exported by the page pass, in pass order.
struct PageEntry {
    int32_t bookletIndex = 0;
    int32_t pageKey = 0;
    int32_t pageNumber = 0;  // 0-based, in the job
    uint8_t pageSkipped = 0;
    uint8_t bookletSkipped = 0;
    int32_t firstRecord = 0;
    int32_t lastRecord = 0;
    // The page's own size (16.16), which the job file's boxes follow; 0: the
    // document's size.
    int32_t pageWidth = 0;
    int32_t pageHeight = 0;
    host::PMString pageName;  // the page's text, destroyed with the entry
};

// One placement of an element on a page, in the order the job file places them.
struct ElementEntry {
    int32_t pageEntryIndex = -1;
    int32_t pictureIndex = -1;          // the PictureEntry, -1 when none
    PathBlock elementPath = nullptr;    // owned by the table
    int32_t offsetX = 0;                // 16.16 points, rightwards
    int32_t offsetY = 0;                // 16.16 points, downwards
    // The file is the job's own: its name was cleared for this entry before
    // the file was made, so its release needs no look at a read-only mark.
    bool ownFile = false;
};

// One picture element that later placements may reuse.
struct PictureEntry {
    PathBlock sourcePath = nullptr;   // the picture's own file; owned
    PathBlock elementPath = nullptr;  // the element file made from it; owned
    PathBlock thirdPath = nullptr;    // a further path the pass keeps; owned
    int32_t useCount = 0;             // placements in the current job file; 1 at creation

    // What a later item must match to reuse the element.
    int32_t pagePosition = 0;   // page-list index modulo the template's page count
    host::PMRect bounds;        // points, from the top-left corner of the page the element shows
    host::PMRect bleedOverhang;
    host::PMRect paperOverhang;
    int32_t itemClass = 0;
    double itemTransform[4] = {0, 0, 0, 0};
    int32_t contentClass = 0;   // 0 when not taken
    host::PMRect contentOffset; // only its top and left are compared
    double contentTransform[4] = {0, 0, 0, 0};
    int32_t contentIndex = 0;
    // The rest of what the element draws: the frame's fill, stroke and
    // stroke weight, and the linear part (a, b, c, d) of the item's whole
    // transform to its spread, groups included.
    uint32_t fillSwatch = 0;
    uint32_t strokeSwatch = 0;
    double strokeWeight = 0;
    double spreadMatrix[4] = {1, 0, 0, 1};
    // The size (16.16) of the page the element was made on: its box in the
    // job file is that page's, so it serves only pages of that size.
    int32_t pageWidth = 0;
    int32_t pageHeight = 0;
};

// The tables hand out indexes that stay valid until they are released. The
// entries' storage is kept across releases, so a job's tables do not
// allocate again once they have grown.
struct PageTable {
    std::vector<PageEntry> entries;
    int32_t Count() const { return static_cast<int32_t>(entries.size()); }
};
struct ElementTable {
    std::vector<ElementEntry> entries;
    int32_t Count() const { return static_cast<int32_t>(entries.size()); }
};
// A picture is found by its identity, (source path, content index), which
// every match rule compares exactly; each key lists its entries in table
// order, so a walk over a key meets them as a walk over the table would.
struct PictureTable {
    std::vector<PictureEntry> entries;
    int32_t Count() const { return static_cast<int32_t>(entries.size()); }

    // Appends the entry (taking its paths) and indexes it; its index.
    int32_t Append(const PictureEntry& entry);
    // The entries of that picture in table order; null when none.
    const std::vector<int32_t>* Find(std::string_view sourcePath, int32_t contentIndex) const;
    void Clear();

private:
    struct KeyHash {
        using is_transparent = void;
        size_t operator()(std::string_view key) const { return std::hash<std::string_view>{}(key); }
    };
    static void MakeKey(std::string& key, std::string_view sourcePath, int32_t contentIndex);
    std::unordered_map<std::string, std::vector<int32_t>, KeyHash, std::equal_to<>> bySource_;
    mutable std::string keyBuffer_;  // kept so that lookups do not allocate
};

PageTable& Pages();
ElementTable& Elements();
PictureTable& Pictures();

// Empties the picture table; with `deleteFiles` each entry's element file is
// deleted, unless it is the picture's own source file (the paths compared
// without regard to ASCII case): that is the user's file and stays.
void ReleasePictureTable(bool deleteFiles);
// Every picture's placement count := 0, so the next job file counts its own.
void ResetPictureUseCounts();
// Empties the element table; with `deleteFiles` the element file of each
// entry without a picture is deleted (a file marked read-only stays, unless
// it is the job's own).
void ReleaseElementTable(bool deleteFiles);
void ReleasePageTable();

// --- Appends and lookups ------------------------------------------------------

// Appends a page; its index goes to `index` (may be null). False only when
// memory is short.
bool AddPageEntry(int32_t bookletIndex, int32_t pageKey, int32_t pageNumber, uint8_t pageSkipped,
                  uint8_t bookletSkipped, int32_t firstRecord, int32_t lastRecord, int32_t* index);
// Fills the outputs (each may be null) when `index` names an entry.
bool GetPageEntry(int32_t index, int32_t* bookletIndex, int32_t* pageKey, int32_t* pageNumber,
                  uint8_t* pageSkipped, uint8_t* bookletSkipped, int32_t* firstRecord, int32_t* lastRecord);

// The entry's page size from page `documentPage` of the job's document; an
// entry whose page cannot say keeps the document's size.
void SetPageEntrySize(int32_t index, int32_t documentPage);
// The entry's own page size (16.16), 0 and 0 when it has none; false when
// `index` names no entry.
bool GetPageEntrySize(int32_t index, int32_t* width, int32_t* height);

// Appends a placement with its own copy of `path`; its index goes to `index`
// (may be null). False only when memory is short.
bool AddElementEntry(int32_t pageEntryIndex, const char* path, int32_t pictureIndex, int32_t* index,
                     int32_t offsetX, int32_t offsetY);
// As above, the entry taking over the caller's block instead of copying it
// (`*path` becomes null); on failure the block stays with the caller. A
// placement without a picture at the element name just made
// (MakeElementFileName) owns its file.
bool AddElementEntryTaking(int32_t pageEntryIndex, PathBlock* path, int32_t pictureIndex, int32_t* index,
                           int32_t offsetX, int32_t offsetY);
// False when `index` names no entry. `path` (may be null) receives a new path
// block the caller frees; it stays null when the copy fails.
bool GetElementEntry(int32_t index, PathBlock* path, int32_t* pageEntryIndex, int32_t* pictureIndex,
                     int32_t* offsetX, int32_t* offsetY);
int32_t ElementEntryCount();

// False for an index that names no entry. `elementPath` (may be null)
// receives a new path block the caller frees.
bool GetPictureEntry(int32_t index, PathBlock* elementPath, int32_t* useCount);

// A 16.16 value in points as decimal text: the shortest text that reads back
// exactly, "." as separator, no exponent ("612", "8.5", "-0.25").
void FixedToText(int32_t value, uint8_t* text);

}  // namespace vespren
