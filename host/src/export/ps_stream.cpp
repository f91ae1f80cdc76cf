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
// ("-1000000000.0000"); once trimmed, "-999999999.9999" is the longest.
constexpr size_t kDigitsRoom = 16;
static_assert(kLongestNumber >= 15);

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

void PSStream::WriteBeyondBuffer(std::string_view bytes) {
    if (!ok() || bytes.empty()) return;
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

char* PutNumber(char* out, double value) {
    // Coordinates beyond this are no page's; PostScript's own limit is far lower.
    constexpr double kLargest = 1e9;
    if (!(value >= -kLargest && value <= kLargest)) {
        if (!std::isfinite(value)) {
            *out = '0';
            return out + 1;
        }
        value = value < 0 ? -kLargest : kLargest;
    }
    // Four places as "%.4f" rounds them, then trailing zeros and a bare point
    // dropped; a value that rounds to zero is "0", never "-0".
    char digits[kDigitsRoom];
    char* end = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, 4).ptr;
    while (end[-1] == '0') --end;
    if (end[-1] == '.') --end;
    std::string_view text(digits, static_cast<size_t>(end - digits));
    if (text == "-0") text = "0";
    return PutText(out, text);
}

std::string PSNumber(double value) {
    char buf[kLongestNumber];
    return std::string(buf, PutNumber(buf, value));
}

void WriteRectPath(PSStream& out, const PMRect& r, std::string_view paint) {
    // Composed in place: no strings made and no format parsed for a path
    // that every frame draws.
    const double l = r.Left(), t = r.Top(), rt = r.Right(), b = r.Bottom();
    constexpr size_t kMost = 64 + 8 * kLongestNumber;  // 53 bytes of words and spaces, and the numbers
    out.Compose<kMost>([&](char* p) {
        p = PutText(p, "newpath ");
        p = PutNumber(p, l), p = PutText(p, " "), p = PutNumber(p, t), p = PutText(p, " moveto ");
        p = PutNumber(p, rt), p = PutText(p, " "), p = PutNumber(p, t), p = PutText(p, " lineto ");
        p = PutNumber(p, rt), p = PutText(p, " "), p = PutNumber(p, b), p = PutText(p, " lineto ");
        p = PutNumber(p, l), p = PutText(p, " "), p = PutNumber(p, b), p = PutText(p, " lineto closepath");
        return p;
    });
    out.Line(paint);
}

}  // namespace host::exp
