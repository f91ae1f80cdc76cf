/*
 * Converts between the driver's preferences record and the text this tool shows and takes.
 * SettingsJson reads each requested field from the record and renders it as JSON. AssignSetting
 * parses and checks one value and writes it into the same record. Both work on the record behind
 * ThisPlugInPrefs(), so they see what LoadSettingsRecord filled, and SaveSettingsRecord stores
 * what they wrote. Fixed fields hold points times kFixedOne and are shown and parsed in points.
 */
#include "setting_values.h"

#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>

#include "common/file_layer.h"
#include "common/prefs_file.h"
#include "settings/driver_settings.h"

namespace vespren_settings {
namespace {

using vespren::SettingsField;
using vespren::SettingsFieldKind;
using vespren::SettingsWriteResult;

// Writes through this pointer change what SaveSettingsRecord later stores.
uint8_t* Record() { return static_cast<uint8_t*>(ThisPlugInPrefs().record); }

// Path fields are read and written as plain strings, like text fields.
bool IsText(const SettingsField& field) {
    return field.kind == SettingsFieldKind::kText || field.kind == SettingsFieldKind::kPath;
}

bool IsFixed(const SettingsField& field) { return field.kind == SettingsFieldKind::kFixed; }

// Delivered files are copied there; a relative folder would be taken from
// whatever folder the server runs in.
bool IsDestinationFolder(const SettingsField& field) { return std::string_view(field.name) == "destinationFolder"; }

// For example, 3 * kFixedOne / 2 gives 1.5 points.
double Points(int64_t fixed) { return static_cast<double>(fixed) / vespren::kFixedOne; }

// A number as the user reads it: points for fixed fields, whole numbers as integers.
std::string NumberText(const SettingsField& field, int64_t value) {
    // Whole points print as integers, such as "612". Fractions use the shortest text that reads
    // back to the same double.
    if (!IsFixed(field) || value % vespren::kFixedOne == 0)
        return std::to_string(IsFixed(field) ? value / vespren::kFixedOne : value);
    char buffer[32];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, Points(value)).ptr;
    return std::string(buffer, end);
}

// The whole of `text` as an integer (or, for fixed fields, points in 16.16).
bool ParseNumber(const SettingsField& field, std::string_view text, int64_t* value) {
    const char* first = text.data();
    const char* last = first + text.size();
    if (!IsFixed(field)) {
        // The whole text must be consumed. A leading '+', spaces, an empty string or an int64
        // overflow all return false.
        const auto [end, ec] = std::from_chars(first, last, *value);
        return ec == std::errc() && end == last && first != last;
    }
    double points = 0;
    // With the fixed format an exponent is not read, so "1e3" stops at 'e' and is refused. The
    // isfinite check refuses infinities and NaN.
    const auto [end, ec] = std::from_chars(first, last, points, std::chars_format::fixed);
    if (ec != std::errc() || end != last || first == last || !std::isfinite(points)) return false;
    // Far outside every field's range, yet clear of the int64 limits.
    constexpr double kLimit = 1e12;
    *value = std::llround(std::clamp(points, -kLimit, kLimit) * vespren::kFixedOne);
    // A clamped value is still outside every field's range, so WriteSettingsNumber refuses it
    // later. Values between fixed units round to the nearest one.
    return true;
}

}  // namespace

std::string SettingsJson(const std::vector<const SettingsField*>& fields) {
    rapidjson::StringBuffer buffer;
    rapidjson::PrettyWriter<rapidjson::StringBuffer> writer(buffer);
    writer.SetIndent(' ', 2);
    writer.StartObject();
    for (const SettingsField* field : fields) {
        writer.Key(field->name);
        if (IsText(*field)) {
            const std::string text = vespren::ReadSettingsText(Record(), *field);
            writer.String(text.data(), static_cast<rapidjson::SizeType>(text.size()));
            continue;
        }
        const int64_t value = vespren::ReadSettingsNumber(Record(), *field);
        // This follows NumberText: fractional points are written as a JSON double, and whole
        // points or plain integers as Int64.
        if (IsFixed(*field) && value % vespren::kFixedOne != 0)
            writer.Double(Points(value));
        else
            writer.Int64(IsFixed(*field) ? value / vespren::kFixedOne : value);
    }
    writer.EndObject();
    return std::string(buffer.GetString(), buffer.GetSize()) + "\n";
}

std::string AssignSetting(const SettingsField& field, std::string_view value) {
    const std::string name = field.name;
    if (IsText(field)) {
        // An empty destination folder is accepted. A relative one is refused before the record is
        // touched.
        if (IsDestinationFolder(field) && !value.empty() && !IsAbsolutePath(std::string(value).c_str()))
            return name + " must be a folder named from the root (starting with \"/\"), not \"" + std::string(value) +
                   "\"";
        // Any write result other than kWritten or kTooLong is reported as a zero byte in the
        // value.
        switch (vespren::WriteSettingsText(Record(), field, value)) {
            case SettingsWriteResult::kWritten:
                return {};
            case SettingsWriteResult::kTooLong:
                return name + " holds at most " + std::to_string(vespren::MaxTextLength(field)) +
                       " bytes; the value has " + std::to_string(value.size());
            default:
                return name + " cannot hold a zero byte";
        }
    }
    int64_t number = 0;
    if (!ParseNumber(field, value, &number)) {
        const char* what = IsFixed(field) ? "a number of points" : "a whole number";
        return name + " takes " + what + ", not \"" + std::string(value) + "\"";
    }
    // The range check is done by WriteSettingsNumber. The message gives the bounds in user units
    // and the value as typed.
    if (vespren::WriteSettingsNumber(Record(), field, number) == SettingsWriteResult::kWritten) return {};
    return name + " must be from " + NumberText(field, field.min) + " to " + NumberText(field, field.max) + ", not " +
           std::string(value);
}

}  // namespace vespren_settings
