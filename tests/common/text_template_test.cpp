// The three template expanders and their rules.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <optional>
#include <string>

#include "common/pstring.h"
#include "common/text_template.h"

namespace {

// A fixed PString field: a length byte then the text; text() reads it back through PStrView.
struct P {
    uint8_t bytes[kPStringFieldSize] = {};
    explicit P(const std::string& text) {
        EXPECT_LE(text.size(), kPStringMaxLength);
        bytes[0] = static_cast<uint8_t>(text.size());
        std::memcpy(bytes + 1, text.data(), text.size());
    }
    std::string text() const { return std::string(PStrView(bytes)); }
};

// Arguments left empty stay null pointers, which is how the null-argument cases reach
// ExpandTemplate.
std::string Expand(const std::string& templateText, const std::array<std::optional<std::string>, 10>& args) {
    std::array<std::optional<P>, 10> fields;
    std::array<const uint8_t*, 10> pointers{};
    for (size_t i = 0; i < 10; ++i) {
        if (!args[i]) continue;
        // fields outlives the call, so the pointers into its bytes stay valid while ExpandTemplate
        // reads them.
        fields[i].emplace(*args[i]);
        pointers[i] = fields[i]->bytes;
    }
    // Starts as "stale" so an output that is not fully rewritten shows in the result.
    P out("stale");
    ExpandTemplate(P(templateText).bytes, out.bytes, pointers);
    return out.text();
}

TEST(ExpandTemplateTest, Rules) {
    const std::string x254(254, 'x');
    const std::string x253(253, 'x');
    struct Case {
        const char* name;
        std::string templateText;
        std::array<std::optional<std::string>, 10> args;
        std::string expected;
    };
    // A caret and a following non-digit are copied together, so in "^^1" the second caret never
    // starts a placeholder. Length traces: x254 then "^2" stops there, adding neither "ab" nor the
    // tail; x253 plus "a" reaches 254, then one plain "t" makes 255 and "ail" is dropped; after
    // x253 the pair "^x" would pass 254, so nothing is added; a lone caret at the end may still
    // take the 255th place.
    const Case cases[] = {
        {"argument", "a^1b", {std::nullopt, "X"}, "aXb"},
        {"null argument", "a^1b", {}, "ab"},
        {"all ten", "^0^1^2^3^4^5^6^7^8^9", {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"}, "0123456789"},
        {"repeated", "^1-^1", {std::nullopt, "ab"}, "ab-ab"},
        {"caret and non-digit kept", "a^xb", {}, "a^xb"},
        {"lone caret at the end kept", "ab^", {}, "ab^"},
        {"double caret", "^^1", {std::nullopt, "X"}, "^^1"},
        {"empty template", "", {"A"}, ""},
        // Long outputs come from arguments: a template holds at most 255 characters.
        {"argument stops at 254", "^1^2tail", {std::nullopt, x254, "ab"}, x254},
        {"argument fills to 254, one plain character more", "^1^2tail", {std::nullopt, x253, "a"}, x253 + "at"},
        {"plain character reaches 255", "^1yz", {std::nullopt, x254}, x254 + "y"},
        {"caret pair stops past 254", "^1^xz", {std::nullopt, x253}, x253},
        {"lone caret reaches 255", "^1^", {std::nullopt, x254}, x254 + "^"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Expand(c.templateText, c.args), c.expected);
    }
}

TEST(ExpandTemplateTest, OutputMayBeTheTemplate) {
    P text("Files: ^0");
    P count("12");
    // The same buffer is template and output; only ^0 has an argument.
    ExpandTemplate(text.bytes, text.bytes, {count.bytes});
    EXPECT_EQ(text.text(), "Files: 12");
}

TEST(SubstituteMessageParamsTest, Rules) {
    struct Case {
        const char* name;
        std::string message;
        std::optional<std::string> a1, a2, a3;
        std::string expected;
    };
    const std::string longArg(200, 'z');
    // Rules differ from ExpandTemplate: an unknown ^4 and a trailing caret are dropped, a caret
    // consumes the next caret leaving "1", and inserted text is not scanned again. Two 200-byte
    // arguments make 400 bytes, cut to 255.
    const Case cases[] = {
        {"three", "^1, ^2 and ^3", "A", "B", "C", "A, B and C"},
        {"unknown placeholder dropped", "^4 text", "A", std::nullopt, std::nullopt, " text"},
        {"caret consumes the caret", "^^1", "X", std::nullopt, std::nullopt, "1"},
        {"null argument dropped", "[^2]", "A", std::nullopt, std::nullopt, "[]"},
        {"trailing caret dropped", "end^", "A", std::nullopt, std::nullopt, "end"},
        {"cut at 255", "^1^2", longArg, longArg, std::nullopt, std::string(255, 'z')},
        {"inserted text not expanded", "^1", "^2", "B", std::nullopt, "^2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<P> p1, p2, p3;
        if (c.a1) p1.emplace(*c.a1);
        if (c.a2) p2.emplace(*c.a2);
        if (c.a3) p3.emplace(*c.a3);
        P message(c.message);
        // Absent arguments are passed as null pointers.
        SubstituteMessageParams(message.bytes, p1 ? p1->bytes : nullptr, p2 ? p2->bytes : nullptr,
                                p3 ? p3->bytes : nullptr);
        EXPECT_EQ(message.text(), c.expected);
    }
}

TEST(SubstitutePMStringParamsTest, Rules) {
    struct Case {
        const char* name;
        std::string text;
        std::optional<std::string> a0, a1, a2, a3;
        std::string expected;
    };
    // The non-null arguments, in order, fill the text's placeholders from the lowest number up:
    // with no ^0 the first fills ^1, with ^0 present it fills ^0; null ones are skipped, and
    // placeholders beyond the arguments stay as written. A "^1" inside an inserted argument is
    // never replaced, nor does a lone caret argument join the next insertion.
    const Case cases[] = {
        {"order rule", "^2 of ^1", "A", "B", std::nullopt, std::nullopt, "B of A"},
        {"zero first", "^1 ^0", "A", "B", std::nullopt, std::nullopt, "B A"},
        {"fewer arguments leave placeholders", "^1 and ^2", "A", std::nullopt, std::nullopt, std::nullopt,
         "A and ^2"},
        {"null arguments skipped", "^1 and ^2", std::nullopt, "A", std::nullopt, "B", "A and B"},
        // A folder path holding "^1": the error number must go to the text's own "^2".
        {"inserted placeholder left alone", "Cannot write to ^1 (error ^2).", "/jobs/^1 run", "13",
         std::nullopt, std::nullopt, "Cannot write to /jobs/^1 run (error 13)."},
        {"argument is a lone caret", "^1^2", "^", "x", std::nullopt, std::nullopt, "^x"},
        {"non-ASCII", "\xC3\xA9^1", "\xF0\x9F\x98\x80", std::nullopt, std::nullopt, std::nullopt,
         "\xC3\xA9\xF0\x9F\x98\x80"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<host::PMString> a[4];
        const std::optional<std::string>* sources[4] = {&c.a0, &c.a1, &c.a2, &c.a3};
        for (int i = 0; i < 4; ++i)
            if (*sources[i]) a[i].emplace(**sources[i]);
        host::PMString text(c.text);
        SubstitutePMStringParams(text, a[0] ? &*a[0] : nullptr, a[1] ? &*a[1] : nullptr, a[2] ? &*a[2] : nullptr,
                                 a[3] ? &*a[3] : nullptr);
        // Compared as UTF-8, so the non-ASCII case shows é and the four-byte smile come through
        // whole.
        EXPECT_EQ(text.GetUTF8String(), c.expected);
    }
}

}  // namespace
