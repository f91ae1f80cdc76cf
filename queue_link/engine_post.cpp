/*
 * Sends JSON bodies to the job-queue engine with libcurl. BuildEngineUrl forms host:port/path from
 * the queue preferences, and SendHeartbeatMessage and PostJobMessage pass that URL to PostJson.
 * Before each transfer, PostJson reads the override file, which can change the URL, port, scheme
 * and tracing. It collects the reply within kReplyLimitBytes and appends failure text, which
 * PostFailureText recognises later. A file-level timeout override set only by the test seam is
 * shared by every post.
 */
#include "engine_post.h"

#include <curl/curl.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include "jolex_folders.h"
#include "connect_settings.h"
#include "host/file_utils.h"
#include "jolex_prefs.h"

namespace {

// Zero or less means no override.
long gTimeoutOverrideSeconds = 0;

struct EasyCleanup {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct SlistFree {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using EasyHandle = std::unique_ptr<CURL, EasyCleanup>;
using HeaderList = std::unique_ptr<curl_slist, SlistFree>;
using TraceFile = std::unique_ptr<std::FILE, FileCloser>;

// The engine's reply arrives in pieces; every piece is taken whole while the
// reply stays within kReplyLimitBytes. A piece beyond it is refused, which
// ends the transfer with a write error instead of growing memory for as long
// as a misbehaving engine keeps sending.
struct ReplySink {
    std::string bytes;
    bool overLimit = false;
};

size_t AppendReply(char* data, size_t size, size_t count, void* userdata) {
    auto* sink = static_cast<ReplySink*>(userdata);
    const size_t n = size * count;
    // The test is written as a subtraction from the limit so that no sum can overflow.
    // bytes.size() never exceeds the limit because a refused piece is never appended. Example:
    // with 10 bytes left, a 16-byte piece is refused whole.
    if (n > kReplyLimitBytes - sink->bytes.size()) {
        sink->overLimit = true;
        // Returning fewer bytes than were given makes libcurl end the transfer with a write error.
        return 0;
    }
    sink->bytes.append(data, n);
    return n;
}

const char* ResultText(long result) {
    // -1 is this file's own code for a post that never ran, and libcurl has no text for it.
    return result == -1 ? "Unknown error" : curl_easy_strerror(static_cast<CURLcode>(result));
}

// A header list that owns what it has so far; an append that fails keeps the list.
void AddHeader(HeaderList& list, const std::string& header) {
    if (curl_slist* grown = curl_slist_append(list.get(), header.c_str())) {
        // curl_slist_append returns the same head for a non-empty list, and resetting a unique_ptr
        // to its own pointer would free the list just grown, so ownership is released first.
        list.release();
        list.reset(grown);
    }
}

bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

}  // namespace

void SetTransferTimeoutForTesting(long seconds) { gTimeoutOverrideSeconds = seconds; }
long TransferTimeoutSeconds() { return gTimeoutOverrideSeconds > 0 ? gTimeoutOverrideSeconds : kTransferTimeoutSeconds; }

std::string ConnectTraceLogPath() {
    host::IDFile log = EnsureBaseSubfolder(kLogsFolderName);
    host::FileUtils::AppendPath(&log, host::PMString(kConnectTraceLogName));
    return log.GetPath();
}

int16_t PostJson(const host::PMString* url, const host::PMString* body, host::PMString* reply) {
    if (url == nullptr || body == nullptr) return -1;
    const std::string bodyText = body->GetUTF8String();
    // What goes out is what libcurl reads: the text up to a terminator.
    const std::string bodyBytes(bodyText.c_str());
    ReplySink sink;
    std::string& replyBytes = sink.bytes;

    curl_global_init(CURL_GLOBAL_ALL);
    EasyHandle handle(curl_easy_init());
    HeaderList headers;
    // An empty Expect header: the engine answers at once, without a 100-continue round.
    AddHeader(headers, "Expect:");
    int result = -1;
    if (handle) {
        ConnectSettings settings;
        settings.url = url->GetUTF8String();
        TraceFile trace;
        // Without the file, no port, verbose or secure setting applies and the URL stays as given.
        if (ReadConnectSettings(settings) == 0) {
            if (settings.port != 0) curl_easy_setopt(handle.get(), CURLOPT_PORT, static_cast<long>(settings.port));
            if (settings.verbose) {
                curl_easy_setopt(handle.get(), CURLOPT_VERBOSE, 1L);
                trace.reset(std::fopen(ConnectTraceLogPath().c_str(), "w"));
                // The trace is opened with "w", so each verbose post replaces the previous trace.
                if (trace) curl_easy_setopt(handle.get(), CURLOPT_STDERR, trace.get());
            }
        }
        std::string finalUrl = settings.url;
        if (!StartsWith(finalUrl, "http:") && !StartsWith(finalUrl, "https:"))
            finalUrl = (settings.secure ? "https://" : "http://") + finalUrl;

        curl_easy_setopt(handle.get(), CURLOPT_URL, finalUrl.c_str());
        curl_easy_setopt(handle.get(), CURLOPT_CUSTOMREQUEST, "POST");
        curl_easy_setopt(handle.get(), CURLOPT_POSTFIELDS, bodyBytes.c_str());
        AddHeader(headers, "Content-Type: application/json");
        AddHeader(headers, "Content-Length: " + std::to_string(bodyBytes.size()));
        curl_easy_setopt(handle.get(), CURLOPT_HTTPHEADER, headers.get());
        // Engines run with self-signed certificates; the name check stays as the library has it.
        curl_easy_setopt(handle.get(), CURLOPT_SSL_VERIFYPEER, 0L);
        curl_easy_setopt(handle.get(), CURLOPT_WRITEFUNCTION, &AppendReply);
        curl_easy_setopt(handle.get(), CURLOPT_WRITEDATA, &sink);
        curl_easy_setopt(handle.get(), CURLOPT_TIMEOUT, TransferTimeoutSeconds());
        curl_easy_setopt(handle.get(), CURLOPT_USERAGENT, kEngineUserAgent);

        result = curl_easy_perform(handle.get());
        // The handle is cleaned up before the header list and the trace file go, since libcurl may
        // use both until then.
        handle.reset();
        headers.reset();
        trace.reset();
    }
    // The marker and then the error text form the suffix PostFailureText looks for, so this order
    // must hold.
    if (sink.overLimit) replyBytes += kReplyTooLongText;
    if (result != 0) replyBytes += ResultText(result);
    if (reply != nullptr) reply->SetString(replyBytes);
    return static_cast<int16_t>(result);
}

void BuildEngineUrl(const std::string& path, std::string& url) {
    const QueuePrefs& queue = Prefs().queue;
    if (queue.instanceHost.empty()) return;
    // Example: host "eng", port "8080" and path "hb" append "eng:8080/hb"; a path "/hb" gets no
    // extra slash.
    url += queue.instanceHost.View();
    url += ':';
    url += queue.instancePort.View();
    if (!StartsWith(path, "/")) url += '/';
    url += path;
}

std::string PostFailureText(std::string_view reply, int16_t result) {
    if (result == 0) return {};
    const std::string error = ResultText(result);
    const std::string cut = kReplyTooLongText + error;
    // The longer suffix is tested first, so a cut reply returns the marker together with the error
    // text. A reply ending in neither gives an empty string.
    if (reply.ends_with(cut)) return cut;
    return reply.ends_with(error) ? error : std::string();
}

int16_t SendHeartbeatMessage(const host::PMString& body, host::PMString* reply) {
    std::string url;
    BuildEngineUrl(Prefs().queue.heartbeatPath.Str(), url);
    // An empty host in the preferences leaves the URL empty, so no request is made.
    if (url.empty()) return -1;
    const host::PMString urlText(url);
    return PostJson(&urlText, &body, reply);
}

int16_t PostJobMessage(const host::PMString* body, host::PMString* reply, const host::PMString* url) {
    if (body == nullptr) return -1;
    std::string target;
    BuildEngineUrl(Prefs().queue.enqueueJobPath.Str(), target);
    // A given URL replaces the job path even when the preferences name no host.
    if (url != nullptr && !url->empty()) target = url->GetUTF8String();
    if (target.empty()) return -1;
    const host::PMString urlText(target);
    return PostJson(&urlText, body, reply);
}
