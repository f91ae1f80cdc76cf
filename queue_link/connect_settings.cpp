/*
 * Reads the connection override file line by line into a ConnectSettings. Each line is split into
 * a key word and a value word. Comment lines, unknown keys and oversized words are skipped, url
 * values pass through OverrideUrl, and the verbose and secure switches can only be turned on.
 * ReadConnectSettings opens the file and closes it again on return.
 */
#include "connect_settings.h"

#include <strings.h>

#include <cctype>
#include <cstdio>
#include <memory>
#include <string_view>

#include "jolex_folders.h"
#include "host/file_utils.h"
#include "jolex_prefs_file.h"

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// The cast keeps bytes at 0x80 and above from reaching isspace as negative values.
bool IsBlank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// The next white-space separated word of `line` from `pos` on.
std::string_view NextWord(std::string_view line, size_t& pos) {
    while (pos < line.size() && IsBlank(line[pos])) ++pos;
    // When only blanks remain, start equals the line's size and the word is empty.
    const size_t start = pos;
    while (pos < line.size() && !IsBlank(line[pos])) ++pos;
    return line.substr(start, pos - start);
}

bool EqualsNoCase(std::string_view a, const char* b) {
    // The lengths are compared first, so strncasecmp never reads past either word and "on" does
    // not match "one".
    return a.size() == std::char_traits<char>::length(b) && strncasecmp(a.data(), b, a.size()) == 0;
}

bool IsSwitchedOn(std::string_view value) {
    return EqualsNoCase(value, "yes") || EqualsNoCase(value, "on") || EqualsNoCase(value, "true");
}

void ApplyLine(std::string_view line, ConnectSettings& settings) {
    // Only a '#' in the first column marks a comment; after leading blanks, "#" becomes the key,
    // which matches nothing.
    if (!line.empty() && line.front() == '#') return;
    size_t pos = 0;
    const std::string_view key = NextWord(line, pos);
    // Words after the value are ignored, and the line's own line feed counts as a blank.
    const std::string_view value = NextWord(line, pos);
    if (key.empty() || value.empty()) return;
    if (key.size() > kOverrideWordLimit || value.size() > kOverrideWordLimit) return;
    if (EqualsNoCase(key, "url")) {
        settings.url = OverrideUrl(std::string(value));
    } else if (EqualsNoCase(key, "port")) {
        const int32_t port = LeadingDecimal(std::string(value).c_str());
        // A value that parses to 0 leaves the port unchanged.
        if (port != 0) settings.port = static_cast<uint16_t>(port);
    } else if (EqualsNoCase(key, "verbose")) {
        // Any other value leaves the switch as it was, so a later "verbose no" does not turn it
        // off.
        if (IsSwitchedOn(value)) settings.verbose = true;
    } else if (EqualsNoCase(key, "secure")) {
        if (IsSwitchedOn(value)) settings.secure = true;
    }
}

}  // namespace

std::string OverrideUrl(const std::string& value) {
    if (value.rfind("www", 0) == 0) return value;
    // The site's "secure" line decides the scheme, not the url it wrote: the
    // scheme goes with everything before it.
    for (const std::string_view scheme : {std::string_view("https://"), std::string_view("http://")}) {
        const size_t at = value.find(scheme);
        if (at != std::string::npos) return value.substr(at + scheme.size());
    }
    return value;
}

std::string ConnectOverridePath() {
    host::IDFile file = GetPluginsMakerFolder();
    host::FileUtils::AppendPath(&file, host::PMString(kConnectOverrideName));
    return file.GetPath();
}

void ApplyConnectOverrides(std::FILE* file, ConnectSettings& settings) {
    // The buffer bounds every read: a longer line arrives as several pieces.
    char line[kOverrideLineLimit + 1];
    while (std::fgets(line, sizeof line, file) != nullptr) ApplyLine(std::string_view(line), settings);
}

int16_t ReadConnectSettings(ConnectSettings& settings) {
    // The deleter closes the file on every return path; a failed fopen leaves a null pointer.
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(ConnectOverridePath().c_str(), "r"));
    if (!file) return 1;
    ApplyConnectOverrides(file.get(), settings);
    return 0;
}
