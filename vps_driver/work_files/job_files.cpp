/*
 * Job-step helpers built on the file layer and the job's global tables. AllocLargeBuffer sizes a
 * buffer from the free physical memory and shows an alert when it cannot. FindTextInFile uses that
 * buffer when called without one, and relies on DetectLineEnd to cut its reads at complete lines.
 * DocumentFolder, UseWorkFolder and ChooseJobFileLocation fill path blocks for the job file's
 * place. GetFontEntry walks the raw font list the job holds, and ForEachJobFileElement walks the
 * picture and element tables so that a shared picture is visited once rather than once per
 * placement.
 */
#include "work_files/job_files.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "common/file_layer.h"
#include "common/pstring.h"
#include "job/driver_job.h"
#include "job/job_tables.h"
#include "settings/driver_settings.h"
#include "host/alert.h"
#include "host/document.h"
#include "host/file_utils.h"
#include "host/host_ids.h"
#include "host/session.h"
#include "host/uid.h"
#include "messages/outbound_messages.h"

namespace vespren {
namespace {

// Bytes DetectLineEnd reads at a time while looking for the first CR or LF.
constexpr int32_t kLineEndScanPiece = 1024;

// A node of the merge plug-in's font list (144 bytes).
constexpr size_t kFontNameOffset = 4;
constexpr size_t kFontNameBytes = 64;
constexpr size_t kFontFileNameOffset = 68;
constexpr size_t kFontFileNameBytes = 68;
// Pointer to the next node; the walk ends at a null pointer, and GetFontEntry also stops after
// fontCount nodes.
constexpr size_t kNextFontOffset = 136;

// The figures shown are those AllocLargeBuffer computed; `available` is the fresh reading when a
// block was given back.
void ShowNoMemoryAlert(int32_t available, int32_t quarter, int32_t usable) {
    const std::string text =
        "Error: There is not enough memory available to process the PPML job. Bytes Available:" +
        std::to_string(available) + " Minimum:" + std::to_string(quarter) + " Useable:" + std::to_string(usable);
    host::CAlert::ErrorAlert(host::PMString(text));
}

// The zero-terminated text of a fixed field, never reading past it.
std::string_view FieldText(const uint8_t* field, size_t bytes) {
    const auto* text = reinterpret_cast<const char*>(field);
    return {text, strnlen(text, bytes)};
}

}  // namespace

// Example: 1,000,000 bytes available gives a quarter of 250,000 and a usable 750,000. The tries
// are 750,000, 375,000 and 187,500, then they stop, since 93,750 is below the minimum. Less than
// 400,000 available fails at once, because the quarter is then below 100,000.
MemoryBlock AllocLargeBuffer(int32_t* size) {
    int32_t available = AvailablePhysicalMemory();
    const int32_t quarter = available / 4;
    const int32_t usable = available - quarter;
    int32_t wanted = usable;
    MemoryBlock block = nullptr;
    if (wanted >= kLargeBufferMinimum && quarter >= kLargeBufferMinimum) {
        block = AllocBlock(static_cast<uint32_t>(wanted));
        while (block == nullptr && wanted / 2 >= kLargeBufferMinimum) {
            wanted /= 2;
            block = AllocBlock(static_cast<uint32_t>(wanted));
        }
        if (block != nullptr) {
            // What the block took may have left the machine too little.
            available = AvailablePhysicalMemory();
            // Memory is read a second time when the first reading is low; only two low readings
            // give the block back.
            if (available < kLargeBufferMinimum) available = AvailablePhysicalMemory();
            if (available < kLargeBufferMinimum) {
                FreeBlock(block);
                block = nullptr;
            }
        }
    }
    if (block == nullptr) {
        ShowNoMemoryAlert(available, quarter, usable);
        // On failure `size` is 0 and the caller gets null; the alert has already been shown.
        if (size != nullptr) *size = 0;
        return nullptr;
    }
    if (size != nullptr) *size = wanted;
    return block;
}

// A buffer allocated here is freed by BlockOwner on every return path; a caller's buffer is only
// borrowed.
int32_t FindTextInFile(const char* path, const uint8_t* text, void* buffer, int32_t size) {
    BlockOwner allocated;
    if (buffer == nullptr || size <= 0) {
        allocated.reset(AllocLargeBuffer(&size));
        buffer = allocated.get();
        if (buffer == nullptr) return -1;
    }
    uint8_t lineEndField[kPStringFieldSize] = {};
    // A file without any line end fails here, so it is never searched.
    if (DetectLineEnd(path, lineEndField) != 0) return -1;
    const std::string_view lineEnd = PStrView(lineEndField);
    const std::string_view wanted = PStrView(text);

    FileDescriptor file;
    if (FileOpen(path, kOpenReadWrite, file.Out(), nullptr, kFileOk) != kFileOk) return -1;

    auto* bytes = static_cast<char*>(buffer);
    const auto capacity = static_cast<size_t>(size);
    int32_t base = 0;   // file offset of the buffer's first byte
    size_t valid = 0;   // bytes in the buffer: the carried partial line, then the new read
    for (;;) {
        // `count` is the free room behind the carried bytes. A read of 0 bytes (end of file) ends
        // the search with -1, so text in a last line without a line end is not found.
        auto count = static_cast<int32_t>(capacity - valid);
        if (FileRead(file.get(), bytes + valid, &count, nullptr, kFileOk) != kFileOk || count <= 0) return -1;
        valid += static_cast<size_t>(count);

        // Only complete lines are searched; the partial last line waits for
        // the next read, so a text split by the buffer's end is still found.
        size_t filled = valid;
        const std::string_view held(bytes, valid);
        if (valid >= lineEnd.size()) {
            // Example with "\r\n": the buffer "ab\r\ncd" finds its last line end at 2, so `filled`
            // is 4 and "cd" is carried over. A line end only at 0, or none at all, leaves the
            // whole buffer to be searched and dropped.
            const size_t last = held.rfind(lineEnd, valid - lineEnd.size());
            if (last != std::string_view::npos && last > 0) filled = last + lineEnd.size();
        }
        const size_t found = held.substr(0, filled).find(wanted);
        if (found != std::string_view::npos) return base + static_cast<int32_t>(found);

        base += static_cast<int32_t>(filled);
        // The carried partial line moves to the buffer's start; `base` keeps the file offset of
        // that first byte, so the returned offset is in file terms.
        std::memmove(bytes, bytes + filled, valid - filled);
        valid -= filled;
    }
}

// Scans from the file's start for the first LF or CR. An LF alone gives "\n"; a CR gives "\r\n"
// when an LF follows it and "\r" otherwise.
int16_t DetectLineEnd(const char* path, uint8_t* lineEnd) {
    if (lineEnd != nullptr) lineEnd[0] = 0;
    int16_t osError = 0;
    FileDescriptor file;
    const FileResultCode opened = FileOpen(path, kOpenReadOnly, file.Out(), &osError, kFileOk);
    if (opened != kFileOk) return opened;
    if (path == nullptr || lineEnd == nullptr) return -1;

    uint8_t piece[kLineEndScanPiece];
    for (;;) {
        int32_t count = kLineEndScanPiece;
        if (FileRead(file.get(), piece, &count, &osError, kFileOk) != kFileOk || count <= 0) return -1;
        for (int32_t i = 0; i < count; ++i) {
            if (piece[i] == '\n') {
                PStrFromCStr(lineEnd, "\n");
                return 0;
            }
            if (piece[i] != '\r') continue;
            uint8_t next = 0;
            if (i + 1 < count) {
                next = piece[i + 1];
            } else {
                // When a CR ends a piece, the next byte is read on its own; if that read fails,
                // the line end is taken as "\r".
                int32_t one = 1;
                if (FileRead(file.get(), &next, &one, nullptr, kFileOk) != kFileOk || one != 1) next = 0;
            }
            PStrFromCStr(lineEnd, next == '\n' ? "\r\n" : "\r");
            return 0;
        }
    }
}

uint8_t ZipContainerOn() { return Settings().vps.createZipContainer; }

void DocumentFolder(PathBlock* path) {
    const DriverJob& job = Job();
    // documentRef holds the database pointer and UID; any missing link on the way to the file
    // leaves `path` unchanged.
    auto* database = static_cast<host::IDataBase*>(job.documentRef.database);
    if (database == nullptr) return;
    const host::UIDRef ref(database, host::UID(job.documentRef.uid));
    host::InterfacePtr<host::IDocument> document(ref, host::IID_IDOCUMENT);
    if (!document) return;
    host::IDataBase* documentBase = host::GetDataBase(document.get());
    if (documentBase == nullptr) return;
    const host::IDFile* file = documentBase->GetSysFile();
    // Without a writable system file, the read-only one gives the folder instead.
    if (file == nullptr) file = documentBase->GetReadOnlySysFile();
    if (file == nullptr || file->empty()) return;
    host::IDFile folder;
    host::FileUtils::GetPathOnly(*file, &folder);
    SetPath(path, folder.GetPath().c_str());
}

int16_t UseWorkFolder(PathBlock* path) {
    // The old path is freed first because the query fills `path` anew; the query's result is
    // returned as is.
    FreePath(path);
    return SendWorkFolderQuery(path);
}

bool ChooseJobFileLocation(PathBlock* path) {
    (void)path;
    if (!Job().Interactive()) return true;
    // An interactive job would choose through the host's save dialog; this
    // host has none, so the choice is refused as a cancelled dialog would be.
    return false;
}

bool GetFontEntry(int32_t index, uint8_t* fontName, PathBlock* fontFile) {
    const DriverJob& job = Job();
    // An index out of range, or a list shorter than fontCount, gives false and leaves the outs
    // untouched.
    if (index < 0 || index >= job.fontCount) return false;
    auto* node = static_cast<const uint8_t*>(job.fontListHead);
    for (int32_t i = 0; i < index && node != nullptr; ++i) {
        const void* next = nullptr;
        // The pointer is copied out of the byte buffer with memcpy rather than read through a
        // cast.
        std::memcpy(&next, node + kNextFontOffset, sizeof next);
        node = static_cast<const uint8_t*>(next);
    }
    if (node == nullptr) return false;
    if (fontName != nullptr) {
        // FieldText stops at the field's end when no terminator is in it, so a full 64-byte name
        // is taken whole.
        const std::string name(FieldText(node + kFontNameOffset, kFontNameBytes));
        PStrFromCStr(fontName, name.c_str());
    }
    if (fontFile != nullptr) {
        const std::string fileName(FieldText(node + kFontFileNameOffset, kFontFileNameBytes));
        // The file name is joined to the job's element folder, not to any folder stored in the
        // node.
        SetPath(fontFile, job.elementFolder);
        AppendPathName(fontFile, fileName.c_str());
    }
    return true;
}

void ForEachJobFileElement(const std::function<void(const char*)>& visit) {
    const PictureTable& pictures = Pictures();
    // A picture counts as shared when it is placed more than once. Its file is visited through the
    // picture table, and its placements are skipped below. Example: a picture placed three times
    // is visited once, while one placed once is visited through its placement.
    const auto shared = [&](int32_t index) {
        return index >= 0 && index < pictures.Count() && pictures.entries[static_cast<size_t>(index)].useCount > 1;
    };
    const auto named = [](const char* path) { return path != nullptr && path[0] != '\0'; };
    for (int32_t i = 0; i < pictures.Count(); ++i)
        if (shared(i) && named(pictures.entries[static_cast<size_t>(i)].elementPath))
            visit(pictures.entries[static_cast<size_t>(i)].elementPath);
    // An element whose picture index is negative or out of range counts as not shared and is
    // visited by its own path.
    for (const ElementEntry& element : Elements().entries)
        if (!shared(element.pictureIndex) && named(element.elementPath)) visit(element.elementPath);
}

}  // namespace vespren
