#include "job/job_tables.h"

#include <string_view>

namespace vespren {
namespace {

PageTable gPages;
ElementTable gElements;
PictureTable gPictures;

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
    gPictures.entries.clear();
}

void ResetPictureUseCounts() {
    for (PictureEntry& entry : gPictures.entries) entry.useCount = 0;
}

void ReleaseElementTable(bool deleteFiles) {
    for (ElementEntry& entry : gElements.entries) {
        if (deleteFiles && entry.pictureIndex < 0 && entry.elementPath != nullptr) DeletePathFile(&entry.elementPath);
        FreePath(&entry.elementPath);
    }
    gElements.entries.clear();
}

void ReleasePageTable() { gPages.entries.clear(); }

}  // namespace vespren
