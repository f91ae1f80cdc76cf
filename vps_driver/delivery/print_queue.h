// The printer path's one layer over the print system (CUPS): a named queue,
// one job with one document in it, its bytes and its end. Everything else in
// the driver only sees this interface.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

namespace vespren {

class PrintQueue {
public:
    virtual ~PrintQueue() = default;
    // Finds the named queue; an empty name never means the default queue.
    virtual bool Open(const char* printerName) = 0;
    // Creates a job titled with the document name and starts its one
    // document; `raw` sends the bytes to the device untouched.
    virtual bool StartDocument(const char* documentName, bool raw) = 0;
    virtual bool Write(const void* bytes, size_t count) = 0;
    // Ends the document; true only when the print system's reply to the
    // document was read and accepted it (a connection lost before the reply
    // is a failure, whatever the job's creation was answered).
    virtual bool EndDocument() = 0;
    // Withdraws a started job without completing its document, so that no
    // partial job prints.
    virtual void CancelDocument() = 0;
    // Why the last step failed, in the print system's words; empty when it
    // gave none.
    virtual std::string FailureReason() const { return {}; }
};

// The queue layer in use: the print system's, unless a test set another.
std::unique_ptr<PrintQueue> MakePrintQueue();
using PrintQueueFactory = std::unique_ptr<PrintQueue> (*)();
// Null restores the print system's own.
void SetPrintQueueFactory(PrintQueueFactory factory);

}  // namespace vespren
