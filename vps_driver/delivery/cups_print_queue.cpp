// CUPS behind the PrintQueue interface, through the default connection (the
// server CUPS_SERVER or the client configuration names).
#include <cups/cups.h>

#include <string>

#include "delivery/print_queue.h"

// The job calls this library keeps for compatibility are the plainest way to
// stream one document of unknown length into a named queue.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

namespace vespren {
namespace {

class CupsPrintQueue final : public PrintQueue {
public:
    ~CupsPrintQueue() override {
        if (jobId_ != 0 && !finished_) CancelDocument();
    }

    bool Open(const char* printerName) override {
        if (printerName == nullptr || printerName[0] == '\0') return false;
        cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, printerName, nullptr);
        if (dest == nullptr) return false;
        cupsFreeDests(1, dest);
        name_ = printerName;
        return true;
    }

    bool StartDocument(const char* documentName, bool raw) override {
        jobId_ = cupsCreateJob(CUPS_HTTP_DEFAULT, name_.c_str(), documentName, 0, nullptr);
        if (jobId_ == 0) return false;
        const http_status_t status = cupsStartDocument(CUPS_HTTP_DEFAULT, name_.c_str(), jobId_, documentName,
                                                       raw ? CUPS_FORMAT_RAW : CUPS_FORMAT_AUTO, 1);
        started_ = status == HTTP_STATUS_CONTINUE;
        return started_;
    }

    bool Write(const void* bytes, size_t count) override {
        return cupsWriteRequestData(CUPS_HTTP_DEFAULT, static_cast<const char*>(bytes), count) ==
               HTTP_STATUS_CONTINUE;
    }

    bool EndDocument() override {
        const ipp_status_t status = cupsFinishDocument(CUPS_HTTP_DEFAULT, name_.c_str());
        started_ = false;
        finished_ = status <= IPP_STATUS_OK_CONFLICTING;
        return finished_;
    }

    void CancelDocument() override {
        if (started_) {
            // The open request must end before another can go on the connection.
            cupsFinishDocument(CUPS_HTTP_DEFAULT, name_.c_str());
            started_ = false;
        }
        if (jobId_ != 0) cupsCancelJob2(CUPS_HTTP_DEFAULT, name_.c_str(), jobId_, 0);
        finished_ = true;
    }

private:
    std::string name_;
    int jobId_ = 0;
    bool started_ = false;
    bool finished_ = false;
};

std::unique_ptr<PrintQueue> MakeCupsPrintQueue() { return std::make_unique<CupsPrintQueue>(); }

PrintQueueFactory gFactory = MakeCupsPrintQueue;

}  // namespace

std::unique_ptr<PrintQueue> MakePrintQueue() { return gFactory(); }

void SetPrintQueueFactory(PrintQueueFactory factory) { gFactory = factory != nullptr ? factory : MakeCupsPrintQueue; }

}  // namespace vespren
