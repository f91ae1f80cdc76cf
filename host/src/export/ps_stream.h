// The one stream every byte of the host's PostScript goes through. It keeps
// the first error it meets; later writes do nothing, and Close reports it,
// so no writer can forget to check a write.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "host/pm_rect.h"

namespace host::exp {

// A number as PostScript reads it: fixed point, at most four decimals.
std::string PSNumber(double value);

class PSStream {
public:
    PSStream() = default;
    ~PSStream();
    PSStream(const PSStream&) = delete;
    PSStream& operator=(const PSStream&) = delete;

    // Writes to an open descriptor, which the stream now owns and closes
    // (also when it cannot be used).
    bool Open(int descriptor);
    void Write(std::string_view bytes);
    void Write(const void* bytes, size_t count) { Write(std::string_view(static_cast<const char*>(bytes), count)); }
    // Writes the text and a line end.
    void Line(std::string_view text) {
        Write(text);
        Write("\n");
    }
    // A number as PSNumber makes it.
    void Number(double value) { Write(PSNumber(value)); }
    // A string literal as PSString makes it, written in place.
    void String(std::string_view latin1);
    // printf-like; numbers in C locale.
    void Format(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Starts a new line unless the last byte written ended one.
    void EndLine() {
        if (!AtLineStart()) Write("\n");
    }
    bool AtLineStart() const { return at_ != buffer_->bytes ? at_[-1] == '\n' : outAtLineStart_; }
    bool ok() const { return descriptor_ >= 0 && !failed_; }
    // Flushes and closes; false when any write, the flush or the close failed.
    bool Close();

private:
    // Most files (an element's variable part above all) fit the buffer
    // whole and leave in one write at the close; a stdio stream on the
    // descriptor would add a mode query, a stat and its own allocations to
    // every file.
    static constexpr size_t kBufferBytes = 64 * 1024;
    struct Buffer {
        char bytes[kBufferBytes];
    };

    size_t Room() const { return static_cast<size_t>(end_ - at_); }
    void WriteOut(std::string_view bytes);
    void Flush();
    // Keeps the first error: nothing more is taken.
    void Fail();

    int descriptor_ = -1;
    std::unique_ptr<Buffer> buffer_ = std::make_unique_for_overwrite<Buffer>();
    // The next byte of the buffer, and its end (at_ itself until opened and
    // once failed).
    char* at_ = buffer_->bytes;
    char* end_ = at_;
    bool failed_ = false;
    // Whether the bytes already handed to the descriptor ended a line.
    bool outAtLineStart_ = true;
};

// A PostScript string literal of Latin-1 bytes: parentheses and backslashes
// escaped, bytes outside printable ASCII as octal escapes.
std::string PSString(std::string_view latin1);
// A closed path round `r`, then `paint` (" fill", or nothing) and a line end.
void WriteRectPath(PSStream& out, const PMRect& r, std::string_view paint = {});

}  // namespace host::exp
