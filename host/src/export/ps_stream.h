// The one stream every byte of the host's PostScript goes through. It keeps
// the first error it meets; later writes do nothing, and Close reports it,
// so no writer can forget to check a write.
#pragma once

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "host/pm_rect.h"

namespace host::exp {

class PSStream {
public:
    PSStream() = default;
    ~PSStream();
    PSStream(const PSStream&) = delete;
    PSStream& operator=(const PSStream&) = delete;

    // Writes to an open descriptor, which the stream now owns and closes
    // (also when it cannot be used).
    bool Open(int descriptor);
    void Write(std::string_view bytes) {
        // A page's text comes in many small pieces: one that fits the buffer
        // is copied here, without a call.
        if (!bytes.empty() && bytes.size() <= kBufferBytes - used_ && ok()) {
            std::memcpy(buffer_.get() + used_, bytes.data(), bytes.size());
            used_ += bytes.size();
            atLineStart_ = bytes.back() == '\n';
            return;
        }
        WriteBeyondBuffer(bytes);
    }
    void Write(const void* bytes, size_t count) { Write(std::string_view(static_cast<const char*>(bytes), count)); }
    // Writes the text and a line end.
    void Line(std::string_view text);
    // A number as PSNumber writes it.
    void Number(double value);
    // A string literal as PSString makes it, written in place.
    void String(std::string_view latin1);
    // printf-like; numbers in C locale.
    void Format(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Starts a new line unless the last byte written ended one.
    void EndLine();
    bool AtLineStart() const { return atLineStart_; }
    bool ok() const { return descriptor_ >= 0 && !failed_; }
    // Flushes and closes; false when any write, the flush or the close failed.
    bool Close();

private:
    // Most files (an element's variable part above all) fit the buffer
    // whole and leave in one write at the close; a stdio stream on the
    // descriptor would add a mode query, a stat and its own allocations to
    // every file.
    static constexpr size_t kBufferBytes = 64 * 1024;

    void WriteBeyondBuffer(std::string_view bytes);
    void WriteOut(std::string_view bytes);
    void Flush();

    int descriptor_ = -1;
    // Lent by the thread while the stream lives (see Open), so that an
    // export per record does not allocate and free it each time.
    std::unique_ptr<char[]> buffer_;
    size_t used_ = 0;
    bool failed_ = false;
    bool atLineStart_ = true;
};

// A PostScript string literal of Latin-1 bytes: parentheses and backslashes
// escaped, bytes outside printable ASCII as octal escapes.
std::string PSString(std::string_view latin1);
// A number as PostScript reads it: fixed point, at most four decimals.
std::string PSNumber(double value);
// A closed path round `r`, then `paint` (" fill", or nothing) and a line end.
void WriteRectPath(PSStream& out, const PMRect& r, std::string_view paint = {});

}  // namespace host::exp
