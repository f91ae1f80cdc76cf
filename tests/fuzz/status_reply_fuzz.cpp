// The reply a status server sends to the posted job status: the job is
// cancelled only by an object whose "status" is "canceling", and a reply
// that is not JSON is alerted with no more than its start, never cutting a
// character in two.
#include <string>

#include "fuzz_support.h"
#include "host/pm_string.h"
#include "status/status_channels.h"

namespace {

constexpr const char* kAlertStart = "KVNUpdateStatusUrl: json parse error - ";
constexpr size_t kQuotedBytes = 255;

// True when `end` starts a character of `text`, or is its end.
bool EndsOnCharacter(const std::string& text, size_t end) {
    return end >= text.size() || (static_cast<uint8_t>(text[end]) & 0xC0) != 0x80;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    host::Host& h = FuzzHost();
    h.ClearAlerts();
    // The reply arrives as a host string: bytes that are not UTF-8 are replaced on the way.
    const std::string reply = host::PMString(FuzzText(data, size)).GetUTF8String();
    const bool canceling = vespren::RepliesCanceling(reply);
    if (canceling) FUZZ_CHECK(h.Alerts().empty(), reply);
    for (const host::AlertRecord& alert : h.Alerts()) {
        FUZZ_CHECK(alert.text.rfind(kAlertStart, 0) == 0, alert.text);
        const std::string quoted = alert.text.substr(std::char_traits<char>::length(kAlertStart));
        FUZZ_CHECK(quoted.size() <= kQuotedBytes, alert.text);
        FUZZ_CHECK(reply.compare(0, quoted.size(), quoted) == 0, alert.text);
        FUZZ_CHECK(EndsOnCharacter(reply, quoted.size()), alert.text);
    }
    h.ClearAlerts();
    return 0;
}
