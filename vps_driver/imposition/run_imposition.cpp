/*
 * Runs the imposition script for the job being set up. It clears the job's stopped flag and copies
 * the template. When the imposition switch is on, it builds the request, hands it over as the
 * script argument, launches the script and reads the reply. The reply text is owned by ResultText
 * and released with free. A failed launch, an empty reply or an unparsable reply each raise an
 * error alert, and the job goes on. A Result of -1 sets impositionStopped. ReportImpositionStop
 * turns a stopped job into a report line, a message and a cancel.
 */
#include <rapidjson/document.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "common/module_messages.h"
#include "common/pstring.h"
#include "host/alert.h"
#include "host/host_ids.h"
#include "host/pm_unknown.h"
#include "host/script_args.h"
#include "imposition/imposition_call.h"
#include "job/driver_job.h"
#include "messages/driver_message.h"
#include "report/report_lists.h"
#include "settings/driver_settings.h"

namespace vespren {
namespace {

constexpr const char* kLaunchFailedText = "Unable to launch KVN Foldwright!";
constexpr const char* kNoDataText = "No data returned by KVN Foldwright!";
constexpr const char* kUnparsableText = "Error parsing JSON returned by KVN Foldwright";
constexpr const char* kStoppedText = "KVN Foldwright stopped the job.";

struct FreeText {
    // std::free does nothing on null, so an empty result needs no check.
    void operator()(char* text) const { std::free(text); }
};
// The launcher's result text, allocated by the launcher and freed here on every road.
using ResultText = std::unique_ptr<char, FreeText>;

void ErrorAlert(const char* text) { host::CAlert::ErrorAlert(host::PMString(text)); }

void SetScriptArgument(const host::PMString& request) {
    host::InterfacePtr<host::IScriptArgs> args(
        static_cast<host::IScriptArgs*>(host::UtilsBoss::QueryUtils(host::IID_ISCRIPTARGS)));
    // Without the argument interface the request is not set, but the script is still launched.
    if (!args) return;
    args->Clear();
    args->Set(host::PMString(kImpositionDataArgument), request);
}

}  // namespace

ImpositionReply ReadImpositionReply(const char* text, int32_t length) {
    // The wrapping characters are not part of the JSON; a reply of one or two
    // characters wraps nothing.
    const size_t inner = length > 2 ? static_cast<size_t>(length) - 2 : 0;
    rapidjson::Document document;
    // Iterative: a reply nested deep enough would exhaust the stack otherwise.
    document.Parse<rapidjson::kParseIterativeFlag>(inner > 0 ? text + 1 : "", inner);
    // Example: a reply of 15 characters, a wrapper, {"Result":-1} and a wrapper, is parsed as 13
    // characters from the second one and gives kStop.
    if (document.HasParseError()) return ImpositionReply::kUnparsable;
    // Valid JSON that is not an object, such as an array, lets the job go on.
    if (!document.IsObject()) return ImpositionReply::kGoOn;
    const auto result = document.FindMember("Result");
    // A Result that is not an int, such as -1.0, lets the job go on.
    const bool stop = result != document.MemberEnd() && result->value.IsInt() &&
                      result->value.GetInt() == kImpositionStopResult;
    return stop ? ImpositionReply::kStop : ImpositionReply::kGoOn;
}

void RunImposition() {
    DriverJob& job = Job();
    // Cleared before any early return, so an earlier job's stop never carries over.
    job.impositionStopped = 0;
    // An empty template path means no copy and no script.
    if (ImpositionTemplatePath().empty()) return;
    host::PMString workingPath;
    CopyTemplateToTempFiles(&workingPath);
    // The template is copied even when the switch is off; only the script call is skipped.
    if (Settings().pdf.impositionSwitch == 0) return;

    host::IDFile scriptFolder;
    GetImpositionScriptFolder(&scriptFolder);
    uint8_t scriptName[kPStringFieldSize];
    PStrFromCStr(scriptName, kImpositionScriptName);
    host::PMString request;
    BuildImpositionJson(workingPath, kImpositionCommand, nullptr, &request);
    SetScriptArgument(request);

    char* rawText = nullptr;
    int32_t length = 0;
    const uint16_t status = LaunchScript(scriptName, &scriptFolder, &rawText, &length);
    // Ownership is taken before any return, so the text is freed on every path.
    const ResultText text(rawText);
    if (status != 0) {
        ErrorAlert(kLaunchFailedText);
        return;
    }
    if (!text || length <= 0) {
        ErrorAlert(kNoDataText);
        return;
    }
    switch (ReadImpositionReply(text.get(), length)) {
        case ImpositionReply::kUnparsable:
            ErrorAlert(kUnparsableText);
            break;
        case ImpositionReply::kStop:
            job.impositionStopped = 1;
            break;
        case ImpositionReply::kGoOn:
            break;
    }
}

void ReportImpositionStop() {
    DriverJob& job = Job();
    uint8_t text[kPStringFieldSize];
    PStrFromCStr(text, kStoppedText);
    AppendReportLine(job.errorList, kStoppedText);
    ShowDriverMessage(text, kOkButtonSet);
    // ORs 1, as every cancel source does, rather than overwriting the byte.
    job.cancelRequested |= 1;
}

}  // namespace vespren
