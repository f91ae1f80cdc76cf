// CUPS behind the PrintQueue interface. A queue is found through the default
// connection (the server that CUPS_SERVER or the client configuration
// names); its job is sent over a connection of its own, so that a document
// cut short can be abandoned unfinished. The client library is loaded on the
// first print, not with the driver: a driver that never prints carries none
// of it.
#include <dlfcn.h>
#include <sys/socket.h>

#include <cups/cups.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>

#include "delivery/print_queue.h"

// The job calls this library keeps for compatibility are the plainest way to
// stream one document of unknown length into a named queue.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

namespace vespren {
namespace {

constexpr const char* kCupsLibrary = "libcups.so.2";

// The client calls the queue uses, looked up once.
struct CupsCalls {
    decltype(&cupsGetNamedDest) getNamedDest = nullptr;
    decltype(&cupsFreeDests) freeDests = nullptr;
    decltype(&cupsCreateJob) createJob = nullptr;
    decltype(&cupsStartDocument) startDocument = nullptr;
    decltype(&cupsWriteRequestData) writeRequestData = nullptr;
    decltype(&cupsGetResponse) getResponse = nullptr;
    decltype(&ippGetStatusCode) statusCode = nullptr;
    decltype(&ippDelete) deleteIpp = nullptr;
    decltype(&cupsLastErrorString) lastErrorString = nullptr;
    decltype(&cupsCancelJob2) cancelJob = nullptr;
    decltype(&cupsServer) server = nullptr;
    decltype(&ippPort) port = nullptr;
    decltype(&cupsEncryption) encryption = nullptr;
    decltype(&httpConnect2) connect = nullptr;
    decltype(&httpClose) close = nullptr;
    bool loaded = false;
};

template <class Function>
bool Find(void* library, const char* name, Function* function) {
    *function = reinterpret_cast<Function>(dlsym(library, name));
    return *function != nullptr;
}

// Null when the library or one of its calls is missing. The library stays
// loaded for the rest of the process.
const CupsCalls* Cups() {
    static const CupsCalls calls = [] {
        CupsCalls c;
        void* library = dlopen(kCupsLibrary, RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr) return c;
        c.loaded = Find(library, "cupsGetNamedDest", &c.getNamedDest) && Find(library, "cupsFreeDests", &c.freeDests) &&
                   Find(library, "cupsCreateJob", &c.createJob) &&
                   Find(library, "cupsStartDocument", &c.startDocument) &&
                   Find(library, "cupsWriteRequestData", &c.writeRequestData) &&
                   Find(library, "cupsGetResponse", &c.getResponse) &&
                   Find(library, "ippGetStatusCode", &c.statusCode) && Find(library, "ippDelete", &c.deleteIpp) &&
                   Find(library, "cupsLastErrorString", &c.lastErrorString) &&
                   Find(library, "cupsCancelJob2", &c.cancelJob) && Find(library, "cupsServer", &c.server) &&
                   Find(library, "ippPort", &c.port) && Find(library, "cupsEncryption", &c.encryption) &&
                   Find(library, "httpConnect2", &c.connect) && Find(library, "httpClose", &c.close);
        return c;
    }();
    return calls.loaded ? &calls : nullptr;
}

// How long connecting to the server may take.
constexpr int kConnectMilliseconds = 30000;

// A connection of the loaded library, closed by its owner.
struct HttpCloser {
    decltype(&httpClose) close = nullptr;
    void operator()(http_t* http) const {
        if (close != nullptr) close(http);
    }
};
using HttpConnection = std::unique_ptr<http_t, HttpCloser>;

class CupsPrintQueue final : public PrintQueue {
public:
    ~CupsPrintQueue() override {
        if (jobId_ != 0 && !finished_) CancelDocument();
    }

    bool Open(const char* printerName) override {
        if (printerName == nullptr || printerName[0] == '\0') return false;
        cups_ = Cups();
        if (cups_ == nullptr) {
            reason_ = "the print system's client library is missing";
            return false;
        }
        cups_dest_t* dest = cups_->getNamedDest(CUPS_HTTP_DEFAULT, printerName, nullptr);
        if (dest == nullptr) {
            Remember();
            return false;
        }
        cups_->freeDests(1, dest);
        name_ = printerName;
        return true;
    }

    bool StartDocument(const char* documentName, bool raw) override {
        http_ = HttpConnection(cups_->connect(cups_->server(), cups_->port(), nullptr, AF_UNSPEC, cups_->encryption(),
                                              1, kConnectMilliseconds, nullptr),
                               HttpCloser{cups_->close});
        if (!http_) {
            reason_ = std::strerror(errno != 0 ? errno : ECONNREFUSED);
            return false;
        }
        jobId_ = cups_->createJob(http_.get(), name_.c_str(), documentName, 0, nullptr);
        if (jobId_ == 0) {
            Remember();
            return false;
        }
        const http_status_t status = cups_->startDocument(http_.get(), name_.c_str(), jobId_, documentName,
                                                          raw ? CUPS_FORMAT_RAW : CUPS_FORMAT_AUTO, 1);
        if (status != HTTP_STATUS_CONTINUE) Remember();
        return status == HTTP_STATUS_CONTINUE;
    }

    bool Write(const void* bytes, size_t count) override {
        const bool written =
            cups_->writeRequestData(http_.get(), static_cast<const char*>(bytes), count) == HTTP_STATUS_CONTINUE;
        if (!written) Remember();
        return written;
    }

    // The only place a document is completed: the server prints it from here
    // on. Only the server's own reply to the document says it has it: the
    // library's finishing call answers with the last status it holds, which
    // after a connection reset before the reply is still the job creation's
    // "successful-ok", so the reply is read here and its absence is a failure.
    bool EndDocument() override {
        const std::string resource = "/printers/" + name_;
        ipp_t* reply = cups_->getResponse(http_.get(), resource.c_str());
        if (reply == nullptr) {
            Remember();
            if (reason_.empty()) reason_ = "no reply from the print server";
            return false;
        }
        const ipp_status_t status = cups_->statusCode(reply);
        cups_->deleteIpp(reply);
        finished_ = status <= IPP_STATUS_OK_CONFLICTING;
        if (!finished_) Remember();
        return finished_;
    }

    std::string FailureReason() const override { return reason_; }

    void CancelDocument() override {
        if (cups_ == nullptr) return;
        // The open request is abandoned, never finished: a finished document
        // would start printing what was sent so far before the cancel came.
        // The server drops a request whose connection closes in its middle.
        http_.reset();
        if (jobId_ != 0) cups_->cancelJob(CUPS_HTTP_DEFAULT, name_.c_str(), jobId_, 0);
        finished_ = true;
    }

private:
    // The library's words for its last failure.
    void Remember() {
        const char* text = cups_ != nullptr ? cups_->lastErrorString() : nullptr;
        if (text != nullptr && text[0] != '\0') reason_ = text;
    }

    const CupsCalls* cups_ = nullptr;
    std::string reason_;
    std::string name_;
    HttpConnection http_;  // the job's own connection, while it is open
    int jobId_ = 0;
    bool finished_ = false;
};

std::unique_ptr<PrintQueue> MakeCupsPrintQueue() { return std::make_unique<CupsPrintQueue>(); }

PrintQueueFactory gFactory = MakeCupsPrintQueue;

}  // namespace

std::unique_ptr<PrintQueue> MakePrintQueue() { return gFactory(); }

void SetPrintQueueFactory(PrintQueueFactory factory) { gFactory = factory != nullptr ? factory : MakeCupsPrintQueue; }

}  // namespace vespren
