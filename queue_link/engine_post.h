// Posting JSON to the job-queue engine over HTTP(S). Jolex never interprets a
// reply: callers log it or hand it back to the plug-in that asked.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "host/pm_string.h"

inline constexpr const char* kConnectTraceLogName = "kvnJolexConnectLog.txt";
// The whole transfer, connection included; a status post from another plug-in
// waits this long at most.
inline constexpr long kTransferTimeoutSeconds = 60;
inline constexpr const char* kEngineUserAgent =
    "Mozilla/5.0 (Windows; U; Windows NT 6.1; en-US; rv:1.9.1.2) Gecko/20090729 Firefox/3.5.2 GTB5";

// No engine answers a heartbeat or a status post with more than a few
// kilobytes; a reply that reaches this size is broken and the transfer ends.
inline constexpr size_t kReplyLimitBytes = 16u * 1024u * 1024u;
// Put after the kept start of the reply, before the library's text.
inline constexpr const char* kReplyTooLongText = "[engine reply exceeds 16 MiB; transfer stopped] ";
// A reply quoted in the activity log is cut to this many bytes.
inline constexpr size_t kReplyLogLimitBytes = 4096;

// Posts `body` to `url`. 0 success (whatever HTTP status the engine gave), the
// libcurl result code of a failed transfer, -1 for an absent URL or body or no
// library handle. The reply receives the response body, followed by the
// library's error text after a failure; it is untouched when the URL or body
// is absent.
int16_t PostJson(const host::PMString* url, const host::PMString* body, host::PMString* reply);

// What PostJson put after the engine's bytes for a post that answered
// `result`: the library's error text, after kReplyTooLongText when the reply
// was cut. Empty for a successful post.
std::string PostFailureText(std::string_view reply, int16_t result);

// Appends host:port/path from the queue preferences; nothing without a host.
void BuildEngineUrl(const std::string& path, std::string& url);

// To the heartbeat path; -1 without a request when no URL can be formed.
int16_t SendHeartbeatMessage(const host::PMString& body, host::PMString* reply);
// To `url` when given and not empty, else to the job path; -1 without a
// request for a null body or when no URL can be formed.
int16_t PostJobMessage(const host::PMString* body, host::PMString* reply, const host::PMString* url);

// Path of the verbose trace log in the current base folder ("Logs" is made).
std::string ConnectTraceLogPath();

// Test seam: the transfer time-out the next requests use (seconds); 0
// restores kTransferTimeoutSeconds. Lets a test reach the time-out path
// without waiting a minute.
void SetTransferTimeoutForTesting(long seconds);
long TransferTimeoutSeconds();
