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

#include <string>
#include <string_view>

// No document, job file or reply of the system nests anywhere near this deep.
inline constexpr unsigned kJsonNestingLimit = 256;

namespace json_nesting_detail {

// Passes every event on to the document and stops the parse at the first
// object or array beyond the limit.
class NestingGuard {
public:
    using Ch = char;
    NestingGuard(rapidjson::Document& doc, unsigned limit) : doc_(doc), limit_(limit) {}

    bool Null() { return doc_.Null(); }
    bool Bool(bool b) { return doc_.Bool(b); }
    bool Int(int i) { return doc_.Int(i); }
    bool Uint(unsigned u) { return doc_.Uint(u); }
    bool Int64(int64_t i) { return doc_.Int64(i); }
    bool Uint64(uint64_t u) { return doc_.Uint64(u); }
    bool Double(double d) { return doc_.Double(d); }
    bool RawNumber(const Ch* s, rapidjson::SizeType n, bool copy) { return doc_.RawNumber(s, n, copy); }
    bool String(const Ch* s, rapidjson::SizeType n, bool copy) { return doc_.String(s, n, copy); }
    bool Key(const Ch* s, rapidjson::SizeType n, bool copy) { return doc_.Key(s, n, copy); }
    bool StartObject() { return Enter() && doc_.StartObject(); }
    bool EndObject(rapidjson::SizeType n) { return Leave() && doc_.EndObject(n); }
    bool StartArray() { return Enter() && doc_.StartArray(); }
    bool EndArray(rapidjson::SizeType n) { return Leave() && doc_.EndArray(n); }

    bool TooDeep() const { return tooDeep_; }

private:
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
    unsigned depth_ = 0;
    bool tooDeep_ = false;
};

}  // namespace json_nesting_detail

// Parses `text` into `doc` with the given flags (the iterative parser is
// always used). False with a readable reason in `error` for text that is not
// JSON or nests deeper than `limit` objects and arrays.
template <unsigned Flags>
bool ParseJsonWithinNesting(std::string_view text, rapidjson::Document& doc, std::string& error,
                            unsigned limit = kJsonNestingLimit) {
    json_nesting_detail::NestingGuard guard(doc, limit);
    rapidjson::ParseResult result;
    auto generate = [&](rapidjson::Document&) {
        rapidjson::MemoryStream bytes(text.data(), text.size());
        rapidjson::EncodedInputStream<rapidjson::UTF8<>, rapidjson::MemoryStream> input(bytes);
        rapidjson::Reader reader;
        result = reader.Parse<Flags | rapidjson::kParseIterativeFlag>(input, guard);
        return !result.IsError();
    };
    doc.Populate(generate);
    if (guard.TooDeep()) {
        error = "nested deeper than " + std::to_string(limit) + " levels at offset " + std::to_string(result.Offset());
        return false;
    }
    if (result.IsError()) {
        error = std::string(rapidjson::GetParseError_En(result.Code())) + " at offset " + std::to_string(result.Offset());
        return false;
    }
    return true;
}
