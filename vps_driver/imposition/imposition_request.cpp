/*
 * Builds the imposition request as one compact JSON object with rapidjson. It holds a fixed
 * identifier and version, the running job's base name, the template copy's path and the original
 * path, the page sets per job, the command, and a Result of 0. The copy's path is cut to fit a
 * path field before it is written.
 */
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <string>

#include "common/pstring.h"
#include "common/text_conversion.h"
#include "imposition/imposition_call.h"
#include "job/driver_job.h"
#include "settings/driver_settings.h"

namespace vespren {
namespace {

constexpr const char* kRequestId = "KVNTGIMPOSE";
constexpr int kRequestVersion = 100;
// The copy's path travels in a path field's room: 1,023 bytes and a terminator.
constexpr size_t kLongestWorkingPath = kPathFieldSize - 1;

void WriteString(rapidjson::Writer<rapidjson::StringBuffer>& writer, const char* key, std::string_view value) {
    writer.Key(key);
    writer.String(value.data(), static_cast<rapidjson::SizeType>(value.size()));
}

std::string PageSetsPerJobText() {
    const DriverSettings& settings = Settings();
    // Gives "All" in the all-page-sets mode; otherwise the count as decimal text, so 250 gives
    // "250".
    return settings.pageSetMode == kPageSetsAll ? "All" : std::to_string(settings.pageSetCount);
}

}  // namespace

void BuildImpositionJson(const host::PMString& workingPath, const char* command, const void* /*fileList*/,
                         host::PMString* request) {
    // Without a target, nothing is built.
    if (request == nullptr) return;
    std::string copyPath = workingPath.GetUTF8String();
    // A longer path is cut to at most 1,023 bytes.
    copyPath.resize(Utf8CutLength(copyPath, kLongestWorkingPath));

    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    writer.StartObject();
    WriteString(writer, "JSONID", kRequestId);
    writer.Key("Version");
    writer.Int(kRequestVersion);
    WriteString(writer, "BaseJobName", PStrView(Job().jobName));
    WriteString(writer, "PDFImpositionTemplatePath", copyPath);
    WriteString(writer, "PDFImpositionTemplatePathOriginal", ImpositionTemplatePath());
    WriteString(writer, "PageSetsPerJob", PageSetsPerJobText());
    WriteString(writer, "Command", command != nullptr ? command : "");
    writer.Key("Result");
    writer.Int(0);
    writer.EndObject();
    // Uses the buffer's byte count, so the string does not depend on a terminator.
    request->SetString(std::string_view(buffer.GetString(), buffer.GetSize()));
}

}  // namespace vespren
