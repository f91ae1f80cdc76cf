#include "delivery/spool_to_printer.h"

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

int16_t SpoolToPrinter(const char* path, const uint8_t* documentName, const uint8_t* printerName, uint8_t raw) {
    char printer[kPStringFieldSize] = {};
    PStrToCStr(printer, printerName);
    std::unique_ptr<PrintQueue> queue = MakePrintQueue();
    if (!queue || !queue->Open(printer)) return 1;

    char document[kPStringFieldSize] = {};
    if (documentName != nullptr)
        PStrToCStr(document, documentName);
    else
        GetPathFileName(document, sizeof document, path);

    FileDescriptor file;
    if (path == nullptr || FileOpen(path, kOpenReadOnly, file.Out(), nullptr, kFileOk) != kFileOk) return 1;
    auto buffer = std::make_unique<uint8_t[]>(kSpoolPieceBytes);
    int32_t count = ReadPiece(file.get(), buffer.get());
    if (count < 0) return 1;
    // The print system refuses a document without data; an empty file is
    // simply nothing to print.
    if (count == 0) return 0;

    if (!queue->StartDocument(document, raw != 0)) {
        queue->CancelDocument();
        return 1;
    }
    while (count > 0) {
        if (!queue->Write(buffer.get(), static_cast<size_t>(count))) {
            queue->CancelDocument();
            return 1;
        }
        count = ReadPiece(file.get(), buffer.get());
        if (count < 0) {
            // A job cut short by a read error would print as if it were whole.
            queue->CancelDocument();
            return 1;
        }
    }
    if (!queue->EndDocument()) {
        queue->CancelDocument();
        return 1;
    }
    return 0;
}

}  // namespace vespren
