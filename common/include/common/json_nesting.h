// Parsing outside JSON with a bound on its nesting. The parser runs
// iteratively, but every reader that walks the result recurses, and a file of
// nothing but brackets must not exhaust the stack: deeper nesting is refused
// with a clear error before any reader sees the document.
#pragma once

#include <rapidjson/document.h>
#include <rapidjson/encodedstream.h>
#include <rapidjson/error/en.h>
#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>

#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <locale.h>
#include <string>
#include <string_view>

// No document, job file or reply of the system nests anywhere near this deep.
inline constexpr unsigned kJsonNestingLimit = 256;

namespace json_nesting_detail {

// Passes every event on to the document and stops the parse at the first
// object or array beyond the limit. With exact numbers, it takes each number
// as its text and converts it itself, correctly rounded (the library's own
// full-precision conversion misbehaves on a zero with a large exponent).
// With valid strings, a string whose escapes make it invalid UTF-8 (a lone
// "\uDC00") stops the parse too: the library's encoding check sees only the
// raw bytes, and its writer cannot write such a string back.
class NestingGuard {
public:
    using Ch = char;
    NestingGuard(rapidjson::Document& doc, unsigned limit, bool exactNumbers, bool validStrings)
        : doc_(doc), limit_(limit), exactNumbers_(exactNumbers), validStrings_(validStrings) {}

    bool Null() { return doc_.Null(); }
    bool Bool(bool b) { return doc_.Bool(b); }
    bool Int(int i) { return doc_.Int(i); }
    bool Uint(unsigned u) { return doc_.Uint(u); }
    bool Int64(int64_t i) { return doc_.Int64(i); }
    bool Uint64(uint64_t u) { return doc_.Uint64(u); }
    bool Double(double d) { return doc_.Double(d); }
    bool RawNumber(const Ch* s, rapidjson::SizeType n, bool copy) {
        return exactNumbers_ ? Number(std::string_view(s, n)) : doc_.RawNumber(s, n, copy);
    }
    bool String(const Ch* s, rapidjson::SizeType n, bool copy) { return Valid(s, n) && doc_.String(s, n, copy); }
    bool Key(const Ch* s, rapidjson::SizeType n, bool copy) { return Valid(s, n) && doc_.Key(s, n, copy); }
    bool StartObject() { return Enter() && doc_.StartObject(); }
    bool EndObject(rapidjson::SizeType n) { return Leave() && doc_.EndObject(n); }
    bool StartArray() { return Enter() && doc_.StartArray(); }
    bool EndArray(rapidjson::SizeType n) { return Leave() && doc_.EndArray(n); }

    bool TooDeep() const { return tooDeep_; }
    bool NumberTooBig() const { return numberTooBig_; }
    bool InvalidString() const { return invalidString_; }

private:
    bool Valid(const Ch* s, rapidjson::SizeType n) {
        if (!validStrings_) return true;
        rapidjson::MemoryStream bytes(s, n);
        while (bytes.Tell() < n) {
            unsigned codepoint = 0;
            if (!rapidjson::UTF8<>::Decode(bytes, &codepoint)) {
                invalidString_ = true;
                return false;
            }
        }
        return true;
    }

    // As the library classifies numbers: whole numbers as the smallest
    // integer kind that holds them, anything else as a double.
    bool Number(std::string_view text) {
        const char* first = text.data();
        const char* last = first + text.size();
        if (text.find_first_of(".eE") == std::string_view::npos) {
            if (text.front() == '-') {
                int64_t value = 0;
                if (std::from_chars(first, last, value).ec == std::errc())
                    return value >= INT_MIN ? doc_.Int(static_cast<int>(value)) : doc_.Int64(value);
            } else {
                uint64_t value = 0;
                if (std::from_chars(first, last, value).ec == std::errc())
                    return value <= UINT_MAX ? doc_.Uint(static_cast<unsigned>(value)) : doc_.Uint64(value);
            }
        }
        // The C library's conversion is correctly rounded; the "C" locale
        // keeps a host's own decimal comma out of it.
        static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
        const std::string terminated(text);
        const double value = strtod_l(terminated.c_str(), nullptr, cLocale);
        if (std::isinf(value)) {
            numberTooBig_ = true;
            return false;
        }
        return doc_.Double(value);
    }

    bool Enter() {
        if (++depth_ <= limit_) return true;
        tooDeep_ = true;
        return false;
    }
    bool Leave() {
        --depth_;
        return true;
    }

    rapidjson::Document& doc_;
    unsigned limit_;
    bool exactNumbers_;
    bool validStrings_;
    bool invalidString_ = false;
    unsigned depth_ = 0;
    bool tooDeep_ = false;
    bool numberTooBig_ = false;
};

}  // namespace json_nesting_detail

// Parses `text` into `doc` with the given flags (the iterative parser is
// always used; kParseFullPrecisionFlag gives every number exactly as written).
// False with a readable reason in `error` for text that is not JSON or nests
// deeper than `limit` objects and arrays.
template <unsigned Flags>
bool ParseJsonWithinNesting(std::string_view text, rapidjson::Document& doc, std::string& error,
                            unsigned limit = kJsonNestingLimit) {
    constexpr bool kExact = (Flags & rapidjson::kParseFullPrecisionFlag) != 0;
    constexpr unsigned kReaderFlags =
        kExact ? (Flags & ~unsigned(rapidjson::kParseFullPrecisionFlag)) | rapidjson::kParseNumbersAsStringsFlag : Flags;
    constexpr bool kValidStrings = (Flags & rapidjson::kParseValidateEncodingFlag) != 0;
    json_nesting_detail::NestingGuard guard(doc, limit, kExact, kValidStrings);
    rapidjson::ParseResult result;
    auto generate = [&](rapidjson::Document&) {
        rapidjson::MemoryStream bytes(text.data(), text.size());
        rapidjson::EncodedInputStream<rapidjson::UTF8<>, rapidjson::MemoryStream> input(bytes);
        rapidjson::Reader reader;
        result = reader.Parse<kReaderFlags | rapidjson::kParseIterativeFlag>(input, guard);
        return !result.IsError();
    };
    doc.Populate(generate);
    if (guard.TooDeep()) {
        error = "nested deeper than " + std::to_string(limit) + " levels at offset " + std::to_string(result.Offset());
        return false;
    }
    if (guard.InvalidString()) {
        error = "a string is not valid UTF-8 once its escapes are read, at offset " + std::to_string(result.Offset());
        return false;
    }
    if (guard.NumberTooBig()) {
        error = std::string(rapidjson::GetParseError_En(rapidjson::kParseErrorNumberTooBig)) + " at offset " +
                std::to_string(result.Offset());
        return false;
    }
    if (result.IsError()) {
        error = std::string(rapidjson::GetParseError_En(result.Code())) + " at offset " + std::to_string(result.Offset());
        return false;
    }
    return true;
}
