#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>

#include "common/config_folder.h"
#include "host/file_utils.h"
#include "imposition/imposition_call.h"
#include "settings/driver_settings.h"
#include "work_files/imposition_folders.h"
#include "work_files/work_folder.h"

namespace vespren {
namespace {

constexpr const char* kTempFilesFolderName = "TempFiles";

void AppendName(host::IDFile* folder, const char* name) { host::FileUtils::AppendPath(folder, host::PMString(name)); }

// True when `file` lies somewhere inside `folder`.
bool IsInside(const host::IDFile& file, const host::IDFile& folder) {
    std::error_code ec;
    const std::filesystem::path inner = std::filesystem::weakly_canonical(file.GetPath(), ec);
    if (ec) return false;
    const std::filesystem::path outer = std::filesystem::weakly_canonical(folder.GetPath(), ec);
    if (ec) return false;
    const auto [end, unused] = std::mismatch(outer.begin(), outer.end(), inner.begin(), inner.end());
    return end == outer.end();
}

}  // namespace

std::string_view ImpositionTemplatePath() {
    const char* path = Settings().pdf.impositionTemplatePath;
    return std::string_view(path, strnlen(path, kPathFieldSize));
}

void GetImpositionScriptFolder(host::IDFile* folder) {
    if (folder == nullptr) return;
    host::FileUtils::GetAppFolder(folder);
    for (const char* name : {kPlugInsFolderName, kMakerFolderName, "Options", "VDP"}) AppendName(folder, name);
}

void CopyTemplateToTempFiles(host::PMString* workingPath) {
    const host::IDFile source{std::string(ImpositionTemplatePath())};
    const host::PMString fileName = host::FileUtils::GetFileName(source);

    host::IDFile folder;
    GetBaseFolder(&folder);
    host::FileUtils::CreateFolderIfNeeded(folder);
    for (const char* name : {kImpositionFolderName, kTempFilesFolderName}) {
        AppendName(&folder, name);
        host::FileUtils::CreateFolderIfNeeded(folder);
    }
    host::IDFile copy = folder;
    host::FileUtils::AppendPath(&copy, fileName);

    // A template kept inside "TempFiles" would be emptied away before its
    // copy: it stays, and is its own copy when it already has the copy's place.
    if (!IsInside(source, folder)) DeleteFolderTree(folder, false, true);
    std::error_code ec;
    if (!std::filesystem::equivalent(source.GetPath(), copy.GetPath(), ec)) host::FileUtils::CopyFileW(source, copy);
    if (workingPath != nullptr) *workingPath = host::FileUtils::IDFileToPMString(copy);
}

}  // namespace vespren
