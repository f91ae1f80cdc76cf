#include "job_file/job_file_writer.h"

#include <cerrno>

#include <algorithm>
#include <cstring>
#include <string>

#include "common/file_layer.h"
#include "common/memory_runtime.h"
#include "common/text_conversion.h"
#include "host/alert.h"
#include "host/pm_string.h"
#include "job_file/copy_buffer.h"

namespace vespren {
namespace {

// Lines collect here and go out in one write when it fills, so a file of many
// small elements does not cost a write per line; an element that fits is read
// straight into it.
constexpr size_t kOutputBufferBytes = 64 * 1024;

void ShowCopyMemoryAlert(int64_t requested) {
    const std::string text =
        "Error: There is not enough memory available to process the PPML job. Bytes requested:" +
        std::to_string(requested) + " MaxBlock:" + std::to_string(CopyBufferMemoryReading());
    host::CAlert::ErrorAlert(host::PMString(text));
}

}  // namespace

JobFileWriter::JobFileWriter(int16_t descriptor, std::string_view lineEnd)
    : descriptor_(descriptor), lineEnd_(lineEnd), buffer_(new uint8_t[kOutputBufferBytes]) {}

JobFileWriter::~JobFileWriter() { Close(); }

bool JobFileWriter::FailWith(int16_t code, int osError) {
    if (code != 0 && result_ == 0 && osError > 0) osError_ = osError;
    return Fail(code);
}

bool JobFileWriter::Fail(int16_t code) {
    if (code == 0) return false;
    result_ = static_cast<int16_t>(result_ | code);
    return true;
}

void JobFileWriter::Flush() {
    if (result_ != 0 || used_ == 0) return;
    auto count = static_cast<int32_t>(used_);
    int16_t osError = 0;
    const FileResultCode code = FileWrite(descriptor_, buffer_.get(), &count, &osError, kFileOk);
    flushed_ += static_cast<int64_t>(used_);
    used_ = 0;
    FailWith(code, osError);
}

void JobFileWriter::Put(std::string_view bytes) {
    if (result_ != 0 || bytes.empty()) return;
    if (bytes.size() > kOutputBufferBytes - used_) Flush();
    if (bytes.size() > kOutputBufferBytes) {
        auto count = static_cast<int32_t>(bytes.size());
        int16_t osError = 0;
        FailWith(FileWrite(descriptor_, bytes.data(), &count, &osError, kFileOk), osError);
        flushed_ += static_cast<int64_t>(bytes.size());
    } else {
        std::memcpy(buffer_.get() + used_, bytes.data(), bytes.size());
        used_ += bytes.size();
    }
    lastByte_ = static_cast<uint8_t>(bytes.back());
}

void JobFileWriter::PutValue(std::string_view value) {
    // Piecewise, so a long value needs no copy of its own.
    size_t start = 0;
    for (size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        if (c != '\r' && c != '\n' && c != '\f') continue;
        Put(value.substr(start, i - start));
        Put(" ");
        start = i + 1;
    }
    Put(value.substr(start));
}

int16_t JobFileWriter::EndLine() {
    Put(lineEnd_);
    return result_;
}

int16_t JobFileWriter::WriteJobLine(std::string_view text) {
    Put(text);
    return EndLine();
}

int16_t JobFileWriter::WriteJobLine(std::string_view a, std::string_view b, std::string_view c) {
    Put(a);
    Put(b);
    Put(c);
    return EndLine();
}

int16_t JobFileWriter::WriteCommentLine(std::string_view prefix, std::string_view value, std::string_view suffix) {
    const size_t fixed = prefix.size() + suffix.size() + lineEnd_.size();
    const size_t room = fixed < kCommentLineLimit ? kCommentLineLimit - fixed : 0;
    Put(prefix);
    PutValue(value.substr(0, Utf8CutLength(value, room)));
    Put(suffix);
    return EndLine();
}

int16_t JobFileWriter::WriteLineEnd() { return EndLine(); }

int16_t JobFileWriter::CopyFileIntoJob(int16_t descriptor, int64_t count) {
    if (result_ != 0 || count <= 0) return result_;

    // Small files go straight into the output buffer: no copy buffer, no
    // memory readings, no write of their own. One that fits the buffer but
    // not what is left of it empties the buffer first, rather than taking
    // the copy buffer's path (a memory reading and a write per element).
    if (count <= static_cast<int64_t>(kOutputBufferBytes)) {
        if (count > static_cast<int64_t>(kOutputBufferBytes - used_)) Flush();
        if (result_ != 0) return result_;
        auto read = static_cast<int32_t>(count);
        const FileResultCode code = FileRead(descriptor, buffer_.get() + used_, &read, nullptr, kFileOk);
        if (Fail(code)) return result_;
        if (read != count) {
            Fail(kFileReadFailed);
            return result_;
        }
        used_ += static_cast<size_t>(read);
        lastByte_ = buffer_[used_ - 1];
        return result_;
    }

    Flush();
    if (result_ != 0) return result_;
    int32_t size = 0;
    BlockOwner block(AllocCopyBuffer(&size, count));
    if (!block) {
        ShowCopyMemoryAlert(count);
        Fail(kMemFullErr);
        return result_;
    }
    auto* bytes = static_cast<uint8_t*>(block.get());
    int64_t copied = 0;
    while (copied < count) {
        auto n = static_cast<int32_t>(std::min<int64_t>(size, count - copied));
        if (Fail(FileRead(descriptor, bytes, &n, nullptr, kFileOk))) break;
        // A file shorter than its size said would make "/Length" lie.
        if (n == 0 && Fail(kFileReadFailed)) break;
        int32_t written = n;
        int16_t osError = 0;
        const FileResultCode code = FileWrite(descriptor_, bytes, &written, &osError, kFileOk);
        flushed_ += n;
        copied += n;
        lastByte_ = bytes[n - 1];
        if (FailWith(code, osError)) break;
    }
    return result_;
}

int16_t JobFileWriter::Refuse(int16_t code) {
    Fail(code);
    return result_;
}

int16_t JobFileWriter::Close() {
    if (descriptor_ < 0) return result_;
    Flush();
    if (FileClose(descriptor_) != 0) FailWith(kFileWriteFailed, errno);
    descriptor_ = -1;
    return result_;
}

}  // namespace vespren
