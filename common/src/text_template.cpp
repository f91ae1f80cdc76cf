/*
 * Expands caret placeholders in Pascal strings and PMStrings. ExpandTemplate replaces ^0 to ^9
 * with the matching argument and copies other caret pairs as they are. SubstituteMessageParams
 * replaces ^1 to ^3. SubstitutePMStringParams fills one placeholder per given argument and never
 * matches a caret that an earlier argument inserted.
 */
#include "common/text_template.h"

#include <cstring>
#include <string>
#include <vector>

#include "common/pstring.h"

namespace {

// ExpandTemplate stops an argument or a kept caret pair that would pass this
// length; a single plain character may still go one beyond it.
constexpr size_t kTemplateSoftLimit = 254;

}  // namespace

void ExpandTemplate(const uint8_t* templateText, uint8_t* output, std::span<const uint8_t* const> arguments) {
    if (output == nullptr) return;
    // Built aside: the output may be the template.
    uint8_t result[kPStringFieldSize];
    size_t length = 0;
    const size_t count = templateText != nullptr ? templateText[0] : 0;
    const uint8_t* chars = templateText != nullptr ? templateText + 1 : nullptr;
    for (size_t i = 0; i < count;) {
        const uint8_t c = chars[i];
        // A caret that is the template's last character is copied as a plain character.
        if (c == '^' && i + 1 < count) {
            const uint8_t next = chars[i + 1];
            i += 2;
            if (next >= '0' && next <= '9') {
                const size_t index = next - '0';
                const uint8_t* argument = index < arguments.size() ? arguments[index] : nullptr;
                // A digit with no argument, or with a null one, drops the placeholder entirely.
                if (argument == nullptr) continue;
                // An argument that would pass 254 ends expansion there, dropping it and everything
                // after it.
                if (length + argument[0] > kTemplateSoftLimit) break;
                std::memcpy(result + 1 + length, argument + 1, argument[0]);
                length += argument[0];
            } else {
                if (length + 2 > kTemplateSoftLimit) break;
                result[1 + length++] = '^';
                result[1 + length++] = next;
            }
            continue;
        }
        result[1 + length++] = c;
        ++i;
        // The check comes after the copy, so length may reach 255, the most a length byte holds.
        if (length > kTemplateSoftLimit) break;
    }
    result[0] = static_cast<uint8_t>(length);
    std::memcpy(output, result, length + 1);
}

void ExpandTemplate(const uint8_t* templateText, uint8_t* output, std::initializer_list<const uint8_t*> arguments) {
    ExpandTemplate(templateText, output, std::span<const uint8_t* const>(arguments.begin(), arguments.size()));
}

void SubstituteMessageParams(uint8_t* message, const uint8_t* argument1, const uint8_t* argument2,
                             const uint8_t* argument3) {
    if (message == nullptr) return;
    uint8_t source[kPStringFieldSize];
    PStrCopy(source, message);
    uint8_t result[kPStringFieldSize];
    result[0] = 0;
    const uint8_t* const arguments[3] = {argument1, argument2, argument3};
    bool pending = false;
    for (size_t i = 1; i <= source[0]; ++i) {
        const uint8_t c = source[i];
        if (pending) {
            pending = false;
            // A caret followed by anything but 1 to 3 drops both characters; a trailing caret is
            // dropped too.
            if (c >= '1' && c <= '3') PStrAppend(result, arguments[c - '1']);
            continue;
        }
        if (c == '^') {
            pending = true;
            continue;
        }
        // Plain characters past kPStringMaxLength are dropped.
        if (result[0] < kPStringMaxLength) result[++result[0]] = c;
    }
    PStrCopy(message, result);
}

void SubstitutePMStringParams(host::PMString& text, const host::PMString* argument0,
                              const host::PMString* argument1, const host::PMString* argument2,
                              const host::PMString* argument3) {
    std::u16string s = text.GetUTF16();
    // One flag per code unit: true where the unit came from an argument.
    std::vector<bool> inserted(s.size(), false);
    const auto findPlaceholder = [&](char16_t digit) -> size_t {
        for (size_t i = 0; i + 1 < s.size(); ++i) {
            if (s[i] == u'^' && s[i + 1] == digit && !inserted[i] && !inserted[i + 1]) return i;
        }
        return std::u16string::npos;
    };
    bool changed = false;
    // Each argument takes the lowest-numbered placeholder still present, not necessarily its own
    // digit: "^1 and ^2" with argument0 "x" and argument1 "y" first becomes "x and ^2" (no ^0, so
    // ^1 is taken), then "x and y".
    for (const host::PMString* argument : {argument0, argument1, argument2, argument3}) {
        if (argument == nullptr) continue;
        for (char16_t digit = u'0'; digit <= u'3'; ++digit) {
            const size_t at = findPlaceholder(digit);
            if (at == std::u16string::npos) continue;
            const std::u16string& value = argument->GetUTF16();
            s.replace(at, 2, value);
            // Keeps the flags aligned with s: the placeholder's two flags are removed, and one
            // true flag per inserted code unit takes their place.
            inserted.erase(inserted.begin() + static_cast<std::ptrdiff_t>(at),
                           inserted.begin() + static_cast<std::ptrdiff_t>(at) + 2);
            inserted.insert(inserted.begin() + static_cast<std::ptrdiff_t>(at), value.size(), true);
            changed = true;
            break;
        }
    }
    // The text is rebuilt only when something was replaced, and it keeps its translatable flag.
    if (changed) text = host::PMString(std::move(s), text.IsTranslatable());
}
