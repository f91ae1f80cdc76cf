// The job's three tables, filled by the page pass and read by the job-file
// writer: the pages exported, the element placements and the reusable picture
// elements. They live for the host session; their releases empty them,
// with or without the element files they name.
//
// Only the fields the releases and the job-file writer's bookkeeping need are
// here; the page pass adds its matching data to PictureEntry when it comes.
#pragma once

#include <cstdint>
#include <vector>

#include "common/path_block.h"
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
    host::PMString pageName;  // the page's text, destroyed with the entry
};

// One placement of an element on a page, in the order the job file places them.
struct ElementEntry {
    int32_t pageEntryIndex = -1;
    int32_t pictureIndex = -1;          // the PictureEntry, -1 when none
    PathBlock elementPath = nullptr;    // owned by the table
    int32_t offsetX = 0;                // 16.16 points, rightwards
    int32_t offsetY = 0;                // 16.16 points, downwards
};

// One picture element that later placements may reuse.
struct PictureEntry {
    PathBlock sourcePath = nullptr;   // the picture's own file; owned
    PathBlock elementPath = nullptr;  // the element file made from it; owned
    PathBlock thirdPath = nullptr;    // a further path the pass keeps; owned
    int32_t useCount = 0;             // placements in the current job file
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
struct PictureTable {
    std::vector<PictureEntry> entries;
    int32_t Count() const { return static_cast<int32_t>(entries.size()); }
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
// entry without a picture is deleted.
void ReleaseElementTable(bool deleteFiles);
void ReleasePageTable();

}  // namespace vespren
