#include "delivery/spool_to_printer.h"

#include <cerrno>
#include <cstring>
#include <memory>

#include "common/file_layer.h"
#include "common/path_block.h"
#include "common/pstring.h"
#include "delivery/print_queue.h"

namespace vespren {
namespace {

// One piece of the file: its byte count, or -1 when the read failed.
int32_t ReadPiece(int16_t descriptor, uint8_t* buffer) {
    int32_t count = kSpoolPieceBytes;
    const FileResultCode result = FileRead(descriptor, buffer, &count, nullptr, kFileOk);
    return result == kFileOk ? count : -1;
}

}  // namespace

int16_t SpoolToPrinter(const char* path, const uint8_t* documentName, const uint8_t* printerName, uint8_t raw,
                       std::string* reason) {
    char printer[kPStringFieldSize] = {};
    PStrToCStr(printer, printerName);
    std::unique_ptr<PrintQueue> queue = MakePrintQueue();
    // Every failure below gives 1; the queue's own words say why, or the file's.
    const auto failed = [&](int osError = 0) -> int16_t {
        if (reason != nullptr) *reason = osError > 0 ? std::strerror(osError) : queue ? queue->FailureReason() : "";
        return 1;
    };
    if (!queue || !queue->Open(printer)) return failed();

    char document[kPStringFieldSize] = {};
    if (documentName != nullptr)
        PStrToCStr(document, documentName);
    else
        GetPathFileName(document, sizeof document, path);

    FileDescriptor file;
    int16_t osError = 0;
    if (path == nullptr) return failed(ENOENT);
    if (FileOpen(path, kOpenReadOnly, file.Out(), &osError, kFileOk) != kFileOk) return failed(osError);
    auto buffer = std::make_unique<uint8_t[]>(kSpoolPieceBytes);
    int32_t count = ReadPiece(file.get(), buffer.get());
    if (count < 0) return failed(errno);
    // The print system refuses a document without data; an empty file is
    // simply nothing to print.
    if (count == 0) return 0;

    const auto withdrawn = [&](int error = 0) {
        const int16_t code = failed(error);
        queue->CancelDocument();
        return code;
    };
    if (!queue->StartDocument(document, raw != 0)) return withdrawn();
    while (count > 0) {
        if (!queue->Write(buffer.get(), static_cast<size_t>(count))) return withdrawn();
        count = ReadPiece(file.get(), buffer.get());
        // A job cut short by a read error would print as if it were whole.
        if (count < 0) return withdrawn(errno);
    }
    if (!queue->EndDocument()) return withdrawn();
    return 0;
}

}  // namespace vespren
