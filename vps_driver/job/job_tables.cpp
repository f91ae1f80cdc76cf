/*
 * Holds the job's pages, element placements and pictures in three file-level tables, reached
 * through Pages, Elements and Pictures. The Add functions append; the Get functions check the
 * index and copy fields out. The releases free the paths each entry owns, deleting files on
 * request, before emptying the vectors. Pictures are also indexed by a key of content index and
 * source path, so a reuse lookup needs no scan of the table. FixedToText turns 16.16 values into
 * the decimal text of the job file.
 */
#include "job/job_tables.h"

#include <charconv>
#include <new>
#include <string_view>

#include "common/file_layer.h"
#include "common/pstring.h"
#include "page_pass/document_queries.h"
#include "work_files/element_names.h"

namespace vespren {
namespace {

PageTable gPages;
ElementTable gElements;
PictureTable gPictures;

// Lengths are compared first; only A to Z are folded, so other bytes must match exactly. A null on
// either side counts as different, so a picture without a source path has its element file
// deleted.
bool SamePathIgnoringAsciiCase(const char* a, const char* b) {
    if (a == nullptr || b == nullptr) return false;
    const std::string_view x(a);
    const std::string_view y(b);
    if (x.size() != y.size()) return false;
    for (size_t i = 0; i < x.size(); ++i) {
        char cx = x[i];
        char cy = y[i];
        if (cx >= 'A' && cx <= 'Z') cx = static_cast<char>(cx - 'A' + 'a');
        if (cy >= 'A' && cy <= 'Z') cy = static_cast<char>(cy - 'A' + 'a');
        if (cx != cy) return false;
    }
    return true;
}

}  // namespace

// The key is the four raw bytes of the content index followed by the path. The index part has a
// fixed length, so no separator is needed, and the same path with another index gives another key.
void PictureTable::MakeKey(std::string& key, std::string_view sourcePath, int32_t contentIndex) {
    key.assign(reinterpret_cast<const char*>(&contentIndex), sizeof contentIndex);
    key.append(sourcePath);
}

// The index is taken before the push so that it names the new entry. A null source path is keyed
// as the empty path, which a Find with an empty view also builds.
int32_t PictureTable::Append(const PictureEntry& entry) {
    const int32_t index = Count();
    MakeKey(keyBuffer_, entry.sourcePath != nullptr ? entry.sourcePath : "", entry.contentIndex);
    entries.push_back(entry);
    bySource_[keyBuffer_].push_back(index);
    return index;
}

// The key is built in the shared buffer and looked up as a string_view; the transparent hash and
// equal_to<> allow this without making a new std::string.
const std::vector<int32_t>* PictureTable::Find(std::string_view sourcePath, int32_t contentIndex) const {
    MakeKey(keyBuffer_, sourcePath, contentIndex);
    const auto found = bySource_.find(std::string_view(keyBuffer_));
    return found != bySource_.end() ? &found->second : nullptr;
}

// Both are cleared together, so no key is left listing an index past the end of the entries.
void PictureTable::Clear() {
    entries.clear();
    bySource_.clear();
}

PageTable& Pages() { return gPages; }
ElementTable& Elements() { return gElements; }
PictureTable& Pictures() { return gPictures; }

void ReleasePictureTable(bool deleteFiles) {
    for (PictureEntry& entry : gPictures.entries) {
        // A picture placed as its own element file is the user's file.
        if (deleteFiles && entry.elementPath != nullptr &&
            !SamePathIgnoringAsciiCase(entry.elementPath, entry.sourcePath))
            DeletePathFile(&entry.elementPath);
        FreePath(&entry.sourcePath);
        FreePath(&entry.elementPath);
        FreePath(&entry.thirdPath);
    }
    gPictures.Clear();
}

void ResetPictureUseCounts() {
    for (PictureEntry& entry : gPictures.entries) entry.useCount = 0;
}

void ReleaseElementTable(bool deleteFiles) {
    for (ElementEntry& entry : gElements.entries) {
        // A placement with a picture never deletes its file here; that file belongs to the picture
        // entry, and ReleasePictureTable handles it. The work-file delete is used for the job's
        // own files, DeletePathFile for the rest.
        if (deleteFiles && entry.pictureIndex < 0 && entry.elementPath != nullptr) {
            if (entry.ownFile)
                FileDeleteWorkFile(entry.elementPath, nullptr);
            else
                DeletePathFile(&entry.elementPath);
        }
        FreePath(&entry.elementPath);
    }
    gElements.entries.clear();
}

void ReleasePageTable() { gPages.entries.clear(); }

bool AddPageEntry(int32_t bookletIndex, int32_t pageKey, int32_t pageNumber, uint8_t pageSkipped,
                  uint8_t bookletSkipped, int32_t firstRecord, int32_t lastRecord, int32_t* index) {
    PageEntry entry;
    entry.bookletIndex = bookletIndex;
    entry.pageKey = pageKey;
    entry.pageNumber = pageNumber;
    entry.pageSkipped = pageSkipped;
    entry.bookletSkipped = bookletSkipped;
    entry.firstRecord = firstRecord;
    entry.lastRecord = lastRecord;
    // A failed append leaves the table as it was and does not touch the index output.
    try {
        gPages.entries.push_back(std::move(entry));
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (index != nullptr) *index = gPages.Count() - 1;
    return true;
}

bool GetPageEntry(int32_t index, int32_t* bookletIndex, int32_t* pageKey, int32_t* pageNumber,
                  uint8_t* pageSkipped, uint8_t* bookletSkipped, int32_t* firstRecord, int32_t* lastRecord) {
    if (index < 0 || index >= gPages.Count()) return false;
    const PageEntry& entry = gPages.entries[static_cast<size_t>(index)];
    if (bookletIndex != nullptr) *bookletIndex = entry.bookletIndex;
    if (pageKey != nullptr) *pageKey = entry.pageKey;
    if (pageNumber != nullptr) *pageNumber = entry.pageNumber;
    if (pageSkipped != nullptr) *pageSkipped = entry.pageSkipped;
    if (bookletSkipped != nullptr) *bookletSkipped = entry.bookletSkipped;
    if (firstRecord != nullptr) *firstRecord = entry.firstRecord;
    if (lastRecord != nullptr) *lastRecord = entry.lastRecord;
    return true;
}

void SetPageEntrySize(int32_t index, int32_t documentPage) {
    if (index < 0 || index >= gPages.Count()) return;
    PageEntry& entry = gPages.entries[static_cast<size_t>(index)];
    // A page whose size query fails stores 0 and 0, which GetPageEntrySize reports and the header
    // reads as the document's size.
    if (!GetDocumentPageSizeAt(documentPage, &entry.pageWidth, &entry.pageHeight))
        entry.pageWidth = entry.pageHeight = 0;
}

bool GetPageEntrySize(int32_t index, int32_t* width, int32_t* height) {
    if (index < 0 || index >= gPages.Count()) return false;
    const PageEntry& entry = gPages.entries[static_cast<size_t>(index)];
    if (width != nullptr) *width = entry.pageWidth;
    if (height != nullptr) *height = entry.pageHeight;
    return true;
}

bool AddElementEntry(int32_t pageEntryIndex, const char* path, int32_t pictureIndex, int32_t* index,
                     int32_t offsetX, int32_t offsetY) {
    PathOwner copy;
    if (SetPath(copy.holder(), path) != 0) return false;
    return AddElementEntryTaking(pageEntryIndex, copy.holder(), pictureIndex, index, offsetX, offsetY);
}

bool AddElementEntryTaking(int32_t pageEntryIndex, PathBlock* path, int32_t pictureIndex, int32_t* index,
                           int32_t offsetX, int32_t offsetY) {
    // Without a block the entry gets its own empty path, as a copy would.
    if (path == nullptr || *path == nullptr)
        return AddElementEntry(pageEntryIndex, nullptr, pictureIndex, index, offsetX, offsetY);
    ElementEntry entry;
    entry.pageEntryIndex = pageEntryIndex;
    entry.pictureIndex = pictureIndex;
    entry.offsetX = offsetX;
    entry.offsetY = offsetY;
    entry.elementPath = *path;
    // Because of the short-circuit, TakeClearedElementName runs only for placements without a
    // picture, so a picture placement never uses up the cleared name.
    entry.ownFile = pictureIndex < 0 && TakeClearedElementName(*path);
    try {
        gElements.entries.push_back(entry);
    } catch (const std::bad_alloc&) {
        return false;
    }
    *path = nullptr;
    if (index != nullptr) *index = gElements.Count() - 1;
    return true;
}

bool GetElementEntry(int32_t index, PathBlock* path, int32_t* pageEntryIndex, int32_t* pictureIndex,
                     int32_t* offsetX, int32_t* offsetY) {
    if (index < 0 || index >= gElements.Count()) return false;
    const ElementEntry& entry = gElements.entries[static_cast<size_t>(index)];
    if (path != nullptr) SetPath(path, entry.elementPath);
    if (pageEntryIndex != nullptr) *pageEntryIndex = entry.pageEntryIndex;
    if (pictureIndex != nullptr) *pictureIndex = entry.pictureIndex;
    if (offsetX != nullptr) *offsetX = entry.offsetX;
    if (offsetY != nullptr) *offsetY = entry.offsetY;
    return true;
}

int32_t ElementEntryCount() { return gElements.Count(); }

bool GetPictureEntry(int32_t index, PathBlock* elementPath, int32_t* useCount) {
    if (index < 0 || index >= gPictures.Count()) return false;
    const PictureEntry& entry = gPictures.entries[static_cast<size_t>(index)];
    if (elementPath != nullptr) SetPath(elementPath, entry.elementPath);
    if (useCount != nullptr) *useCount = entry.useCount;
    return true;
}

// A null text does nothing. For example, 557056 divided by 65536 is 8.5 and gives "8.5".
void FixedToText(int32_t value, uint8_t* text) {
    if (text == nullptr) return;
    // Every 16.16 value is exact as a double, and its shortest round-trip
    // text in fixed form stays far below 255 characters.
    char digits[64];
    const std::to_chars_result r =
        std::to_chars(digits, digits + sizeof digits, static_cast<double>(value) / 65536.0, std::chars_format::fixed);
    *r.ptr = '\0';
    PStrFromCStr(text, digits);
}

}  // namespace vespren
