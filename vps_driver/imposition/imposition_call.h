// The imposition script call at every job's set-up: the settings' PDF
// imposition template is copied into "TempFiles", a JSON request describing
// the job goes to the script "KVN Foldwright.jsxbin" through the script
// launcher, and the script's reply may stop the job before its first merge.
#pragma once

#include <cstdint>
#include <string_view>

#include "host/id_file.h"
#include "host/pm_string.h"

namespace vespren {

inline constexpr const char* kImpositionScriptName = "KVN Foldwright.jsxbin";
inline constexpr const char* kImpositionCommand = "kPDFAdjustSettings";
// The script argument that carries the request.
inline constexpr const char* kImpositionDataArgument = "ImpositionData";
// The reply's "Result" that stops the job.
inline constexpr int32_t kImpositionStopResult = -1;

// Runs the call for the job being set up; a reply "Result" of -1 marks the
// job as stopped by the script (`DriverJob::impositionStopped`).
void RunImposition();

// Copies the template into base/"Imposition"/"TempFiles", emptied first;
// `workingPath` receives the copy's path whether or not the copy succeeded.
void CopyTemplateToTempFiles(host::PMString* workingPath);

// Application folder/"Plug-Ins"/"Corvane"/"Options"/"VDP", not created.
void GetImpositionScriptFolder(host::IDFile* folder);

// The request: one compact JSON object. `fileList` is always null here.
void BuildImpositionJson(const host::PMString& workingPath, const char* command, const void* fileList,
                         host::PMString* request);

// The settings' template path, bounded by its field.
std::string_view ImpositionTemplatePath();

// What a reply asks: the job goes on, it stops, or the reply is not JSON.
enum class ImpositionReply { kGoOn, kStop, kUnparsable };
// Reads the launcher's result text of `length` bytes: its first and last
// characters wrap the JSON object.
ImpositionReply ReadImpositionReply(const char* text, int32_t length);

// State 5 of a job the script stopped: tells the user and the merge plug-in,
// and sets the job to fail with its report.
void ReportImpositionStop();

}  // namespace vespren
