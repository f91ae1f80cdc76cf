/*
 * Runs a job file through the script mapped to its extension. The job's base folder and file path
 * go into the host's script arguments as compact JSON. The script's name, as a length-prefixed
 * string, and its folder go to the launcher, and ScriptResult owns the text the launcher returns.
 * RunJobFile serves the hot-folder watcher and also RunChosenJobFile, which lets the user pick a
 * file in a dialog and shows the result in an alert.
 */
#include "job_script.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <algorithm>
#include <cstring>

#include "common/module_messages.h"
#include "host/alert.h"
#include "host/file_chooser.h"
#include "host/file_utils.h"
#include "host/script_args.h"
#include "job_extension.h"
#include "jolex_prefs.h"

namespace {

constexpr const char* kChooserTitle = "Choose a Job File:";

void SetJobScriptArguments(const std::string& jobJson) {
    host::InterfacePtr<host::IScriptArgs> args(
        static_cast<host::IScriptArgs*>(host::UtilsBoss::QueryUtils(host::IID_ISCRIPTARGS)));
    // Without the script-arguments interface the arguments are left untouched and the script still
    // runs.
    if (!args) return;
    // Cleared first so arguments from an earlier run do not reach this job's script.
    args->Clear();
    args->Set(host::PMString("gJobSource"), host::PMString("hotFolder"));
    args->Set(host::PMString("gJobJSON"), host::PMString(jobJson));
}

// A PString of at most 255 bytes in a 256-byte field.
void ToPString(const std::string& text, uint8_t (&field)[256]) {
    // Cut at 255 bytes, the most a one-byte length can count; a 300-byte name keeps its first 255
    // bytes with a length byte of 255.
    const size_t n = std::min<size_t>(text.size(), 255);
    std::memset(field, 0, sizeof field);
    field[0] = static_cast<uint8_t>(n);
    std::memcpy(field + 1, text.data(), n);
}

}  // namespace

// A text of length 0 still counts as present and gives "Script Result: " followed by nothing, not
// "<Empty>".
std::string ScriptResult::Describe() const { return "Script Result: " + (HasText() ? Text() : std::string("<Empty>")); }

std::string BuildJobJson(const std::string& jobFilePath) {
    const std::string_view base = Prefs().queue.baseFolderPath.View();
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    writer.StartObject();
    writer.Key("baseFolderPath");
    writer.String(base.data(), static_cast<rapidjson::SizeType>(base.size()));
    writer.Key("jobFilePath");
    writer.String(jobFilePath.data(), static_cast<rapidjson::SizeType>(jobFilePath.size()));
    writer.EndObject();
    return std::string(buffer.GetString(), buffer.GetSize());
}

int16_t RunJobFile(const host::IDFile& file, ScriptResult& result) {
    const std::string path = host::FileUtils::IDFileToPMString(file).GetUTF8String();
    // The arguments are set before the mapping is checked, so a file without a script still
    // replaces them before -1 is returned.
    SetJobScriptArguments(BuildJobJson(path));

    std::string scriptPath;
    const std::string name = host::FileUtils::GetFileName(file).GetUTF8String();
    if (!LookUpScriptForExtension(JobFileExtension(name), &scriptPath)) return -1;

    // A bare script name leaves the folder to the launcher.
    const host::IDFile script(scriptPath);
    host::IDFile folder;
    host::FileUtils::GetPathOnly(script, &folder);
    std::string scriptName = scriptPath;
    // When the path has a folder, only the file name goes to the launcher and the folder is passed
    // separately; a bare name goes as given with a null folder.
    if (!folder.empty()) scriptName = host::FileUtils::GetFileName(script).GetUTF8String();
    uint8_t namePString[256];
    ToPString(scriptName, namePString);
    const uint16_t status =
        LaunchScript(namePString, folder.empty() ? nullptr : &folder, result.TextOut(), result.LengthOut());
    // The unsigned status is read back as signed, so 0xFFFF becomes -1.
    return static_cast<int16_t>(status);
}

int16_t ChooseJobFile(host::IDFile* file, bool* cancelled) {
    // The dialog opens only when there is a file to fill; cancelled may be null.
    if (file == nullptr) return -1;
    host::SDKFileOpenChooser chooser;
    chooser.SetTitle(host::PMString(kChooserTitle));
    chooser.AddAllFiles();
    chooser.ShowDialog();
    if (cancelled != nullptr) *cancelled = !chooser.IsChosen();
    if (chooser.IsChosen()) *file = chooser.GetIDFile();
    return 0;
}

int16_t RunChosenJobFile() {
    host::IDFile file;
    bool cancelled = true;
    ChooseJobFile(&file, &cancelled);
    // A cancelled choice returns 0 without showing an alert.
    if (cancelled) return 0;
    ScriptResult result;
    const int16_t status = RunJobFile(file, result);
    // The result is shown whatever the status, including the -1 of an unmapped extension.
    host::CAlert::InformationAlert(host::PMString(result.Describe()));
    return status;
}
