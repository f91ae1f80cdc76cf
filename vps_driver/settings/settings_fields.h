// The settings a site may change without the options dialog, described by
// name: where each lives in the record, what it holds and which values the
// dialog (or a message) can give it. Offsets and sizes come from the record's
// own declaration, so this list never restates the layout.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace vespren {

enum class SettingsFieldKind {
    kSwitch,  // byte, 0 or 1
    kByte,    // byte within [min, max]
    kInt32,   // int32 within [min, max]
    kFixed,   // int32 16.16 points; min and max in 16.16 units
    kText,    // PString in 256 bytes: at most 255 bytes of text
    kPath,    // zero-terminated in 1,024 bytes: at most 1,023 bytes of text
};

struct SettingsField {
    const char* name;  // the record's field name
    size_t offset;     // from the record's start
    size_t size;
    SettingsFieldKind kind;
    int64_t min;
    int64_t max;
};

// Every described field, in record order.
std::span<const SettingsField> SettingsFields();
// The field of that name, or null.
const SettingsField* FindSettingsField(std::string_view name);

// The longest text a text or path field holds.
size_t MaxTextLength(const SettingsField& field);

// A number field's stored value (16.16 for fixed fields).
int64_t ReadSettingsNumber(const uint8_t* record, const SettingsField& field);
// A text or path field's text; a path without terminator ends at its field.
std::string ReadSettingsText(const uint8_t* record, const SettingsField& field);

enum class SettingsWriteResult { kWritten, kWrongType, kOutOfRange, kTooLong };

// Store a value, or leave the record alone and say why not.
SettingsWriteResult WriteSettingsNumber(uint8_t* record, const SettingsField& field, int64_t value);
SettingsWriteResult WriteSettingsText(uint8_t* record, const SettingsField& field, std::string_view text);

}  // namespace vespren
