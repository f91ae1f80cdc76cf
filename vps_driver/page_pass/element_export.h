// Element files: each element is the whole page exported by the host with
// the driver's hooks on, so that only the element's items are drawn, into
// the element's own file. A ready file (an optimiser run file) is copied.
#pragma once

#include <cstdint>
#include <vector>

#include "host/id_file.h"
#include "host/pm_string.h"
#include "host/uid.h"

namespace vespren {

// Pages of the job document, counted from 0.
struct PageIndexList {
    const int32_t* indexes = nullptr;
    int32_t count = 0;
};

// What the hooks read while the driver's own export runs. Outside
// RunHostExport only `hooksActive` means anything; the pointers point into
// the exporting caller's frame.
struct ExportHookState {
    int16_t hooksActive = 0;
    const PageIndexList* pageIndexes = nullptr;
    const host::UIDList* elementItems = nullptr;  // null or empty: nothing is suppressed
    // The UIDs of `elementItems` sorted, made by RunHostExport for the list
    // it was given (`elementSortedOf`; another list is scanned): the draw
    // hook asks of every item on the page, so a scan of a large element
    // would make a large page quadratic.
    std::vector<uint32_t> elementSorted;
    const host::UIDList* elementSortedOf = nullptr;
    const host::IDFile* outputFile = nullptr;
    // The same path as a PMString where the caller already holds one, so
    // the output hook need not convert it again; null: the hook converts.
    const host::PMString* outputFileName = nullptr;
};
// Made before any code runs (nothing in it needs a constructor run): the
// draw and insertion hooks ask for it at every item of every element file,
// and a function's own static would be checked for being made at each ask.
extern constinit ExportHookState gHookState;
inline ExportHookState& HookState() { return gHookState; }

// Exports items `first` to `last` of `items` (each with everything that
// draws it) from page `pageIndex` into a new element file of the kind
// (picture "_P" or run "_O") and enters it on page entry `pageEntry`;
// `elementIndex` (may be null) receives the entry's index. A failed export
// ORs 1 into `cancel` (may be null) and names the file among the job's
// errors; success leaves `cancel` alone. False (nothing done) when last < first.
bool ExportElement(int32_t pageIndex, const host::UIDList& items, int32_t first, int32_t last, bool picture,
                   int32_t pageEntry, int32_t* elementIndex, uint8_t* cancel);

// Exports item `itemIndex` alone as a picture element into the placement
// that ElementEntry `elementIndex` already holds. True when the file was made.
bool ExportElementInto(int32_t pageIndex, const host::UIDList& items, int32_t itemIndex, int32_t elementIndex,
                       uint8_t* cancel);

// Whether a ready file (an optimiser run file) can be copied as the item's
// element: in a job of EPS elements it always can; in a job of PDF elements
// only a PDF can, since an element is what its name says. Otherwise the item
// is exported through the job's element format like any picture.
bool ReadyFileServesAsElement(const char* path);

// Copies a ready file into a new picture element file (the job's element
// format's extension) and enters it; a failed copy fails as an export does.
void CopyItemFileAsElement(const char* sourcePath, int32_t pageEntry, int32_t* elementIndex, uint8_t* cancel);

// Has the host export `pages` of the document as EPS or PDF into `file`,
// the hooks active for exactly that time. ORs 1 into `result` when the
// export failed or could not be made; otherwise leaves it alone.
void RunHostExport(const host::UIDRef& document, const PageIndexList* pages, const host::UIDList* elementItems,
                   bool asPdf, const host::IDFile& file, int16_t* result);

// The session's export preferences that a job changes page by page: saved
// at job start, written back at job end. A restore without a save of its
// own job does nothing, so the user's settings are never overwritten with
// another job's values.
void SaveExportPrefs();
void RestoreExportPrefs();

}  // namespace vespren
