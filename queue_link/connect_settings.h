// The connection override file a site may put beside the plug-ins
// ("Plug-Ins"/"Corvane"/"kvnjolexconnect.txt"): it can redirect every engine
// request, change its port, make it secure and trace it. Read anew before each
// request, so an edit takes effect without a restart.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

inline constexpr const char* kConnectOverrideName = "kvnjolexconnect.txt";
// Longer lines are read as several lines of at most this many bytes.
inline constexpr size_t kOverrideLineLimit = 1023;
// Keys and values are single words of at most this many bytes; a line with a
// longer key or value is ignored rather than cut into something else.
inline constexpr size_t kOverrideWordLimit = 511;

// Made anew, all off, for each request.
struct ConnectSettings {
    std::string url;  // the request's URL, which the file may replace
    uint16_t port = 0;  // 0: none
    bool verbose = false;
    bool secure = false;
};

// Applies the file to `settings`: 0 when it was read, 1 when it is missing or
// cannot be opened (nothing changes then).
int16_t ReadConnectSettings(ConnectSettings& settings);
// The reading alone, from an open file.
void ApplyConnectOverrides(std::FILE* file, ConnectSettings& settings);
// Path of the file, whatever the Config-folder choice.
std::string ConnectOverridePath();

// The url value rule, alone: a value beginning with "www" stays whole; else
// everything up to and including its first "https://" (or, without one, its
// first "http://") goes, so the "secure" line alone decides the scheme.
std::string OverrideUrl(const std::string& value);
