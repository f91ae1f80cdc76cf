// The host's string: UTF-16 inside, UTF-8 at the edges.
//
// A translatable string is a key that the host replaces by the text of the
// loaded plug-ins' string tables when it is shown; a key without a translation
// stays as it is.
#pragma once

#include <string>
#include <string_view>

namespace host {

class PMString {
public:
    PMString() = default;
    explicit PMString(std::string_view utf8, bool translatable = false);
    explicit PMString(std::u16string utf16, bool translatable = false);
    PMString(const char* utf8) : PMString(std::string_view(utf8 != nullptr ? utf8 : "")) {}  // NOLINT

    // UTF-8 form; characters that cannot be encoded become U+FFFD.
    std::string GetUTF8String() const;
    const std::u16string& GetUTF16() const { return text_; }
    // Number of UTF-16 code units.
    size_t CharCount() const { return text_.size(); }
    bool empty() const { return text_.empty(); }

    void SetString(std::string_view utf8);
    void Append(const PMString& other) { text_ += other.text_; }
    void Append(std::string_view utf8);
    void clear() { text_.clear(); }

    bool IsTranslatable() const { return translatable_; }
    void SetTranslatable(bool translatable) { translatable_ = translatable; }
    // Replaces a translatable key by its text from the string tables.
    void Translate();

    // The string's stream form: an int32 count of UTF-16 code units, then
    // the units, two bytes each, low byte first. A count that is negative
    // or larger than the stream holds reads as the empty string.
    void ReadWrite(class IPMStream* stream);

    friend bool operator==(const PMString& a, const PMString& b) { return a.text_ == b.text_; }

private:
    std::u16string text_;
    bool translatable_ = false;
};

// Conversions used by the host and by plug-ins that talk to it.
// Invalid UTF-8 bytes become U+FFFD; supplementary characters use surrogate pairs.
std::u16string Utf8ToUtf16(std::string_view utf8);
// The same into `out`, whose storage is reused.
void Utf8ToUtf16(std::string_view utf8, std::u16string& out);
// Unpaired surrogates become U+FFFD.
std::string Utf16ToUtf8(std::u16string_view utf16);
// The same into `out`, whose storage is reused.
void Utf16ToUtf8(std::u16string_view utf16, std::string& out);
bool IsValidUtf8(std::string_view bytes);

}  // namespace host
