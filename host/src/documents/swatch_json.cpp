/*
 * Reads and writes the document's swatch list as rapidjson values. ReadSwatches walks the list,
 * ReadSwatch checks each entry's shape and name, and ReadValues checks each colour array; the
 * first failure stops reading and leaves a message in *error. WriteSwatch writes an entry back in
 * a shape ReadSwatch accepts: a bare string for a swatch with no values, an object otherwise.
 */
#include "swatch_json.h"

#include <algorithm>
#include <cmath>

namespace host::doc {
namespace {

// Also the order of the default list when the document has no "swatches".
constexpr const char* kBuiltIns[] = {"None", "Paper", "Black", "Registration"};

bool ReadValues(const rapidjson::Value& v, size_t count, std::vector<double>& out) {
    if (!v.IsArray() || v.Size() != count) return false;
    for (const rapidjson::Value& x : v.GetArray()) {
        if (!x.IsNumber()) return false;
        const double d = x.GetDouble();
        // Both ends are allowed: 0 and 1 pass, 1.2 and -0.1 fail.
        if (!(d >= 0 && d <= 1)) return false;
        out.push_back(d);
    }
    return true;
}

bool ReadSwatch(const rapidjson::Value& entry, SwatchRecord& swatch, std::string* error) {
    if (entry.IsString()) {
        swatch.name = entry.GetString();
        // A bare string is only enough for a built-in; "Black" passes, "Cyan" fails here.
        if (IsBuiltInSwatch(swatch.name)) return true;
        *error = "swatch \"" + swatch.name + "\" needs \"cmyk\" or \"rgb\" values";
        return false;
    }
    // FindMember is only called on an object; otherwise the IsObject test below fails before the
    // iterator is compared.
    const auto name = entry.IsObject() ? entry.FindMember("name") : rapidjson::Value::ConstMemberIterator();
    if (!entry.IsObject() || name == entry.MemberEnd() || !name->value.IsString()) {
        *error = "a swatch needs a name";
        return false;
    }
    swatch.name = name->value.GetString();
    const auto cmyk = entry.FindMember("cmyk");
    const auto rgb = entry.FindMember("rgb");
    const bool hasCmyk = cmyk != entry.MemberEnd();
    const bool hasRgb = rgb != entry.MemberEnd();
    // Equal flags reject both a swatch with neither array and one with both.
    if (hasCmyk == hasRgb) {
        *error = "swatch \"" + swatch.name + "\" needs either \"cmyk\" or \"rgb\" values";
        return false;
    }
    // The count is fixed by the model: "cmyk" needs 4 values, "rgb" 3, so "rgb": [1, 0] fails.
    const bool ok = hasCmyk ? ReadValues(cmyk->value, 4, swatch.cmyk) : ReadValues(rgb->value, 3, swatch.rgb);
    if (!ok) {
        *error = "swatch \"" + swatch.name + "\" needs " + (hasCmyk ? "four \"cmyk\"" : "three \"rgb\"") +
                 " values from 0 to 1";
        return false;
    }
    return true;
}

}  // namespace

bool IsBuiltInSwatch(const std::string& name) {
    return std::find(std::begin(kBuiltIns), std::end(kBuiltIns), name) != std::end(kBuiltIns);
}

bool ReadSwatches(const rapidjson::Value* list, std::vector<SwatchRecord>& swatches, std::string* error) {
    if (list == nullptr) {
        // A missing member gives all four built-ins, appended in kBuiltIns order.
        for (const char* name : kBuiltIns) swatches.push_back(SwatchRecord{name, {}, {}});
        return true;
    }
    if (!list->IsArray()) {
        *error = "\"swatches\" must be a list";
        return false;
    }
    for (const rapidjson::Value& entry : list->GetArray()) {
        SwatchRecord swatch;
        if (!ReadSwatch(entry, swatch, error)) return false;
        // Compared by name against everything already in the vector, including any swatches the
        // caller put there.
        const bool duplicate = std::any_of(swatches.begin(), swatches.end(),
                                           [&](const SwatchRecord& s) { return s.name == swatch.name; });
        if (duplicate) {
            *error = "swatch \"" + swatch.name + "\" is listed twice";
            return false;
        }
        swatches.push_back(std::move(swatch));
    }
    const bool hasNone =
        std::any_of(swatches.begin(), swatches.end(), [](const SwatchRecord& s) { return s.name == "None"; });
    // Only "None" is added, and at the front: ["Black"] reads as None, Black; "Paper" and
    // "Registration" are not added.
    if (!hasNone) swatches.insert(swatches.begin(), SwatchRecord{"None", {}, {}});
    return true;
}

void WriteSwatch(DocumentJsonWriter& w, const SwatchRecord& swatch) {
    const auto size = [](const std::string& s) { return static_cast<rapidjson::SizeType>(s.size()); };
    // A swatch with no values is written as its bare name, the form ReadSwatch accepts for
    // built-ins.
    if (swatch.cmyk.empty() && swatch.rgb.empty()) {
        w.String(swatch.name.c_str(), size(swatch.name));
        return;
    }
    w.StartObject();
    w.Key("name");
    w.String(swatch.name.c_str(), size(swatch.name));
    w.Key(swatch.cmyk.empty() ? "rgb" : "cmyk");
    w.StartArray();
    for (double v : swatch.cmyk.empty() ? swatch.rgb : swatch.cmyk) {
        // Whole values are written as integers, so 1.0 becomes 1 and 0.5 stays 0.5.
        if (v == std::floor(v))
            w.Int(static_cast<int>(v));
        else
            w.Double(v);
    }
    w.EndArray();
    w.EndObject();
}

}  // namespace host::doc
