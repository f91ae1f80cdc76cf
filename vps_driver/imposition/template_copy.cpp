/*
 * Holds the imposition call's file helpers. One reads the template path out of the settings' fixed
 * field. One builds the script folder's path under the application folder. One copies the template
 * into base/Imposition/TempFiles after emptying that folder.
 */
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

}  // namespace

std::string_view ImpositionTemplatePath() {
    const char* path = Settings().pdf.impositionTemplatePath;
    // strnlen stops at the field's size, so a field without a terminator is read as all of its
    // bytes.
    return std::string_view(path, strnlen(path, kPathFieldSize));
}

void GetImpositionScriptFolder(host::IDFile* folder) {
    if (folder == nullptr) return;
    host::FileUtils::GetAppFolder(folder);
    // The path is only appended to; no folder is created.
    for (const char* name : {kPlugInsFolderName, kMakerFolderName, "Options", "VDP"}) AppendName(folder, name);
}

void CopyTemplateToTempFiles(host::PMString* workingPath) {
    const host::IDFile source{std::string(ImpositionTemplatePath())};
    const host::PMString fileName = host::FileUtils::GetFileName(source);

    host::IDFile folder;
    GetBaseFolder(&folder);
    // Each level is created in turn, so the copy's folder exists before it is emptied.
    host::FileUtils::CreateFolderIfNeeded(folder);
    for (const char* name : {kImpositionFolderName, kTempFilesFolderName}) {
        AppendName(&folder, name);
        host::FileUtils::CreateFolderIfNeeded(folder);
    }
    host::IDFile copy = folder;
    host::FileUtils::AppendPath(&copy, fileName);

    // Copies of earlier jobs go; a template kept inside "TempFiles" stays
    // (emptied away it could not be copied), and is its own copy when it
    // already has the copy's place.
    DeleteFolderTree(folder, false, true, &source);
    std::error_code ec;
    // With an error_code, equivalent does not throw; where it cannot compare, such as when the
    // copy does not exist yet, it gives false and the copy is made.
    if (!std::filesystem::equivalent(source.GetPath(), copy.GetPath(), ec)) host::FileUtils::CopyFileW(source, copy);
    // Set even when the copy failed, as the header says.
    if (workingPath != nullptr) *workingPath = host::FileUtils::IDFileToPMString(copy);
}

}  // namespace vespren
