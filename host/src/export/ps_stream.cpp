#include "ps_stream.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <unistd.h>
#include <vector>

namespace host::exp {

namespace {

// The buffer of the next stream. Streams rarely nest (an export writes one
// file at a time); one that opens while another holds the buffer gets one of
// its own. An atomic slot rather than a thread's own: plug-ins load with the
// host, and a thread-local object in it would be dynamic TLS to every one.
std::atomic<char*> gSpareBuffer{nullptr};

}  // namespace

PSStream::~PSStream() {
    if (descriptor_ >= 0) ::close(descriptor_);
    char* spare = nullptr;
    if (buffer_ && gSpareBuffer.compare_exchange_strong(spare, buffer_.get())) (void)buffer_.release();
}

bool PSStream::Open(int descriptor) {
    descriptor_ = descriptor;
    failed_ = descriptor < 0;
    atLineStart_ = true;
    used_ = 0;
    if (!buffer_) {
        buffer_.reset(gSpareBuffer.exchange(nullptr));
        if (!buffer_) buffer_ = std::make_unique<char[]>(kBufferBytes);
    }
    return !failed_;
}

void PSStream::WriteBeyondBuffer(std::string_view bytes) {
    if (!ok() || bytes.empty()) return;
    atLineStart_ = bytes.back() == '\n';
    Flush();
    if (bytes.size() >= kBufferBytes) {
        WriteOut(bytes);
        return;
    }
    std::memcpy(buffer_.get(), bytes.data(), bytes.size());
    used_ = bytes.size();
}

void PSStream::WriteOut(std::string_view bytes) {
    while (!failed_ && !bytes.empty()) {
        const ssize_t n = ::write(descriptor_, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            failed_ = true;
            break;
        }
        bytes.remove_prefix(static_cast<size_t>(n));
    }
}

void PSStream::Flush() {
    WriteOut(std::string_view(buffer_.get(), used_));
    used_ = 0;
}

void PSStream::Line(std::string_view text) {
    Write(text);
    Write("\n");
}

void PSStream::Format(const char* format, ...) {
    if (!ok()) return;
    char small[256];
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    const int n = std::vsnprintf(small, sizeof small, format, args);
    va_end(args);
    if (n < 0) {
        failed_ = true;
    } else if (static_cast<size_t>(n) < sizeof small) {
        Write(std::string_view(small, static_cast<size_t>(n)));
    } else {
        std::vector<char> big(static_cast<size_t>(n) + 1);
        std::vsnprintf(big.data(), big.size(), format, again);
        Write(std::string_view(big.data(), static_cast<size_t>(n)));
    }
    va_end(again);
}

void PSStream::EndLine() {
    if (!atLineStart_) Write("\n");
}

bool PSStream::Close() {
    if (descriptor_ < 0) return false;
    if (!failed_) Flush();
    if (::close(descriptor_) != 0) failed_ = true;
    descriptor_ = -1;
    return !failed_;
}

namespace {

// Passes the literal to `emit` in pieces: runs of printable ASCII as they
// are, the bytes between them escaped. Page text is mostly such runs, so a
// line costs a few pieces rather than one per byte.
template <class Emit>
void EmitPSString(std::string_view latin1, Emit&& emit) {
    emit("(");
    size_t run = 0;
    for (size_t i = 0; i < latin1.size(); ++i) {
        const auto c = static_cast<unsigned char>(latin1[i]);
        const bool special = c == '(' || c == ')' || c == '\\';
        if (!special && c >= 0x20 && c <= 0x7E) continue;
        emit(latin1.substr(run, i - run));
        run = i + 1;
        if (special) {
            const char escaped[2] = {'\\', static_cast<char>(c)};
            emit(std::string_view(escaped, sizeof escaped));
        } else {
            // Three octal digits hold any byte.
            const char octal[4] = {'\\', static_cast<char>('0' + (c >> 6)), static_cast<char>('0' + ((c >> 3) & 7)),
                                   static_cast<char>('0' + (c & 7))};
            emit(std::string_view(octal, sizeof octal));
        }
    }
    emit(latin1.substr(run));
    emit(")");
}

}  // namespace

std::string PSString(std::string_view latin1) {
    std::string out;
    out.reserve(latin1.size() + 2);
    EmitPSString(latin1, [&](std::string_view piece) { out.append(piece); });
    return out;
}

void PSStream::String(std::string_view latin1) {
    EmitPSString(latin1, [this](std::string_view piece) { Write(piece); });
}

namespace {

// The digits of PSNumber(value) in `buf`.
std::string_view FormatNumber(double value, char (&buf)[48]) {
    // Coordinates beyond this are no page's; PostScript's own limit is far lower.
    constexpr double kLargest = 1e9;
    if (!std::isfinite(value)) return "0";
    value = std::clamp(value, -kLargest, kLargest);
    // A whole number (most of a page's coordinates) needs no rounding.
    if (value == std::trunc(value)) {
        const auto whole = static_cast<long long>(value);
        const std::to_chars_result made = std::to_chars(buf, buf + sizeof buf, whole);
        return std::string_view(buf, static_cast<size_t>(made.ptr - buf));
    }
    // Rounded as "%.4f" rounds (the exact binary value, to nearest), without
    // printf's format parsing: a page's every coordinate passes here.
    const std::to_chars_result made = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 4);
    std::string_view s(buf, made.ec == std::errc() ? static_cast<size_t>(made.ptr - buf) : 0);
    while (!s.empty() && s.back() == '0') s.remove_suffix(1);
    if (!s.empty() && s.back() == '.') s.remove_suffix(1);
    if (s == "-0" || s.empty()) return "0";
    return s;
}

}  // namespace

std::string PSNumber(double value) {
    char buf[48];
    return std::string(FormatNumber(value, buf));
}

void PSStream::Number(double value) {
    char buf[48];
    Write(FormatNumber(value, buf));
}

void WriteRectPath(PSStream& out, const PMRect& r, std::string_view paint) {
    // Piece by piece: no strings made and no format parsed for a path that
    // every frame draws.
    const double l = r.Left(), t = r.Top(), rt = r.Right(), b = r.Bottom();
    out.Write("newpath ");
    out.Number(l), out.Write(" "), out.Number(t), out.Write(" moveto ");
    out.Number(rt), out.Write(" "), out.Number(t), out.Write(" lineto ");
    out.Number(rt), out.Write(" "), out.Number(b), out.Write(" lineto ");
    out.Number(l), out.Write(" "), out.Number(b), out.Write(" lineto closepath");
    out.Write(paint);
    out.Write("\n");
}

}  // namespace host::exp
