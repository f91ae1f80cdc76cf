// The status JSON that Jolex posts to the job's status URL, and the reply:
// an object whose "status" is "canceling" cancels the job.
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <string>

#include "common/text_conversion.h"
#include "host/alert.h"
#include "host/pm_string.h"
#include "job/driver_job.h"
#include "messages/outbound_messages.h"
#include "status/status_channels.h"
#include "status/status_counts.h"

namespace vespren {
namespace {

constexpr const char* kParseErrorText = "KVNUpdateStatusUrl: json parse error - ";
// An alert quotes the start of a reply only; a server's error page may be long.
constexpr size_t kQuotedReplyBytes = 255;
// The reply must be a JSON object carrying this "status" to cancel.
constexpr const char* kCancelingStatus = "canceling";

std::string StatusJson(const DriverJob& job, const StatusCounts& counts) {
    const std::pair<const char*, std::string> members[] = {
        {"errorCode", "0"},
        {"errorDescription", ""},
        {"statusCode", "2"},
        {"percentComplete", std::to_string(job.percentComplete)},
        {"missingFonts", std::to_string(counts.missingFonts)},
        {"oversetBoxes", std::to_string(counts.oversetBoxes)},
        {"missingPictures", std::to_string(counts.missingPictures)},
        {"pagesetsOmitted", std::to_string(job.pageSetsOmitted)},
        {"pagesetsPrinted", std::to_string(job.pageSetsPrinted)},
        {"pagesOmittedByRule", std::to_string(job.pagesOmittedByRule)},
    };
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    writer.StartObject();
    for (const auto& [name, value] : members) {
        writer.Key(name);
        writer.String(value.data(), static_cast<rapidjson::SizeType>(value.size()));
    }
    writer.EndObject();
    return std::string(buffer.GetString(), buffer.GetSize());
}

}  // namespace

bool RepliesCanceling(const std::string& reply) {
    rapidjson::Document document;
    // Iterative: a reply nested deep enough would exhaust the stack otherwise.
    document.Parse<rapidjson::kParseIterativeFlag>(reply.data(), reply.size());
    if (document.HasParseError()) {
        const std::string quoted = reply.substr(0, Utf8CutLength(reply, kQuotedReplyBytes));
        host::CAlert::ErrorAlert(host::PMString(kParseErrorText + quoted));
        return false;
    }
    if (!document.IsObject()) return false;
    const auto status = document.FindMember("status");
    return status != document.MemberEnd() && status->value.IsString() &&
           std::string(status->value.GetString(), status->value.GetStringLength()) == kCancelingStatus;
}

void PostStatusJson(uint8_t* cancelFlag) {
    DriverJob& job = Job();
    if (job.statusUrl == nullptr || job.statusUrl->empty()) return;
    if (!ChannelDue(&ChannelUse().statusUrl, job.percentComplete, job.statusUrlInterval)) return;
    const StatusCounts counts = QueryStatusCounts();
    host::PMString body(StatusJson(job, counts));
    ChannelUse().statusUrl = job.percentComplete;
    host::PMString reply;
    SendStatusPost(&body, &reply, job.statusUrl);
    if (RepliesCanceling(reply.GetUTF8String()) && cancelFlag != nullptr) *cancelFlag |= 1;
}

}  // namespace vespren
