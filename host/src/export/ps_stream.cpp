#include "ps_stream.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <unistd.h>
#include <vector>

namespace host::exp {

namespace {

// The room of a number with its four places before they are trimmed
// ("-1000000000.0000").
constexpr size_t kDigitsRoom = 16;

}  // namespace

PSStream::~PSStream() {
    if (descriptor_ >= 0) ::close(descriptor_);
}

bool PSStream::Open(int descriptor) {
    descriptor_ = descriptor;
    failed_ = descriptor < 0;
    outAtLineStart_ = true;
    at_ = buffer_->bytes;
    end_ = failed_ ? at_ : at_ + kBufferBytes;
    return !failed_;
}

void PSStream::Fail() {
    failed_ = true;
    at_ = end_ = buffer_->bytes;
}

void PSStream::Write(std::string_view bytes) {
    // A stream that cannot be written has no room: its writes are dropped.
    if (bytes.size() <= Room()) {
        if (!bytes.empty()) std::memcpy(at_, bytes.data(), bytes.size());
        at_ += bytes.size();
        return;
    }
    if (!ok()) return;
    Flush();
    if (bytes.size() >= kBufferBytes) {
        WriteOut(bytes);
        outAtLineStart_ = bytes.back() == '\n';
        return;
    }
    if (!ok()) return;
    std::memcpy(at_, bytes.data(), bytes.size());
    at_ += bytes.size();
}

void PSStream::WriteOut(std::string_view bytes) {
    while (!failed_ && !bytes.empty()) {
        const ssize_t n = ::write(descriptor_, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            Fail();
            break;
        }
        bytes.remove_prefix(static_cast<size_t>(n));
    }
}

void PSStream::Flush() {
    const size_t used = static_cast<size_t>(at_ - buffer_->bytes);
    if (used == 0) return;
    outAtLineStart_ = at_[-1] == '\n';
    at_ = buffer_->bytes;
    WriteOut(std::string_view(at_, used));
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
        Fail();
    } else if (static_cast<size_t>(n) < sizeof small) {
        Write(std::string_view(small, static_cast<size_t>(n)));
    } else {
        std::vector<char> big(static_cast<size_t>(n) + 1);
        std::vsnprintf(big.data(), big.size(), format, again);
        Write(std::string_view(big.data(), static_cast<size_t>(n)));
    }
    va_end(again);
}

bool PSStream::Close() {
    if (descriptor_ < 0) return false;
    if (!failed_) Flush();
    if (::close(descriptor_) != 0) failed_ = true;
    descriptor_ = -1;
    // Nothing more is taken.
    at_ = end_ = buffer_->bytes;
    return !failed_;
}

namespace {

// The bytes a literal holds as they are: printable ASCII but for the three
// that must be escaped.
constexpr auto kPlainBytes = [] {
    std::array<bool, 256> plain{};
    for (int c = 0x20; c <= 0x7E; ++c) plain[static_cast<size_t>(c)] = c != '(' && c != ')' && c != '\\';
    return plain;
}();

// Passes the literal to `emit` in pieces: runs of printable ASCII as they
// are, the bytes between them escaped. Page text is mostly such runs, so a
// line costs a few pieces rather than one per byte.
template <class Emit>
void EmitPSString(std::string_view latin1, Emit&& emit) {
    emit("(");
    size_t run = 0;
    for (size_t i = 0; i < latin1.size(); ++i) {
        const auto c = static_cast<unsigned char>(latin1[i]);
        if (kPlainBytes[c]) continue;
        emit(latin1.substr(run, i - run));
        run = i + 1;
        if (c == '(' || c == ')' || c == '\\') {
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

std::string PSNumber(double value) {
    // Coordinates beyond this are no page's; PostScript's own limit is far lower.
    constexpr double kLargest = 1e9;
    if (!(value >= -kLargest && value <= kLargest)) {
        if (!std::isfinite(value)) return "0";
        value = value < 0 ? -kLargest : kLargest;
    }
    // Four places as "%.4f" rounds them, then trailing zeros and a bare point
    // dropped; a value that rounds to zero is "0", never "-0".
    char digits[kDigitsRoom];
    char* end = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, 4).ptr;
    while (end[-1] == '0') --end;
    if (end[-1] == '.') --end;
    std::string text(digits, static_cast<size_t>(end - digits));
    return text == "-0" ? "0" : text;
}

void WriteRectPath(PSStream& out, const PMRect& r, std::string_view paint) {
    const double l = r.Left(), t = r.Top(), rt = r.Right(), b = r.Bottom();
    out.Line("newpath " + PSNumber(l) + " " + PSNumber(t) + " moveto " + PSNumber(rt) + " " + PSNumber(t) +
             " lineto " + PSNumber(rt) + " " + PSNumber(b) + " lineto " + PSNumber(l) + " " + PSNumber(b) +
             " lineto closepath" + std::string(paint));
}

}  // namespace host::exp
