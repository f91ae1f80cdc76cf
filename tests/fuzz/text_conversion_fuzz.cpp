// The conversions between host strings, PStrings, terminated strings and
// UTF-16, with the promises each makes about its result.
#include <cstring>

#include "common/pstring.h"
#include "common/text_conversion.h"
#include "fuzz_support.h"

// For each input, checks that every conversion stays inside its buffer and reports a cut, and
// that, when the input is valid UTF-8, none splits a character or changes the text.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes = FuzzText(data, size);
    const host::PMString text(bytes);
    const std::string utf8 = text.GetUTF8String();

    std::u16string wide;
    const bool valid = UTF8ToWide(bytes, wide);
    // Only valid UTF-8 must come back byte for byte, since other input may be altered by the host
    // string; the later checks therefore compare against utf8, not bytes.
    if (valid) FUZZ_CHECK(utf8 == bytes, "valid UTF-8 changed in a host string");

    // Into fields of every size near the limits; nothing is written behind one.
    for (int32_t fieldSize : {0, 1, 2, 3, 4, 32, 255, 256}) {
        uint8_t field[260];
        // Every byte is set to 0xEE first, so any byte written at or past fieldSize shows up as a
        // changed sentinel.
        std::memset(field, 0xEE, sizeof field);
        const int16_t cut = PMStringToPString(text, field, fieldSize);
        for (size_t i = static_cast<size_t>(fieldSize); i < sizeof field; ++i)
            FUZZ_CHECK(field[i] == 0xEE, "written behind the field");
        // A zero-size field has no room even for the count byte, so only the overrun check applies
        // to it.
        if (fieldSize < 1) continue;
        FUZZ_CHECK(field[0] <= fieldSize - 1 && field[0] <= 255, "count beyond the field");
        // cut is -1 exactly when the count is shorter than the UTF-8 text; for example, 300 bytes
        // of text into a 256-byte field give a count of at most 255, and so -1.
        FUZZ_CHECK((cut == -1) == (field[0] < utf8.size()), "cut not reported");
        FUZZ_CHECK(std::memcmp(field + 1, utf8.data(), field[0]) == 0, "not the text's start");
        if (valid) {
            std::u16string unused;
            FUZZ_CHECK(UTF8ToWide(PStrView(field), unused), "cut inside a character");
        }
        host::PMString back;
        PStringToPMString(back, field);

        char terminated[260];
        std::memset(terminated, 0xEE, sizeof terminated);
        PMStringToCString(text, terminated, fieldSize);
        // fieldSize is at least 1 here, so the terminator must fall inside the buffer.
        FUZZ_CHECK(std::strlen(terminated) < static_cast<size_t>(fieldSize), "not terminated");
        for (size_t i = static_cast<size_t>(fieldSize); i < sizeof terminated; ++i)
            FUZZ_CHECK(static_cast<uint8_t>(terminated[i]) == 0xEE, "written behind the buffer");
        CStringToPMString(terminated, back);
    }

    const size_t cut = Utf8CutLength(bytes, size / 2);
    FUZZ_CHECK(cut <= size / 2, "cut longer than asked");

    host::PMString replaced(text);
    ReplaceNonAscii(replaced);
    for (unsigned char c : replaced.GetUTF8String()) FUZZ_CHECK(c < 0x80, "non-ASCII left");

    // PString operations on the input as a terminated string.
    const std::string cString(bytes.c_str());
    uint8_t a[256] = {}, b[256] = {};
    PStrFromCStr(a, cString.c_str());
    FUZZ_CHECK(a[0] == std::min<size_t>(cString.size(), 255), "count");
    PStrCopy(b, a);
    PStrAppend(b, a);
    PStrAppendCStr(b, cString.c_str());
    FUZZ_CHECK(ComparePStrCStr(cString.c_str(), a) == 0, "a string differs from its own copy");
    // The results from here on are not checked; each call must only return without touching memory
    // outside its buffers.
    PStrEqualNoCase(a, b);
    uint8_t extension[256] = {};
    PStrExtension(a, extension);
    char back[257];
    PStrToCStr(back, a);
    CStrToPStrInPlace(back);
    return 0;
}
