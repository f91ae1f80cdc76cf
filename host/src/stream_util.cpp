/*
 * File-backed streams for StreamUtil: a FileStream owns a stdio handle, counts the bytes moved to
 * answer BytesRemaining, and marks itself not good on any short transfer or failed close. Integers
 * go as four little-endian bytes. Either factory returns null when the mode lacks the needed bit,
 * the file is empty or opening fails.
 */
#include "host/stream_util.h"

#include <sys/stat.h>

#include <cstdio>
#include <memory>

namespace host {
namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

// Folders open like files here; only a regular file makes a stream.
bool IsRegularFile(std::FILE* f) {
    struct stat info {};
    // fstat works on the descriptor already opened, so the check is of the very file that will be
    // read.
    return fstat(fileno(f), &info) == 0 && S_ISREG(info.st_mode);
}

class FileStream final : public CountedStream {
public:
    FileStream(FileHandle file, bool reading) : file_(std::move(file)), reading_(reading) {
        // The size is taken once, at open; if the end cannot be sought it stays 0 and
        // BytesRemaining reports nothing left.
        if (reading_ && std::fseek(file_.get(), 0, SEEK_END) == 0) {
            size_ = std::ftell(file_.get());
            std::fseek(file_.get(), 0, SEEK_SET);
        }
    }

    bool IsReading() const override { return reading_; }
    bool IsWriting() const override { return !reading_; }

    void XferInt32(int32_t& value) override {
        uint8_t bytes[4];
        if (reading_) {
            if (XferByte(bytes, 4) != 4) return;
            value = static_cast<int32_t>(static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8) |
                                         (static_cast<uint32_t>(bytes[2]) << 16) |
                                         (static_cast<uint32_t>(bytes[3]) << 24));
            return;
        }
        const auto v = static_cast<uint32_t>(value);
        for (int i = 0; i < 4; ++i) bytes[i] = static_cast<uint8_t>(v >> (8 * i));
        XferByte(bytes, 4);
    }

    int32_t XferByte(uint8_t* buffer, int32_t count) override {
        if (count <= 0) return 0;
        if (!file_) {  // closed: every transfer comes up short
            good_ = false;
            return 0;
        }
        const size_t n = reading_ ? std::fread(buffer, 1, static_cast<size_t>(count), file_.get())
                                  : std::fwrite(buffer, 1, static_cast<size_t>(count), file_.get());
        if (n < static_cast<size_t>(count)) good_ = false;
        // position_ moves only with transfers and Seek, and BytesRemaining is worked out from it.
        position_ += static_cast<int64_t>(n);
        return static_cast<int32_t>(n);
    }

    int64_t BytesRemaining() const override {
        if (!reading_) return -1;
        // Never negative, even after a seek past the end.
        return size_ > position_ ? size_ - position_ : 0;
    }

    bool IsGood() const override { return good_; }

    int64_t Seek(int64_t offset, SeekFrom from) override {
        // Any origin other than kStart seeks from the end; the new position is read back so
        // BytesRemaining stays right.
        if (!file_ || fseeko(file_.get(), offset, from == SeekFrom::kStart ? SEEK_SET : SEEK_END) != 0) return -1;
        position_ = ftello(file_.get());
        return position_;
    }

    void Close() override {
        if (!file_) return;
        // A write that the final flush loses is a short transfer too.
        if (std::fclose(file_.release()) != 0) good_ = false;
    }

private:
    FileHandle file_;
    bool reading_;
    bool good_ = true;
    int64_t size_ = 0;
    int64_t position_ = 0;
};

}  // namespace

IPMStream* StreamUtil::CreateFileStreamRead(const IDFile& file, uint32_t mode, uint32_t, uint32_t) {
    if ((mode & kOpenIn) == 0 || file.empty()) return nullptr;
    // The 'e' flag opens the file close-on-exec, so processes the host spawns do not inherit it.
    FileHandle handle(std::fopen(file.GetPath().c_str(), "rbe"));
    // Reading asks for a regular file; writing below does not.
    if (!handle || !IsRegularFile(handle.get())) return nullptr;
    return new FileStream(std::move(handle), true);
}

IPMStream* StreamUtil::CreateFileStreamWrite(const IDFile& file, uint32_t mode, uint32_t, uint32_t) {
    if ((mode & kOpenOut) == 0 || file.empty()) return nullptr;
    // The 'w' mode creates the file or truncates an existing one.
    FileHandle handle(std::fopen(file.GetPath().c_str(), "wbe"));
    if (!handle) return nullptr;
    return new FileStream(std::move(handle), false);
}

}  // namespace host
