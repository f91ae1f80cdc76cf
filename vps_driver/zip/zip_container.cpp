#include "zip/zip_container.h"

#include <cstring>
#include <string>

#include "common/text_conversion.h"
#include "job/driver_job.h"
#include "job/job_tables.h"
#include "settings/driver_settings.h"
#include "delivery/file_copy.h"
#include "work_files/job_files.h"
#include "zip/zip_writer.h"

namespace vespren {
namespace {

// What an add's result means for the container: a source that is missing or
// unreadable is left out; a failed write leaves the container unusable.
bool SpoilsContainer(ZipResult result) { return result == kZipWriteFailed; }

bool AddJobFiles(ZipWriter& writer, const char* jobFile) {
    if (AddFileToZip(jobFile, writer) != kZipOk) return false;
    if (Settings().vps.elementTypeIndex != kExternalElements) return true;
    const DriverJob& job = Job();
    for (int32_t i = 0; i < job.fontCount; ++i) {
        PathOwner font;
        if (!GetFontEntry(i, nullptr, font.holder())) continue;
        if (SpoilsContainer(AddFileToZip(font.c_str(), writer))) return false;
    }
    const PictureTable& pictures = Pictures();
    for (const PictureEntry& picture : pictures.entries) {
        if (picture.useCount <= 1 || picture.elementPath == nullptr) continue;
        if (SpoilsContainer(AddFileToZip(picture.elementPath, writer))) return false;
    }
    for (const ElementEntry& element : Elements().entries) {
        const bool reused = element.pictureIndex >= 0 && element.pictureIndex < pictures.Count() &&
                            pictures.entries[element.pictureIndex].useCount > 1;
        if (reused || element.elementPath == nullptr) continue;
        if (SpoilsContainer(AddFileToZip(element.elementPath, writer))) return false;
    }
    return true;
}

}  // namespace

int16_t SetAsciiFileNamePath(PathBlock* holder, const char* path) {
    if (path == nullptr) return SetPath(holder, nullptr);
    const std::string whole(path);
    const size_t cut = whole.rfind(DirectorySeparator());
    const size_t nameStart = cut == std::string::npos ? 0 : cut + 1;
    host::PMString name;
    CStringToPMString(whole.c_str() + nameStart, name);
    ReplaceNonAscii(name);
    const std::string replaced = whole.substr(0, nameStart) + name.GetUTF8String();
    return SetPath(holder, replaced.c_str());
}

int16_t BuildZipContainer() {
    DriverJob& job = Job();
    if (job.deliveryPath == nullptr || job.jobFilePath == nullptr) return -1;
    PathOwner container;
    PathOwner jobFile;
    if (SetAsciiFileNamePath(container.holder(), job.deliveryPath) != 0 ||
        SetAsciiFileNamePath(jobFile.holder(), job.jobFilePath) != 0)
        return -1;
    // Creating the container over the job file would empty it before it is read.
    if (std::strcmp(container.c_str(), jobFile.c_str()) == 0 || IsSameFile(container.c_str(), jobFile.c_str()))
        return -1;

    std::unique_ptr<ZipWriter> writer = CreateZipContainer(container.c_str());
    if (!writer) return -1;
    if (std::strcmp(container.c_str(), job.deliveryPath) != 0) {
        // A file under the unreplaced name is an older container of this name.
        if (!IsSameFile(job.deliveryPath, jobFile.c_str())) DeletePathFile(&job.deliveryPath);
        SetPath(&job.deliveryPath, container.c_str());
    }
    // An incomplete container is never put in place (the writer drops it),
    // so it cannot be delivered as if it held the job.
    if (!AddJobFiles(*writer, jobFile.c_str())) return -1;
    return CloseZipContainer(std::move(writer)) == kZipOk ? 0 : -1;
}

}  // namespace vespren
